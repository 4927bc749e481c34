#include "program/post/passes/auto_kerf.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "common/angles.h"
#include "common/suite.h"
#include "common/tool_records.h"
#include "drawing/drawing_file.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "drawing/leads.h"
#include "drawing/plane.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "program/job/job_copy.h"
#include "program/job/work_files.h"
#include "program/post/state/post_abort.h"
#include "program/post/state/post_numbers.h"
#include "program/post/state/run_state.h"

namespace tarnivex {

namespace {

// Ends of an element that belong together (closer than this), and offset ends that need no
// corner (this close or closer); compared as the stored values are, in single precision.
constexpr float kJoined = 0.1f;
// A meeting point on an extension farther than this from the input corner gets a corner arc.
constexpr double kFarthestMeeting = 50 * kKerfOffset;

bool IsProfile(std::int16_t code) { return code == kCodeLineProfile || code == kCodeArcProfile; }
bool IsProfile(const DrawingEntity& e) { return IsProfile(e.EntityCode); }

bool BreaksChain(std::int16_t code) {
    return code == kCodeMove || code == kCodeSheetManipulation || code == kCodeChainBreak || code == kCodeChainBreak2;
}

// What the joins ask of an input element; kept when its copy takes the element's place.
struct InputEnds {
    std::int16_t Code = 0;
    std::int16_t Side = 0;
    Point Start, End;
};

// A line's and an arc's ends lie in the same fields.
InputEnds Ends(const DrawingEntity& e) { return {e.EntityCode, e.Side, LineFields(e).Start(), LineFields(e).End()}; }

// `from`'s end and `to`'s start lie within 0.1 of each other (exclusive) and both elements work
// on the same side.
bool Joined(const InputEnds& from, const InputEnds& to) {
    return IsProfile(from.Code) && IsProfile(to.Code) && std::fabs(to.Start.X - from.End.X) < kJoined &&
           std::fabs(to.Start.Y - from.End.Y) < kJoined && from.Side == to.Side;
}

Point At(double x, double y) { return Point{static_cast<float>(x), static_cast<float>(y)}; }


// The names of the elements written, made once.
void Name(DrawingEntity& e, std::int16_t code) {
    static const std::string line = FixedName("Line Profile"), arc = FixedName("Arc Profile");
    e.EntityCode = code;
    const std::string& name = code == kCodeLineProfile ? line : arc;
    if (e.EntityName != name) e.EntityName = name;
}

void AsLine(DrawingEntity& e, const Point& start, const Point& end) {
    Name(e, kCodeLineProfile);
    const LineFields line(e);
    line.Start() = line.WorkStart() = start;
    line.End() = line.WorkEnd() = end;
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
// endless. The walks below work out each point on the arc once, when they first reach it.
class Chords {
public:
    explicit Chords(const DrawingEntity& e) : Chords(ArcFields(e)) {}
    explicit Chords(const ArcFields<const DrawingEntity>& arc)
        : cx_(arc.Centre().X), cy_(arc.Centre().Y), r_(arc.Radius()), start_(arc.StartAngle()) {
        const double sweep = arc.Sweep();
        const double degrees = std::min(std::floor(std::fabs(sweep)), 360.0);
        count_ = degrees >= 1 ? static_cast<long>(10 * degrees) : 1;
        step_ = std::isfinite(sweep) ? sweep / static_cast<double>(count_) : 0;
    }
    long Count() const { return count_; }
    // Point k on the arc, from its start (0) to its end (Count()): chord k runs from point k to
    // point k + 1.
    void At(long k, double& x, double& y) const {
        const PlanePoint d = PolarOffset(r_, start_ + static_cast<double>(k) * step_, PolarForm::Raw);
        x = d.X + cx_;
        y = d.Y + cy_;
    }

private:
    double cx_, cy_, r_, start_;
    long count_ = 1;
    double step_ = 0;
};

// The points of an arc walked again and again from its end back towards its start, each worked
// out once: the i-th kept is point Count() - i.
class PointsFromEnd {
public:
    explicit PointsFromEnd(const Chords& chords) : chords_(chords) {
        x_.reserve(static_cast<std::size_t>(chords.Count()) + 1);
        y_.reserve(x_.capacity());
    }
    void At(long k, double& x, double& y) {
        const auto i = static_cast<std::size_t>(chords_.Count() - k);
        while (x_.size() <= i) {
            double px = 0, py = 0;
            chords_.At(chords_.Count() - static_cast<long>(x_.size()), px, py);
            x_.push_back(px);
            y_.push_back(py);
        }
        x = x_[i];
        y = y_[i];
    }

private:
    const Chords& chords_;
    std::vector<double> x_, y_;
};

// A chord against the line through a line element's start and end. The crossing is taken along
// the line, so that it lies exactly on a line along an axis, as its box asks.
std::int16_t ChordAgainstLine(const Segment& chord, const Segment& line, MeetingPoint& p) {
    double uc = 0, ul = 0;
    if (!Cross(line, chord, ul, uc, p)) return 0;
    return Within(uc) && Within(ul) && InBox(line, p) ? 2 : 1;
}

Segment Between(const Point& first, const Point& second) { return {first.X, first.Y, second.X, second.Y}; }

}  // namespace

std::int16_t IntersectElements(const DrawingEntity& a, const DrawingEntity& b, MeetingPoint& p) {
    const bool lineA = a.EntityCode == kCodeLineProfile, lineB = b.EntityCode == kCodeLineProfile;
    if (lineA && lineB) {
        double ua = 0, ub = 0;
        const LineFields first(a), second(b);
        if (!Cross(Between(first.WorkStart(), first.WorkEnd()), Between(second.WorkStart(), second.WorkEnd()), ua, ub, p))
            return 0;
        return Within(ua) && Within(ub) ? 2 : 1;
    }
    std::int16_t code = 0;
    p = {};
    if (lineA) {
        // Line into arc: the arc's chords from its far end back towards the corner.
        const Segment line = Between(LineFields(a).Start(), LineFields(a).End());
        const Chords chords(b);
        Segment chord{};
        chords.At(chords.Count(), chord.x2, chord.y2);
        for (long k = chords.Count() - 1; k >= 0; --k) {
            chords.At(k, chord.x1, chord.y1);
            code = ChordAgainstLine(chord, line, p);
            if (code == 2) break;
            chord.x2 = chord.x1;
            chord.y2 = chord.y1;
        }
        return code;
    }
    if (lineB) {
        // Arc into line: the arc's chords from its start, away from the corner.
        const Segment line = Between(LineFields(b).Start(), LineFields(b).End());
        const Chords chords(a);
        Segment chord{};
        chords.At(0, chord.x2, chord.y2);
        for (long k = 0; k < chords.Count(); ++k) {
            chord.x1 = chord.x2;
            chord.y1 = chord.y2;
            chords.At(k + 1, chord.x2, chord.y2);
            code = ChordAgainstLine(chord, line, p);
            if (code == 2) break;
        }
        return code;
    }
    // Arc into arc: every chord of the second, from its end back, against each chord of the
    // first, from its start.
    const Chords first(a), second(b);
    PointsFromEnd secondPoints(second);
    Segment ca{};
    first.At(0, ca.x2, ca.y2);
    for (long i = 0; i < first.Count(); ++i) {
        ca.x1 = ca.x2;
        ca.y1 = ca.y2;
        first.At(i + 1, ca.x2, ca.y2);
        for (long k = second.Count() - 1; k >= 0; --k) {
            Segment cb{};
            secondPoints.At(k, cb.x1, cb.y1);
            secondPoints.At(k + 1, cb.x2, cb.y2);
            double ua = 0, ub = 0;
            if (!Cross(ca, cb, ua, ub, p)) {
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
    const LineFields line(e);
    const double direction = NormaliseAngle(static_cast<double>(line.Direction()) + (e.Side < 0 ? 90 : -90));
    const PlanePoint d = PolarOffset(offset, direction, PolarForm::Raw);
    const Point start = At(line.Start().X + d.X, line.Start().Y + d.Y);
    const Point end = At(line.End().X + d.X, line.End().Y + d.Y);
    AsLine(e, start, end);
    BindEntity(e, bind);
}

void OffsetArc(DrawingEntity& e, double offset, bool& error, const BindContext& bind) {
    if (e.Side == 0) return;
    const ArcFields arc(e);
    const std::int16_t sense = LeadArcDirection(e.Side, arc.Sweep(), bind.DirectionOption);
    double radius = arc.Radius();
    if (sense < 0) {
        radius -= offset;
        if (radius <= 0) error = true;
    } else if (sense > 0) {
        radius += offset;
    }
    Name(e, kCodeArcProfile);
    if (radius > 0) arc.Radius() = static_cast<float>(radius);
    e.Side = 0;
    BindEntity(e, bind);
}

void WriteKerfLine(DrawingEntity& e, const MeetingPoint& p, int which, const BindContext& bind) {
    const LineFields line(e);
    Point start = line.Start(), end = line.End();
    (which == 1 ? start : end) = At(p.X, p.Y);
    double length = 0, direction = 0;
    PolarBetween(PointOf(start), PointOf(end), length, direction, PolarForm::Raw);
    AsLine(e, start, end);
    line.Length() = static_cast<float>(length);
    line.Direction() = static_cast<float>(direction);
    BindEntity(e, bind);
}

void WriteKerfArc(DrawingEntity& e, const MeetingPoint& p, int which, const BindContext& bind) {
    const ArcFields arc(e);
    const double cx = arc.Centre().X, cy = arc.Centre().Y;
    const double oldSweep = arc.Sweep();
    double start = arc.StartAngle();
    double end = NormaliseAngle(start + oldSweep);
    Point first = arc.Start(), last = arc.End();
    if (which == 1) {
        first = At(p.X, p.Y);
        start = Direction({cx, cy}, {p.X, p.Y}, PolarForm::Raw);
    } else {
        last = At(p.X, p.Y);
        end = Direction({cx, cy}, {p.X, p.Y}, PolarForm::Raw);
    }
    double sweep = end - start;
    if (oldSweep < 0 && sweep > 0) sweep -= 360;
    if (oldSweep >= 0 && sweep < 0) sweep += 360;
    Name(e, kCodeArcProfile);
    arc.Start() = arc.WorkStart() = first;
    arc.End() = arc.WorkEnd() = last;
    arc.StartAngle() = static_cast<float>(start);
    arc.Sweep() = static_cast<float>(sweep);
    e.Side = 0;
    BindEntity(e, bind);
}

DrawingEntity KerfCornerArc(const DrawingEntity& before, const DrawingEntity& after, double cx, double cy,
                            double radius, const BindContext& bind) {
    // Both ends lie where a line keeps them, whether the element is a line or an arc.
    const Point s = LineFields(before).End(), e = LineFields(after).Start();
    const double start = RoundDecimals(Direction({cx, cy}, PointOf(s), PolarForm::Raw), 4);
    double sweep = RoundDecimals(Direction({cx, cy}, PointOf(e), PolarForm::Raw) - start, 4);
    if (std::fabs(sweep) == 180) {
        // A half turn could go either way: it leaves the corner in the direction the element
        // before it was going, within 45 degrees.
        const double along = NormaliseAngle(start + (sweep >= 0 ? 90 : -90));
        double incoming = LineFields(before).Direction();
        if (before.EntityCode == kCodeArcProfile) {
            const ArcFields arc(before);
            const double beforeSweep = arc.Sweep();
            incoming = static_cast<double>(arc.StartAngle()) + beforeSweep + (beforeSweep >= 0 ? 90 : -90);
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
    const ArcFields corner(arc);
    corner.Start() = corner.WorkStart() = s;
    corner.End() = corner.WorkEnd() = e;
    corner.Centre() = At(cx, cy);
    corner.Radius() = static_cast<float>(radius);
    corner.StartAngle() = static_cast<float>(start);
    corner.Sweep() = static_cast<float>(sweep);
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
    KerfWalk(DrawingFile& out, const BindContext& bind) : out_(out), bind_(bind), pending_(kMostHeld) {}

    // Element `e` of the input, between the records before and after it (`after` null for the
    // last), made into its output in place. False when the output cannot be written.
    bool Take(const InputEnds& before, DrawingEntity& e, const DrawingEntity* after) {
        const InputEnds input = Ends(e);
        const bool isLine = input.Code == kCodeLineProfile;
        if (isLine && !Joined(before, input)) BindEntity(e, bind_);
        if (!after) {
            if (IsProfile(input.Code)) {
                // A line's end adjustment; an arc's record has nothing there.
                if (corner_ == 1) LineFields(e).EndAdjust() = 0;
                BindEntity(e, bind_);
            }
        } else if (isLine && !Joined(input, Ends(*after))) {
            if (corner_ == 1) LineFields(e).StartAdjust() = 0;
            BindEntity(e, bind_);
        }

        if (BreaksChain(input.Code)) {
            havePrevious_ = false;
            previousRecord_ = 0;
            if (!Flush()) return false;
        } else if (isLine) {
            OffsetLine(e, kKerfOffset, bind_);
        } else if (input.Code == kCodeArcProfile) {
            OffsetArc(e, kKerfOffset, Errors, bind_);
        }

        if (havePrevious_ && IsProfile(input.Code) && Joined(previousInput_, input) && !Corner(input, e)) return false;

        if (IsProfile(e)) {
            // No corner can change what lies before the new previous element, which is then the
            // first record held.
            havePrevious_ = false;
            if (!Flush()) return false;
            havePrevious_ = true;
            previousHeld_ = true;
            previousInput_ = input;
            previousRecord_ = count_ + 1;
        }
        return Append(e);
    }

    // Writes what is still held. False when the output cannot be written.
    bool Finish() { return Flush(); }

    std::int32_t Count() const { return count_; }
    bool Errors = false;

private:
    DrawingEntity& PreviousOffset() { return previousHeld_ ? pending_[0] : previousOffset_; }

    // Closes the corner between the previous offset element and the copy; false when the output
    // cannot be written.
    bool Corner(const InputEnds& input, DrawingEntity& copy) {
        DrawingEntity& previous = PreviousOffset();
        // Lines and arcs keep their ends in the same fields.
        const Point& end = LineFields(previous).End();
        const Point& start = LineFields(copy).Start();
        if (std::fabs(start.X - end.X) <= kJoined && std::fabs(start.Y - end.Y) <= kJoined) return true;
        MeetingPoint p;
        const std::int16_t code = IntersectElements(previous, copy, p);
        const double cx = input.Start.X, cy = input.Start.Y;
        bool arc = code != 1 && code != 2;
        if (code == 1) {
            corner_ = 1;
            if (std::hypot(p.X - cx, p.Y - cy) > kFarthestMeeting) {
                arc = true;
            } else if (previous.EntityCode == kCodeLineProfile) {
                LineFields(previous).StartAdjust() = 0;
                // An arc's start adjustment; a line's record has nothing there.
                ArcFields(copy).StartAdjust() = 0;
            }
        } else if (code == 2) {
            corner_ = 2;
        }
        if (arc) return Append(KerfCornerArc(previous, copy, cx, cy, kKerfOffset, bind_));
        MoveEnd(previous, p, 2, bind_);
        MoveEnd(copy, p, 1, bind_);
        // Held, it was changed where it waits; written already, it is written again in its place.
        return previousHeld_ || out_.Write(previousRecord_, previous);
    }

    // Output records from the previous offset element on are held until no corner can change
    // them, so the output is written in order; only a long run of other records between two
    // profiles is written before, and its profile then rewritten where it stands.
    static constexpr std::size_t kMostHeld = 64;

    // The records held keep their storage from one element to the next.
    bool Append(const DrawingEntity& e) {
        ++count_;
        pending_[held_++] = e;
        return held_ < kMostHeld || Flush();
    }
    std::int32_t FirstHeld() const { return count_ - static_cast<std::int32_t>(held_) + 1; }
    // Writes every record held; the previous offset element among them is kept aside.
    bool Flush() {
        const std::int32_t first = FirstHeld();
        for (std::size_t k = 0; k < held_; ++k) {
            if (!out_.Write(first + static_cast<std::int32_t>(k), pending_[k])) return false;
        }
        if (havePrevious_ && previousHeld_ && held_ > 0) previousOffset_ = pending_[0];
        previousHeld_ = false;
        held_ = 0;
        return true;
    }

    DrawingFile& out_;
    const BindContext& bind_;
    std::int32_t count_ = 1;
    std::vector<DrawingEntity> pending_;
    std::size_t held_ = 0;
    bool havePrevious_ = false;
    // The previous offset element is the first record held until it is written.
    bool previousHeld_ = false;
    InputEnds previousInput_;
    DrawingEntity previousOffset_;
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
    // The element and the one after it, read into these two by turns; each element is made into
    // its output where it was read.
    DrawingEntity read[2];
    std::size_t current = 0;
    InputEnds before = Ends(header);
    if (last >= 2 && !in.Read(2, read[current])) return in.Failure();
    for (std::int32_t i = 2; i <= last; ++i) {
        const bool more = i < last;
        DrawingEntity& after = read[current ^ 1];
        if (more && !in.Read(i + 1, after)) return in.Failure();
        const InputEnds ends = Ends(read[current]);
        if (!walk.Take(before, read[current], more ? &after : nullptr)) return out.Failure();
        before = ends;
        current ^= 1;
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
    if (!errors) AbortPost(errors.Failure());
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
        AbortPost(replaced);
    const std::size_t name = run.ProgramName.size();
    const std::string jobDirectory = run.JobStem.size() >= name ? run.JobStem.substr(0, run.JobStem.size() - name) : "";
    const std::string copy = jobDirectory + std::string(kAutoKerfCopyName);
    // Beside the job's drawing only while the job folder still holds the drawing the road read:
    // a part moved, renamed or deleted meanwhile gets no kerf drawing in its old folder.
    const Status copied = ChangePartFiles(run.JobStem, "Brevlon: Kerf Drawing Of Program " + run.ProgramName,
                                          [&] { return CopyFileBytes(result, copy); }, ui, work.JobDrawingRead());
    if (JobDrawingLost(copied)) AbortPost("Unable to copy the kerf drawing to " + copy + "\n" + copied.Cause);
    if (!copied) AbortPost(copied);
    return true;
}

}  // namespace tarnivex
