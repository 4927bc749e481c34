#include "program/post/auto_kerf.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "common/angles.h"
#include "common/suite.h"
#include "common/tool_records.h"
#include "drawing/drawing_file.h"
#include "drawing/entity_helpers.h"
#include "drawing/leads.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "program/job/work_files.h"
#include "program/post/post_abort.h"
#include "program/post/post_numbers.h"
#include "program/post/post_run.h"

namespace tarnivex {

namespace {

// Ends of an element that belong together (closer than this), and offset ends that need no
// corner (this close or closer); compared as the stored values are, in single precision.
constexpr float kJoined = 0.1f;
// A meeting point on an extension farther than this from the input corner gets a corner arc.
constexpr double kFarthestMeeting = 50 * kKerfOffset;

bool IsProfile(const DrawingEntity& e) { return e.EntityCode == kCodeLineProfile || e.EntityCode == kCodeArcProfile; }

bool BreaksChain(std::int16_t code) {
    return code == kCodeMove || code == kCodeSheetManipulation || code == kCodeChainBreak || code == kCodeChainBreak2;
}

// `from`'s end and `to`'s start lie within 0.1 of each other (exclusive) and both elements work
// on the same side.
bool Joined(const DrawingEntity& from, const DrawingEntity& to) {
    return IsProfile(from) && IsProfile(to) && std::fabs(to.Points(1).X - from.Points(3).X) < kJoined &&
           std::fabs(to.Points(1).Y - from.Points(3).Y) < kJoined && from.Side == to.Side;
}

Point At(double x, double y) { return Point{static_cast<float>(x), static_cast<float>(y)}; }

double Direction(double dx, double dy) {
    double length = 0, angle = 0;
    CartesianToPolar(dx, dy, length, angle, PolarForm::Raw);
    return angle;
}

void Polar(double length, double angle, double& x, double& y) { PolarToCartesian(length, angle, x, y, PolarForm::Raw); }

// The names of the elements written, made once.
void Name(DrawingEntity& e, std::int16_t code) {
    static const std::string line = FixedName("Line Profile"), arc = FixedName("Arc Profile");
    e.EntityCode = code;
    const std::string& name = code == kCodeLineProfile ? line : arc;
    if (e.EntityName != name) e.EntityName = name;
}

void AsLine(DrawingEntity& e, const Point& start, const Point& end) {
    Name(e, kCodeLineProfile);
    e.Points(1) = e.Points(5) = start;
    e.Points(3) = e.Points(6) = end;
    e.Side = 0;
    e.EndsInside = 0;
}

// ---- the meeting point of two elements ----------------------------------------------------

struct Segment {
    double x1, y1, x2, y2;
};

// The crossing of the lines through two segments, with the parameters along each; false when
// they are parallel.
bool Cross(const Segment& a, const Segment& b, double& ua, double& ub, MeetingPoint& p) {
    const double denominator = (b.y2 - b.y1) * (a.x2 - a.x1) - (b.x2 - b.x1) * (a.y2 - a.y1);
    if (denominator == 0) {
        p = {};
        return false;
    }
    ua = ((b.x2 - b.x1) * (a.y1 - b.y1) - (b.y2 - b.y1) * (a.x1 - b.x1)) / denominator;
    ub = ((a.x2 - a.x1) * (a.y1 - b.y1) - (a.y2 - a.y1) * (a.x1 - b.x1)) / denominator;
    p = {a.x1 + ua * (a.x2 - a.x1), a.y1 + ua * (a.y2 - a.y1)};
    return true;
}

bool Within(double u) { return std::fabs(u) <= 1; }

bool InBox(const Segment& s, const MeetingPoint& p) {
    return PointInBox(static_cast<float>(s.x1), static_cast<float>(s.y1), static_cast<float>(s.x2),
                      static_cast<float>(s.y2), p.X, p.Y);
}

// An arc as chords of about a tenth of a degree: ten for every whole degree of its sweep, and
// one over the whole arc when it sweeps less than one degree (or its sweep is not a number). A
// sweep past a full turn is walked as one turn's chords, so a damaged arc cannot make the walk
// endless. Each point on the arc is worked out once, when a walk first reaches it.
class Chords {
public:
    explicit Chords(const DrawingEntity& arc)
        : cx_(arc.Points(4).X), cy_(arc.Points(4).Y), r_(arc.Params(1)), start_(arc.Params(10)) {
        const double sweep = arc.Params(11);
        const double degrees = std::min(std::floor(std::fabs(sweep)), 360.0);
        count_ = degrees >= 1 ? static_cast<long>(10 * degrees) : 1;
        step_ = std::isfinite(sweep) ? sweep / static_cast<double>(count_) : 0;
        x_.resize(static_cast<std::size_t>(count_) + 1);
        y_.resize(x_.size());
        known_.assign(x_.size(), 0);
    }
    long Count() const { return count_; }
    // Chord k, from the arc's start (0) to its end (Count() - 1).
    Segment Chord(long k) {
        Segment s{};
        OnArc(k, s.x1, s.y1);
        OnArc(k + 1, s.x2, s.y2);
        return s;
    }

private:
    void OnArc(long k, double& x, double& y) {
        const auto i = static_cast<std::size_t>(k);
        if (!known_[i]) {
            Polar(r_, start_ + static_cast<double>(k) * step_, x_[i], y_[i]);
            x_[i] += cx_;
            y_[i] += cy_;
            known_[i] = 1;
        }
        x = x_[i];
        y = y_[i];
    }
    double cx_, cy_, r_, start_;
    long count_ = 1;
    double step_ = 0;
    std::vector<double> x_, y_;
    std::vector<char> known_;
};

// A chord against the line through a line element's Points(1) and Points(3). The crossing is
// taken along the line, so that it lies exactly on a line along an axis, as its box asks.
std::int16_t ChordAgainstLine(const Segment& chord, const Segment& line, MeetingPoint& p) {
    double uc = 0, ul = 0;
    if (!Cross(line, chord, ul, uc, p)) return 0;
    return Within(uc) && Within(ul) && InBox(line, p) ? 2 : 1;
}

Segment LineThrough(const DrawingEntity& e, int first, int second) {
    return {e.Points(first).X, e.Points(first).Y, e.Points(second).X, e.Points(second).Y};
}

}  // namespace

std::int16_t IntersectElements(const DrawingEntity& a, const DrawingEntity& b, MeetingPoint& p) {
    const bool lineA = a.EntityCode == kCodeLineProfile, lineB = b.EntityCode == kCodeLineProfile;
    if (lineA && lineB) {
        double ua = 0, ub = 0;
        if (!Cross(LineThrough(a, 5, 6), LineThrough(b, 5, 6), ua, ub, p)) return 0;
        return Within(ua) && Within(ub) ? 2 : 1;
    }
    std::int16_t code = 0;
    p = {};
    if (lineA) {
        // Line into arc: the arc's chords from its far end back towards the corner.
        const Segment line = LineThrough(a, 1, 3);
        Chords chords(b);
        for (long k = chords.Count() - 1; k >= 0; --k) {
            code = ChordAgainstLine(chords.Chord(k), line, p);
            if (code == 2) break;
        }
        return code;
    }
    if (lineB) {
        // Arc into line: the arc's chords from its start, away from the corner.
        const Segment line = LineThrough(b, 1, 3);
        Chords chords(a);
        for (long k = 0; k < chords.Count(); ++k) {
            code = ChordAgainstLine(chords.Chord(k), line, p);
            if (code == 2) break;
        }
        return code;
    }
    Chords first(a), second(b);
    for (long i = 0; i < first.Count(); ++i) {
        const Segment ca = first.Chord(i);
        for (long k = second.Count() - 1; k >= 0; --k) {
            double ua = 0, ub = 0;
            if (!Cross(ca, second.Chord(k), ua, ub, p)) {
                code = 0;
                continue;
            }
            code = Within(ua) && Within(ub) && InBox(ca, p) ? 2 : 1;
            if (code == 2) return code;
        }
    }
    return code;
}

void OffsetLine(DrawingEntity& e, double offset, const BindContext& bind) {
    if (e.Side == 0) return;
    const double direction = NormaliseAngle(static_cast<double>(e.Params(10)) + (e.Side < 0 ? 90 : -90));
    double dx = 0, dy = 0;
    Polar(offset, direction, dx, dy);
    const Point start = At(e.Points(1).X + dx, e.Points(1).Y + dy);
    const Point end = At(e.Points(3).X + dx, e.Points(3).Y + dy);
    AsLine(e, start, end);
    BindEntity(e, bind);
}

void OffsetArc(DrawingEntity& e, double offset, bool& error, const BindContext& bind) {
    if (e.Side == 0) return;
    const std::int16_t sense = LeadArcDirection(e.Side, e.Params(11), bind.DirectionOption);
    double radius = e.Params(1);
    if (sense < 0) {
        radius -= offset;
        if (radius <= 0) error = true;
    } else if (sense > 0) {
        radius += offset;
    }
    Name(e, kCodeArcProfile);
    if (radius > 0) e.Params(1) = static_cast<float>(radius);
    e.Side = 0;
    BindEntity(e, bind);
}

void WriteKerfLine(DrawingEntity& e, const MeetingPoint& p, int which, const BindContext& bind) {
    Point start = e.Points(1), end = e.Points(3);
    (which == 1 ? start : end) = At(p.X, p.Y);
    double length = 0, direction = 0;
    CartesianToPolar(static_cast<double>(end.X) - start.X, static_cast<double>(end.Y) - start.Y, length, direction,
                     PolarForm::Raw);
    AsLine(e, start, end);
    e.Params(1) = static_cast<float>(length);
    e.Params(10) = static_cast<float>(direction);
    BindEntity(e, bind);
}

void WriteKerfArc(DrawingEntity& e, const MeetingPoint& p, int which, const BindContext& bind) {
    const double cx = e.Points(4).X, cy = e.Points(4).Y;
    const double oldSweep = e.Params(11);
    double start = e.Params(10);
    double end = NormaliseAngle(start + oldSweep);
    Point first = e.Points(1), last = e.Points(3);
    if (which == 1) {
        first = At(p.X, p.Y);
        start = Direction(p.X - cx, p.Y - cy);
    } else {
        last = At(p.X, p.Y);
        end = Direction(p.X - cx, p.Y - cy);
    }
    double sweep = end - start;
    if (oldSweep < 0 && sweep > 0) sweep -= 360;
    if (oldSweep >= 0 && sweep < 0) sweep += 360;
    Name(e, kCodeArcProfile);
    e.Points(1) = e.Points(5) = first;
    e.Points(3) = e.Points(6) = last;
    e.Params(10) = static_cast<float>(start);
    e.Params(11) = static_cast<float>(sweep);
    e.Side = 0;
    BindEntity(e, bind);
}

DrawingEntity KerfCornerArc(const DrawingEntity& before, const DrawingEntity& after, double cx, double cy,
                            double radius, const BindContext& bind) {
    const Point s = before.Points(3), e = after.Points(1);
    const double start = RoundDecimals(Direction(s.X - cx, s.Y - cy), 4);
    double sweep = RoundDecimals(Direction(e.X - cx, e.Y - cy) - start, 4);
    if (std::fabs(sweep) == 180) {
        // A half turn could go either way: it leaves the corner in the direction the element
        // before it was going, within 45 degrees.
        const double along = NormaliseAngle(start + (sweep >= 0 ? 90 : -90));
        double incoming = before.Params(10);
        if (before.EntityCode == kCodeArcProfile) {
            const double beforeSweep = before.Params(11);
            incoming = static_cast<double>(before.Params(10)) + beforeSweep + (beforeSweep >= 0 ? 90 : -90);
        }
        incoming = NormaliseAngle(incoming);
        double difference = std::fabs(along - incoming);
        if (difference > 180) difference = 360 - difference;
        if (difference > 45) sweep = -sweep;
    }
    if (std::fabs(sweep) > 180) sweep += sweep < 0 ? 360 : -360;
    DrawingEntity arc;
    ClearEntity(arc);
    // The corner is cut like the elements either side of it.
    CopyStationRecord(after.Tool, arc.Tool);
    arc.Tag = after.Tag;
    arc.Tag2 = after.Tag2;
    arc.EntityCode = kCodeArcProfile;
    arc.EntityName = FixedName("Arc Profile");
    arc.Points(1) = arc.Points(5) = s;
    arc.Points(3) = arc.Points(6) = e;
    arc.Points(4) = At(cx, cy);
    arc.Params(1) = static_cast<float>(radius);
    arc.Params(10) = static_cast<float>(start);
    arc.Params(11) = static_cast<float>(sweep);
    BindEntity(arc, bind);
    return arc;
}

namespace {

void MoveEnd(DrawingEntity& e, const MeetingPoint& p, int which, const BindContext& bind) {
    if (e.EntityCode == kCodeLineProfile)
        WriteKerfLine(e, p, which, bind);
    else
        WriteKerfArc(e, p, which, bind);
}

// The walk over one drawing: the chain's previous input and offset elements, and the last
// corner's kind.
class KerfWalk {
public:
    KerfWalk(DrawingFile& out, const BindContext& bind) : out_(out), bind_(bind) {}

