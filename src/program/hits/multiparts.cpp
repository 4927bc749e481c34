/*
 * Replaces the part calls and placements of a drawing by the called part's own records.
 * ExplodeMultiparts first scans the drawing for calls that have both "Z" and named placements,
 * then rewrites it record by record: a call has multipart::PreparePart build "Progpart.drw" in the
 * program directory, and a placement after it has PlacePartCopies read that file and append
 * shifted, possibly reversed, copies. Only one prepared part exists at a time, so placements
 * belong to the call last met and depend on the state it left. A failed status ends in the single
 * message of ShowFailure.
 */
#include "program/hits/multiparts.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "common/angles.h"
#include "common/numbers.h"
#include "common/text_format.h"
#include "drawing/drawing_file.h"
#include "drawing/entity_fields.h"
#include "drawing/reverse.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "program/hits/double_rectangles.h"
#include "program/hits/multipart_parts.h"
#include "program/hits/passes.h"
#include "program/hits/rotation.h"
#include "program/job/work_files.h"

namespace tarnivex {

namespace {

// ---- placement -------------------------------------------------------------------------------

// Codes that go with the tooled entity visited before them.
bool FollowsTooledEntity(std::int16_t code) {
    // TakenRecords asks this only of a record without a tool of its own; an untooled record with
    // another code ends the run of taken records.
    return code == kCodeMove || code == kCodeDwell || code == kCodePartChute || code == kCodeStop;
}

// What a copy does to a record besides shifting it: Line may get its side negated and be reversed,
// Arc may be reversed, Moved is shifted only, and Dropped is not written.
enum class Placed { Dropped, Line, Arc, Moved };

// Shapes are settled before the switch. A code that is not listed is dropped without a message, so
// a new entity code has to be added here to survive in placed parts.
Placed PlacedAs(std::int16_t code, ProgramVariant variant) {
    if (IsShape(code)) return Placed::Moved;
    switch (code) {
    case kCodeMove:
    case kCodeLineProfile:
    case kCodeLinearPattern: return Placed::Line;
    case kCodeArcProfile:
    case kCodeArcPattern: return Placed::Arc;
    case kCodeLibraryShape:
    case kCodePunch:
    case kCodeGridPattern:
    case kCodeDwell:
    case kCodePartChute:
    case kCodeStop: return Placed::Moved;
    case kCodeSpecial: return variant == ProgramVariant::Brevlon ? Placed::Moved : Placed::Dropped;
    default: return Placed::Dropped;
    }
}

// Keeps the width of the text: "  AB " becomes "AB   ". Blank text is answered early because
// substr would throw on npos.
std::string LeftAligned(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string(text.size(), ' ');
    std::string out = text.substr(first);
    out.resize(text.size(), ' ');
    return out;
}

// The sum is made in double and narrowed to float once. Callers shift a fresh copy of the part's
// point, so the rounding does not pile up from copy to copy.
void Move(Point& p, double x, double y) {
    p.X = static_cast<float>(static_cast<double>(p.X) + x);
    p.Y = static_cast<float>(static_cast<double>(p.Y) + y);
}

// One part record that a copy writes, with whether it runs backwards on a reversed copy.
struct Taken {
    std::size_t index;  // into the part's entities
    Placed placed;
};

// The records one copy writes, visiting the part forwards or backwards. The tool match is the
// same for every copy, so it is decided once per placement.
std::vector<Taken> TakenRecords(const std::vector<DrawingEntity>& part, const std::vector<bool>& matches,
                                bool backwards, ProgramVariant variant) {
    std::vector<Taken> taken;
    // False at first, so followers met before a tooled entity are left out. Take the part move,
    // punch A (matching), dwell, punch B (not matching): forwards gives punch A and dwell,
    // backwards gives punch A and move. The two lists can therefore differ in length as well as in
    // order.
    bool take = false;
    const std::size_t n = part.size();
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = backwards ? n - 1 - k : k;
        const DrawingEntity& e = part[i];
        if (e.Tool.Defined != 0)
            take = matches[i];
        else if (!FollowsTooledEntity(e.EntityCode))
            take = false;
        if (!take) continue;
        const Placed placed = PlacedAs(e.EntityCode, variant);
        // Dropping a record leaves `take` alone, so the followers of a matching tooled entity are
        // still taken when the entity itself is not written.
        if (placed != Placed::Dropped) taken.push_back({i, placed});
    }
    return taken;
}

// The running offset of the next copy, kept in double because it is summed over the whole grid.
struct Grid {
    double X = 0, Y = 0;
};

}  // namespace

// "Z" matches any tool and returns before `partTool` is touched. Otherwise the description in the
// caller's record is left-aligned, even when the match then fails; PlacePartCopies passes its
// loaded records, so the copies it writes carry the aligned text.
bool PartToolMatches(StationRecord& partTool, const StationRecord& placementTool,
                     ProgramVariant variant) {
    if (placementTool.ShapeCode == "Z") return true;
    partTool.Description = LeftAligned(partTool.Description);
    if (partTool.ShapeCode != placementTool.ShapeCode) return false;
    if (TrimSpace(partTool.Description) != TrimSpace(placementTool.Description)) return false;
    if (partTool.Station.TypeNumber != placementTool.Station.TypeNumber) return false;
    // Dimensions are compared exactly, without a tolerance.
    for (int d = 1; d <= 4; ++d)
        if (partTool.Dims(d) != placementTool.Dims(d)) return false;
    // The angle offset decides only for stations that are not indexable; an indexable one matches
    // whatever its offset.
    if (IsIndexableStation(partTool.Station.TypeClass, variant)) return true;
    return partTool.AngleOffset == placementTool.AngleOffset;
}

// Loads the whole prepared part, picks the records whose tools match the placement, and walks the
// grid writing them once per copy. `placedByOthers` counts only for a "Z" placement, which leaves
// those tools to the placements that name them.
Status PlacePartCopies(PassOutput& output, const DrawingEntity& placement, bool reverse,
                       const std::string& partDrawing,
                       const std::vector<StationRecord>& placedByOthers) {
    HitsRun& run = output.Run;
    const ProgramVariant variant = run.Settings.Variant;
    const PolarForm polar = variant == ProgramVariant::Brevlon ? PolarForm::Raw : PolarForm::Rounded;

    DrawingFile file;
    DrawingHeader header;
    if (!file.Open(partDrawing, DrawingFile::Mode::Read) || !file.ReadHeader(header))
        return file.Failure();
    std::vector<DrawingEntity> part;
    // Entities start at record 2, so a last record of 10 means 9 entities. The max keeps a
    // negative count from turning into a huge size_t.
    part.reserve(static_cast<std::size_t>(std::max(file.LastRecord() - 1, 0)));
    for (std::int32_t r = 2; r <= file.LastRecord(); ++r)
        if (!file.Read(r, part.emplace_back())) return file.Failure();
    file.Close();

    // When the part was recorded under another direction option than this run uses, the sides of
    // its line records are negated in every copy, reversed or not.
    const bool flipSides = RecordedDirectionOption(header) != run.Bind.DirectionOption;
    const bool everyTool = placement.Tool.ShapeCode == "Z";
    auto placedByAnother = [&](const StationRecord& tool) {
        for (const StationRecord& other : placedByOthers) {
            StationRecord asStored = tool;  // "Z" writes the description as it stands
            if (PartToolMatches(asStored, other, variant)) return true;
        }
        return false;
    };
    // Entries of untooled records stay false and are not read: TakenRecords consults this list
    // only where a tool is defined.
    std::vector<bool> matches(part.size(), false);
    for (std::size_t i = 0; i < part.size(); ++i)
        if (part[i].Tool.Defined != 0)
            matches[i] = PartToolMatches(part[i].Tool, placement.Tool, variant) &&
                         !(everyTool && placedByAnother(part[i].Tool));
    const std::vector<Taken> forward = TakenRecords(part, matches, false, variant);
    const std::vector<Taken> backward = reverse ? TakenRecords(part, matches, true, variant)
                                                : forward;

    const MultipartFields layout(placement);
    const std::int16_t n1 = layout.CopiesPerRow(), n2 = layout.Rows();
    const bool rowsFirst = layout.ColumnsFirst() == 0;
    // `outer` counts the lines of copies and `inner` the copies in a line: 4 per row and 3 rows,
    // rows first, give outer 3 and inner 4. An inner count below 1 is raised to 1, whereas an
    // outer count below 1 places nothing and still succeeds.
    const int outer = rowsFirst ? n2 : n1;
    const int inner = std::max<int>(rowsFirst ? n1 : n2, 1);
    if (outer < 1 || (forward.empty() && backward.empty())) return Status::Success();

    // Known before any copy is written: at most this many records.
    const std::int64_t records = static_cast<std::int64_t>(inner) * outer *
                                 static_cast<std::int64_t>(std::max(forward.size(), backward.size()));
    // Compares with the room left instead of adding to the record number. The 64-bit product
    // matters: 32767 * 32767 copies of 3 records are about 3.2 billion, beyond an int32.
    if (records > std::numeric_limits<std::int32_t>::max() - static_cast<std::int64_t>(output.OutputRecordNumber))
        return Status::Failure(partDrawing, "placed " + std::to_string(records) +
                                                " times: more records than a drawing can number");

    // The offset of the first copy, so the part's own (0, 0) lands on the placement's origin.
    Grid at{layout.Origin().X, layout.Origin().Y};
    const double a = layout.Angle();
    const double across = NormaliseAngle(a + 90);
    // With angle 0 and rows first, copies step by Pitch along 0 and rows by RowPitch along 90.
    // Columns first swaps both pairs: copies step by RowPitch along 90, columns by Pitch along 0.
    const double alongPitch = rowsFirst ? layout.Pitch() : layout.RowPitch();
    const double betweenPitch = rowsFirst ? layout.RowPitch() : layout.Pitch();
    const double firstDirection = rowsFirst ? a : across;
    const double stepBetween = rowsFirst ? across : a;

    DrawingEntity e;  // one record for every copy: its texts keep their storage
    auto placeCopy = [&](bool returnRow) {
        const bool reversed = reverse && returnRow;
        for (const Taken& t : reversed ? backward : forward) {
            // Starting again from the loaded record keeps the shift, the negated side and the
            // reversal of one copy out of the next.
            e = part[t.index];
            for (Point& p : e.Points) Move(p, at.X, at.Y);
            for (Point& p : e.Extent1) Move(p, at.X, at.Y);
            for (Point& p : e.Extent2) Move(p, at.X, at.Y);
            if (t.placed == Placed::Line) {
                if (flipSides) e.Side = static_cast<std::int16_t>(-e.Side);
                // Untooled lines, such as plain moves, are reversed on every return row; a tooled
                // line only when it has more than one hit.
                if (reversed && (e.Tool.Defined == 0 || LineFields(e).HitCount() > 1))
                    ReverseLineEntity(e, run.Bind);
            } else if (t.placed == Placed::Arc && reversed) {
                ReverseArcEntity(e, run.Bind);
            }
            AppendOutputRecord(output, e);
        }
    };

    // The grid is walked back and forth: `at` is not reset at the end of a row, the next row
    // starts beside the last copy and runs the opposite way. With origin (0, 0), angle 0, 3 per
    // row, Pitch 10, 2 rows and RowPitch 20 the copies land at (0,0), (10,0), (20,0), (20,20),
    // (10,20), (0,20).
    double direction = firstDirection;
    for (int row = 1; row <= outer && !output.Failed(); ++row) {
        // A row is a return row when it does not run in the first direction. Both angles are
        // rounded because repeated half turns can leave a tiny floating-point difference, which
        // would make a forward row look like a return row.
        const bool returnRow = RoundHalfEven(direction, 1) != RoundHalfEven(rowsFirst ? a : across, 1);
        placeCopy(returnRow);
        for (int k = 2; k <= inner; ++k) {
            double dx = 0, dy = 0;
            PolarToCartesian(alongPitch, direction, dx, dy, polar);
            at.X += dx;
            at.Y += dy;
            placeCopy(returnRow);
        }
        // Steps from the last copy of this row; after the final row there is nothing to step to.
        if (row < outer) {
            double dx = 0, dy = 0;
            PolarToCartesian(betweenPitch, stepBetween, dx, dy, polar);
            at.X += dx;
            at.Y += dy;
        }
        direction = NormaliseAngle(direction + 180);
    }
    return output.Failed() ? output.Failure() : Status::Success();
}