    // Element `current` of the input, between the records before and after it (`after` null for
    // the last). False when the output cannot be written.
    bool Take(const DrawingEntity& before, const DrawingEntity& current, const DrawingEntity* after) {
        DrawingEntity& copy = copy_;
        copy = current;
        const bool isLine = current.EntityCode == kCodeLineProfile;
        if (isLine && !Joined(before, current)) BindEntity(copy, bind_);
        if (!after) {
            if (IsProfile(current)) {
                if (corner_ == 1) copy.Params(4) = 0;
                BindEntity(copy, bind_);
            }
        } else if (isLine && !Joined(current, *after)) {
            if (corner_ == 1) copy.Params(3) = 0;
            BindEntity(copy, bind_);
        }

        if (BreaksChain(current.EntityCode)) {
            havePrevious_ = false;
            previousRecord_ = 0;
            if (!Flush()) return false;
        } else if (current.EntityCode == kCodeLineProfile) {
            OffsetLine(copy, kKerfOffset, bind_);
        } else if (current.EntityCode == kCodeArcProfile) {
            OffsetArc(copy, kKerfOffset, Errors, bind_);
        }

        if (havePrevious_ && IsProfile(current) && Joined(previousInput_, current) && !Corner(current, copy)) return false;

        if (IsProfile(copy)) {
            // No corner can change what lies before the new previous element.
            if (!Flush()) return false;
            havePrevious_ = true;
            previousInput_ = current;
            previousOffset_ = copy;
            previousRecord_ = count_ + 1;
        }
        return Append(copy);
    }