namespace {

// The tools of the other placements of each part call (by its record number) that also has a
// "Z" placement: those placements take their tools' entities, so the "Z" placement leaves them
// out, as the modify pass makes a template stand for the tools no placement names. A placement
// belongs to the part call before it.
bool NamedBesideTemplates(DrawingFile& drawing,
                          std::unordered_map<std::int32_t, std::vector<StationRecord>>& named) {
    // 0 means that no call has been met, which no record number can be since the scan starts at 2.
    // Placements before the first call are ignored.
    std::int32_t call = 0;
    bool template_ = false;
    std::vector<StationRecord> tools;
    // Stores the tools only if the call had both kinds of placement. The clear also brings the
    // vector back to a known empty state after the move.
    auto endOfCall = [&] {
        if (call != 0 && template_ && !tools.empty()) named.emplace(call, std::move(tools));
        tools.clear();
        template_ = false;
    };
    DrawingEntity placement;
    for (std::int32_t r = 2; r <= drawing.LastRecord(); ++r) {
        // The code and the tool letter are read from the raw bytes; only placements that name a
        // tool are decoded in full.
        const char* bytes = drawing.ReadBytes(r);
        if (bytes == nullptr) return false;
        const EntityView view(bytes);
        if (view.EntityCode() == kCodeMultipart) {
            endOfCall();
            call = r;
        } else if (view.EntityCode() == kCodeMultipart2 && call != 0) {
            if (view.ToolLetter() == 'Z') {
                template_ = true;
            } else {
                if (!drawing.Read(r, placement)) return false;
                tools.push_back(placement.Tool);
            }
        }
    }
    // The last call has no later call to close it, so it is closed here.
    endOfCall();
    return true;
}

}  // namespace