    // Writes what is still held. False when the output cannot be written.
    bool Finish() { return Flush(); }

    std::int32_t Count() const { return count_; }
    bool Errors = false;

private:
    // Closes the corner between the previous offset element and the copy; false when the output
    // cannot be written.
    bool Corner(const DrawingEntity& input, DrawingEntity& copy) {
        const Point& end = previousOffset_.Points(3);
        if (std::fabs(copy.Points(1).X - end.X) <= kJoined && std::fabs(copy.Points(1).Y - end.Y) <= kJoined)
            return true;
        MeetingPoint p;
        const std::int16_t code = IntersectElements(previousOffset_, copy, p);
        const double cx = input.Points(1).X, cy = input.Points(1).Y;
        bool arc = code != 1 && code != 2;
        if (code == 1) {
            corner_ = 1;
            if (std::hypot(p.X - cx, p.Y - cy) > kFarthestMeeting) {
                arc = true;
            } else if (previousOffset_.EntityCode == kCodeLineProfile) {
                previousOffset_.Params(3) = 0;
                copy.Params(8) = 0;
            }
        } else if (code == 2) {
            corner_ = 2;
        }
        if (arc) return Append(KerfCornerArc(previousOffset_, copy, cx, cy, kKerfOffset, bind_));
        MoveEnd(previousOffset_, p, 2, bind_);
        MoveEnd(copy, p, 1, bind_);
        return Rewrite(previousRecord_, previousOffset_);
    }

    // Output records from the previous offset element on are held until no corner can change
    // them, so the output is written in order; only a long run of other records between two
    // profiles is written before, and its profile then rewritten where it stands.
    static constexpr std::size_t kMostHeld = 64;

    // The records held keep their storage from one element to the next.
    bool Append(const DrawingEntity& e) {
        ++count_;
        if (held_ == pending_.size()) pending_.emplace_back();
        pending_[held_++] = e;
        return held_ < kMostHeld || Flush();
    }
    std::int32_t FirstHeld() const { return count_ - static_cast<std::int32_t>(held_) + 1; }
    bool Rewrite(std::int32_t record, const DrawingEntity& e) {
        if (record >= FirstHeld()) {
            pending_[static_cast<std::size_t>(record - FirstHeld())] = e;
            return true;
        }
        return out_.Write(record, e);
    }
    // Writes every record held.
    bool Flush() {
        const std::int32_t first = FirstHeld();
        for (std::size_t k = 0; k < held_; ++k) {
            if (!out_.Write(first + static_cast<std::int32_t>(k), pending_[k])) return false;
        }
        held_ = 0;
        return true;
    }

    DrawingFile& out_;
    const BindContext& bind_;
    std::int32_t count_ = 1;
    std::vector<DrawingEntity> pending_;
    std::size_t held_ = 0;
    DrawingEntity copy_;
    bool havePrevious_ = false;
    DrawingEntity previousInput_, previousOffset_;
    std::int32_t previousRecord_ = 0;
    int corner_ = 0;
};

std::string WithExtension(std::string path, const char* extension) {
    if (path.size() >= 3) path.replace(path.size() - 3, 3, extension);
    return path;
}

}  // namespace

Result<bool> AutoKerf(const std::string& drawingPath, const BindContext& bind) {
    const std::string input = WithExtension(TrimSpace(drawingPath), "drw");
    const std::string output = WithExtension(TrimSpace(drawingPath), "krf");
    AtomicFile replacement;
    DrawingFile out;
    if (!replacement.Open(output, Durability::WorkFile)) return replacement.Failure();
    if (!out.Open(replacement)) return out.Failure();

    DrawingFile in;
    DrawingHeader header;
    ClearEntity(header);
    // A missing input reads as an empty header: the output is that header alone.
    const bool present = !ResolveExisting(input).empty();
    if (present && (!in.Open(input, DrawingFile::Mode::Read) || !in.ReadHeader(header))) return in.Failure();
    if (!out.Write(1, header)) return out.Failure();

    KerfWalk walk(out, bind);
    const std::int32_t last = present ? in.LastRecord() : 0;
    DrawingEntity before = header, current, after;
    if (last >= 2 && !in.Read(2, current)) return in.Failure();
    for (std::int32_t i = 2; i <= last; ++i) {
        const bool more = i < last;
        if (more && !in.Read(i + 1, after)) return in.Failure();
        if (!walk.Take(before, current, more ? &after : nullptr)) return out.Failure();
        // Rotated, not copied: each record keeps its storage.
        std::swap(before, current);
        std::swap(current, after);
    }
    if (!walk.Finish()) return out.Failure();
    header.RecordCount = walk.Count();
    if (!out.Write(1, header) || !out.Close()) return out.Failure();
    if (!replacement.Commit()) return replacement.Failure();
    return walk.Errors;
}

bool RunAutoKerf(const Suite& suite, Ui& ui, PostRun& run) {
    const BindContext bind{suite.DirectionOption, suite.Material.DefaultNibbleIncrement};
    const Result<bool> errors = AutoKerf(run.Files.DrawingFile, bind);
    if (!errors) AbortPost(errors.Failure().Text());
    if (*errors) {
        ui.HideProgress();
        ui.Beep();
        Message m;
        m.title = "Contact Tarnivex";
        m.text = "Kerf Calculation Errors !\n\nUnable to calculate cutter path due to path errors";
        m.icon = MessageIcon::Exclamation;
        ui.ShowMessage(m);
        return false;
    }
    // The kerf result takes the working drawing's place, and a copy of it goes to the job.
    const WorkFiles work(suite.ProgramDirectory);
    const std::string result = work.Main(kPostKerfExtension);
    if (Status replaced = CopyFileBytes(result, run.Files.DrawingFile, Durability::WorkFile); !replaced)
        AbortPost(replaced.Text());
    const std::size_t name = run.ProgramName.size();
    const std::string jobDirectory = run.JobStem.size() >= name ? run.JobStem.substr(0, run.JobStem.size() - name) : "";
    if (Status copied = CopyFileBytes(result, jobDirectory + std::string(kAutoKerfCopyName)); !copied)
        AbortPost(copied.Text());
    return true;
}

}  // namespace tarnivex