namespace multipart {

namespace {

// Side-file extensions that stay behind, letter case counting.
bool StaysBehind(const std::string& extension, ProgramVariant variant) {
    // The Brevlon list holds three more extensions: nts, nrp and prt. With "drw" in both lists,
    // the side-file copy leaves the freshly written part drawing alone.
    static const char* const generator[] = {"dxf", "drg", "drw", "prg", "rpt", "inf", "usr", "seq", "stp"};
    static const char* const post[] = {"dxf", "drg", "drw", "prg", "nts", "inf",
                                       "nrp", "prt", "rpt", "usr", "seq", "stp"};
    if (variant == ProgramVariant::Brevlon)
        return std::find(std::begin(post), std::end(post), extension) != std::end(post);
    return std::find(std::begin(generator), std::end(generator), extension) != std::end(generator);
}

// "Progpart.*" in the program directory goes, found by listing. A plain file "Progpart.drw"
// stays, to be replaced whole by the new copy: that is cheaper than making it afresh.
Status ClearPreparedPart(const WorkFiles& work) {
    // The dot belongs to the prefix, so a name such as "Progpart2.drw" is not touched.
    const std::string prefix = std::string(kPartStem) + ".";
    for (const DirEntry& entry : ListDirectory(work.Directory)) {
        if (entry.isDirectory || entry.name.size() < prefix.size() ||
            !EqualsIgnoreCase(entry.name.substr(0, prefix.size()), prefix))
            continue;
        const std::string path = JoinPath(work.Directory, entry.name);
        // The name is compared with letter case here, so a differently spelled variant is deleted
        // and cannot remain beside the new copy.
        if (entry.name == kPartDrawingName) {
            std::error_code ec;
            // A link would have the copy written through it: it goes like the others.
            if (std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::regular)
                continue;
        }
        if (!RemoveFile(path)) return Status::SystemFailure(path, "cannot be deleted", errno);
    }
    return Status::Success();
}

// The machine's job folder as the system spells it, links resolved; empty when there is none.
std::string CanonicalMachineFolder(const Suite& settings) {
    const std::string machineFolder = ResolveExisting(settings.JobRoot + settings.MachineStem);
    if (machineFolder.empty()) return {};
    std::error_code ec;
    const auto folder = std::filesystem::weakly_canonical(machineFolder, ec);
    return ec ? std::string() : folder.string();
}

// An empty folder finds nothing. The result is the path as ResolveExisting gives it; the canonical
// form serves only for the comparison.
std::string FindPartDrawingIn(const std::string& canonicalFolder, const std::string& partPath) {
    if (canonicalFolder.empty()) return {};
    const std::string found = ResolveExisting(partPath + ".drw");
    if (found.empty() || !FileExists(found)) return {};
    std::error_code ec;
    const std::filesystem::path folder(canonicalFolder);
    const auto file = std::filesystem::weakly_canonical(found, ec);
    if (ec) return {};
    const auto [f, p] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    // Compares whole path components after links are resolved: with the folder /jobs/m1,
    // /jobs/m10/a.drw differs at "m1" against "m10" and is refused, as is a link that leads out of
    // the folder. At least one component must follow the folder.
    return f == folder.end() && p != file.end() ? found : std::string();
}

}  // namespace

Progress::Progress(Ui& ui, std::int32_t lastRecord) : ui_(ui), lastRecord_(lastRecord) {
    ui_.ShowProgress(kCaption);
    At(1);
}

Progress::~Progress() { ui_.HideProgress(); }

// The cast cuts off the fraction: with 98 records step 50 shows 50, and with 198 records step 1
// shows 0. The pass's last step, n + 1, stays below 100, which ExplodeMultiparts sets itself on
// success.
void Progress::At(std::int64_t step) {
    Set(static_cast<int>(100.0 * (static_cast<double>(step) /
                                  (static_cast<double>(lastRecord_) + 2.0))));
}

void Progress::Set(int percent) {
    shown_ = percent;
    ui_.SetProgress(percent);
    ui_.ProcessEvents();
}

void Progress::Reshow() {
    ui_.ShowProgress(kCaption);
    Set(shown_);
}

std::string FindPartDrawing(const Suite& settings, const std::string& partPath) {
    return FindPartDrawingIn(CanonicalMachineFolder(settings), partPath);
}

const std::string& PartFinder::Find(const std::string& partPath) {
    // An unset optional means not yet looked up; an empty string means looked up and absent, and
    // is not tried again.
    if (!machineFolder_) machineFolder_ = CanonicalMachineFolder(settings_);
    auto [known, added] = found_.try_emplace(partPath);
    // An empty result is remembered too, so a missing part costs one search. The returned
    // reference survives later insertions, because an unordered_map does not move its elements
    // when it grows.
    if (added) known->second = FindPartDrawingIn(*machineFolder_, partPath);
    return known->second;
}

// Name and Path are filled in before any failure return, so a caller can report which part was
// meant. Without a finder the lookup is made afresh.
Status FindCalledPart(const Suite& settings, const DrawingEntity& call, CalledPart& part,
                      PartFinder* finder) {
    part.Name = TrimSpace(call.Text);
    part.Path = PartPathOf(settings, call.Text);
    part.Drawing.clear();
    if (part.Path.empty()) return Status::Failure(part.Name, "refused as a part name");
    part.Drawing = finder ? finder->Find(part.Path) : FindPartDrawing(settings, part.Path);
    if (part.Drawing.empty()) return Status::Failure(part.Path + ".drw", "not found");
    return Status::Success();
}

// The old files go first, so that no side file of the previous part passes for one of this part.
// The passes and the turn then work on the prepared copy's path, not on the part's own drawing. A
// failure returns at once and leaves the preparation incomplete.
Status PreparePartFrom(HitsRun& run, const DrawingEntity& call, const PartPreparation& how,
                       const CalledPart& part, const std::string& drawingBytes) {
    const Suite& settings = run.Settings;
    const WorkFiles work(settings.ProgramDirectory);
    if (Status cleared = ClearPreparedPart(work); !cleared) return cleared;
    {
        // The prepared part lives for one call: a work file, replaced whole but never synced.
        AtomicFile copy;
        if (!copy.Open(work.PartDrawing(), Durability::WorkFile) || !copy.Write(drawingBytes) || !copy.Commit())
            return copy.Failure();
    }

    // Side files: the part's own name, a "." and an extension, found by listing its folder once.
    const std::string folder = ParentPath(part.Drawing);
    const std::string stem = BaseName(part.Path);
    for (const DirEntry& entry : ListDirectory(folder)) {
        // The length test comes first: it keeps the index of the dot in range and demands at least
        // one character after it.
        if (entry.isDirectory || entry.name.size() <= stem.size() + 1 ||
            entry.name[stem.size()] != '.' || !EqualsIgnoreCase(entry.name.substr(0, stem.size()), stem))
            continue;
        const std::string extension = FileExtension(entry.name);
        // Accepts a single extension only: for the part "door", "door.nts" has 4 + 1 + 3
        // characters and passes, while "door.v2.nts" has 11 and is skipped.
        if (extension.empty() || entry.name.size() != stem.size() + 1 + extension.size() ||
            StaysBehind(extension, settings.Variant))
            continue;
        if (Status copied =
                CopyFileBytes(JoinPath(folder, entry.name), work.Part(extension), Durability::WorkFile);
            !copied)
            return copied;
    }

    if (how.AssociativeTooling) {
        if (Status tooled = how.AssociativeTooling(run, work.PartDrawing()); !tooled) return tooled;
    }
    if (how.SplitDoubleRectangles) {
        if (Status split = how.SplitDoubleRectangles(run, work.PartDrawing()); !split) return split;
    }
    // The turn comes last, so the passes above see the part unturned; PlacePartCopies then only
    // has to shift the records.
    if (const float turn = MultipartFields(call).Angle(); turn != 0) {
        if (Status turned =
                RotatePartDrawing(settings, work.PartDrawing(), turn, run.Bind, run.Warnings);
            !turned)
            return turned;
    }
    return Status::Success();
}

Status PreparePart(HitsRun& run, const DrawingEntity& call, const PartPreparation& how,
                   std::string& partName, std::string& partPath) {
    CalledPart part;
    Status found = FindCalledPart(run.Settings, call, part);
    // Handed over before the check, so the caller has the name and path when the part is not
    // found.
    partName = part.Name;
    partPath = part.Path;
    if (!found) return found;
    Result<std::string> bytes = ReadFileBytes(part.Drawing);
    if (!bytes) return bytes.Failure();
    return PreparePartFrom(run, call, how, part, *bytes);
}

// The box shows the same fixed text whatever went wrong; the actual cause survives only in the
// returned status.
Status ShowFailure(Ui& ui, Status failure) {
    Message box;
    box.text = kPartMissing;
    box.beep = true;
    ui.ShowMessage(box);
    return std::move(failure).MarkShown();
}

}  // namespace multipart

// Turns the text of a call into a path below the machine's job folder, without ".drw"; an empty
// result means refused. Backslashes count as separators, so "LEFT\DOOR" ends in "/LEFT/DOOR".
std::string PartPathOf(const Suite& settings, const std::string& callText) {
    std::string name = TrimSpace(callText);
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.empty() || name.front() == '/' || name.back() == '/') return {};
    std::size_t start = 0;
    // Checks each component by itself. For "a/bc" it tests 0 to 1, then 2 to 4; the missing last
    // slash is taken as the end of the name, which puts start at 5 and ends the loop.
    while (start <= name.size()) {
        const std::size_t slash = std::min(name.find('/', start), name.size());
        if (!IsPlainName(name.substr(start, slash - start))) return {};
        start = slash + 1;
    }
    return settings.JobRoot + settings.MachineStem + "/" + name;
}

// Without associative tooling; the part name and path that the pass records are discarded with the
// local `explosion`.
Status ExplodeMultiparts(HitsRun& run, const std::string& drawingPath) {
    MultipartExplosion explosion;
    explosion.SplitDoubleRectangles = SplitDoubleRectangles;
    return ExplodeMultiparts(run, drawingPath, explosion);
}

Status ExplodeMultiparts(HitsRun& run, const std::string& drawingPath,
                         MultipartExplosion& explosion) {
    std::int32_t lastRecord = 1;
    Status status;
    std::unordered_map<std::int32_t, std::vector<StationRecord>> namedBesideTemplate;
    {
        // Scoped so that the reader is gone before the rewriting pass works on the same path.
        DrawingFile drawing;
        DrawingHeader header;
        if (!drawing.Open(drawingPath, DrawingFile::Mode::Read) || !drawing.ReadHeader(header)) {
            status = drawing.Failure();
        } else {
            // Returns before the progress bar exists, so a drawing without multiparts shows
            // nothing.
            if (header.Tag < kHeaderMultipartKind) return Status::Success();
            lastRecord = std::max<std::int32_t>(drawing.LastRecord(), 1);
            if (!NamedBesideTemplates(drawing, namedBesideTemplate)) status = drawing.Failure();
        }
    }

    // Optional so that the bar can be taken down early on failure, and is not shown at all when
    // the scan fails.
    std::optional<multipart::Progress> progress;
    if (status) {
        progress.emplace(run.ui, lastRecord);
        const std::string partDrawing = WorkFiles(run.Settings.ProgramDirectory).PartDrawing();
        bool havePart = false;
        bool reverse = false;
        // Points into the map or at `none`; both outlive the pass and are not changed during it.
        const std::vector<StationRecord>* named = nullptr;
        const std::vector<StationRecord> none;
        RewritingFrame frame;
        frame.ShowProgress = false;
        frame.ClampPositions = false;
        frame.CompleteHeader = [&](DrawingHeader& header) {
            // Calls and placements are not copied to the output, so the header gives up the Tag
            // that the check above tests.
            header.Tag = 0;
            progress->At(static_cast<std::int64_t>(lastRecord) + 1);
        };
        multipart::PartPreparation how;
        how.SplitDoubleRectangles = explosion.SplitDoubleRectangles;
        how.AssociativeTooling = explosion.AssociativeTooling;
        status = RunRewritingPass(run, drawingPath, multipart::kCaption,
                                  [&](PassOutput& output, DrawingEntity& e) {
            switch (e.EntityCode) {
            case kCodeMultipart: {
                reverse = MultipartFields(e).ReverseOnReturn() != 0;
                // Cleared before the preparation, so that after a failed call its placements do
                // not copy a stale or half-made part.
                havePart = false;
                // The scan stored its tools under the call's record number in the source drawing,
                // not in the output.
                const auto it = namedBesideTemplate.find(output.SourceRecord);
                named = it == namedBesideTemplate.end() ? &none : &it->second;
                if (Status prepared = multipart::PreparePart(run, e, how, explosion.PartName,
                                                             explosion.PartPath);
                    !prepared)
                    output.Fail(std::move(prepared).AtRecord(output.SourceRecord));
                else
                    havePart = true;
                break;
            }
            // The placement record itself is not appended; its copies take its place. Without a
            // prepared part it writes nothing.
            case kCodeMultipart2:
                if (havePart) {
                    if (Status placed = PlacePartCopies(output, e, reverse, partDrawing, *named);
                        !placed)
                        output.Fail(std::move(placed));
                }
                break;
            // Written as ordinary line profiles, with the text blanked to its full width and Spare
            // cleared.
            case kCodeProfile521:
            case kCodeProfile522:
                e.EntityCode = kCodeLineProfile;
                e.Text.assign(DrawingEntity::kTextWidth, ' ');
                e.Spare = 0;
                AppendOutputRecord(output, e);
                break;
            default:
                // Records with codes outside 2 to 1000 are left out of the output.
                if (e.EntityCode >= 2 && e.EntityCode <= 1000) AppendOutputRecord(output, e);
                break;
            }
            progress->At(output.SourceRecord);
        }, frame);
    }
    if (!status) {
        // Hides the bar before the message box opens.
        progress.reset();
        return multipart::ShowFailure(run.ui, std::move(status));
    }
    // A successful status implies that the bar was created above, so the optional holds a value
    // here.
    progress->Set(100);
    return Status::Success();
}

}  // namespace tarnivex
