/*
 * Runs whole-file passes over the main and split drawings, turning drawn shapes into records for
 * the machine. RunRewritingPass lets a selector write any number of records for the one it is
 * given, while RunInPlacePass keeps one record for one. Both read the old drawing and write to a
 * DrawingReplacement whose Commit comes last, so an early return leaves the drawing untouched. A
 * pass's filter tests raw bytes before the full test on the decoded entity, and must let through
 * whatever that second test would accept. RunBreakdownPasses sets the order, in which a pass works
 * on what the passes before it left in the same file.
 */
#include "program/hits/passes.h"

#include <algorithm>
#include <utility>

#include "drawing/drawing_file.h"
#include "drawing/entity_fields.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "program/hits/arc_hits.h"
#include "program/hits/clamp_zones.h"
#include "program/hits/multiparts.h"
#include "program/hits/split.h"
#include "program/job/work_files.h"

namespace tarnivex {

namespace {

// The progress window of a pass: a counter from 1 against a maximum, shown as a percentage.
// Pending events are handled after every step.
class PassProgress {
public:
    // The maximum is held at 1 or more because Show divides by it.
    PassProgress(Ui& ui, const std::string& caption, std::int64_t maximum)
        : ui_(ui), maximum_(std::max<std::int64_t>(maximum, 1)) {
        ui_.ShowProgress(caption);
        Show();
        ui_.ProcessEvents();
    }
    // Hiding the window here covers the early returns of a failing pass as well as the normal end.
    ~PassProgress() { ui_.HideProgress(); }
    PassProgress(const PassProgress&) = delete;
    PassProgress& operator=(const PassProgress&) = delete;

    void Step() {
        // Held at the maximum, so more steps than foreseen cannot push the bar past 100.
        counter_ = std::min(counter_ + 1, maximum_);
        Show();
        ui_.ProcessEvents();
    }
    void Finish() {
        SetBar(100);
        ui_.ProcessEvents();
    }

private:
    void Show() {
        // The fraction is cut off, not rounded: 5 of 8 gives 62.5 and shows 62.
        SetBar(static_cast<int>(100.0 * (static_cast<double>(counter_) /
                                         static_cast<double>(maximum_))));
    }
    // The bar is redrawn only when its value moves.
    void SetBar(int percent) {
        if (percent == shown_) return;
        shown_ = percent;
        ui_.SetProgress(percent);
    }

    Ui& ui_;
    std::int64_t maximum_;
    std::int64_t counter_ = 1;
    // No percentage is negative, so -1 makes the first SetBar draw even a 0.
    int shown_ = -1;
};

// The new form of a drawing, written into an atomic file beside it that replaces it only when
// complete. Records of the old file beyond those written are carried over, as a rewrite in
// place would keep them.
class DrawingReplacement {
public:
    explicit DrawingReplacement(const std::string& target) : target_(target) {}
    DrawingReplacement(const DrawingReplacement&) = delete;
    DrawingReplacement& operator=(const DrawingReplacement&) = delete;

    // Opens the temporary file first and the drawing writer on top of it. When either fails,
    // IsOpen tells which of the two holds the cause.
    Status Begin() {
        if (replacement_.Open(target_, Durability::WorkFile) && file_.Open(replacement_)) return Status::Success();
        return replacement_.IsOpen() ? file_.Failure() : replacement_.Failure();
    }
    DrawingFile& File() { return file_; }

    // Copies the records of `old` after `lastWritten`, then puts the new file in its place.
    // `change` is given the ones up to `lastChanged`.
    Status Commit(DrawingFile& old, std::int32_t lastWritten,
                  const std::function<void(DrawingEntity&)>& change = {}, std::int32_t lastChanged = 0) {
        DrawingEntity record;
        // With 9 records written and 12 on the old file, 10 to 12 are carried over; if lastChanged
        // is 11, `change` sees 10 and 11, and 12 goes across as raw bytes. When the new form is as
        // long as the old file or longer, the loop copies nothing.
        for (std::int32_t n = lastWritten + 1; n <= old.RecordsOnFile(); ++n) {
            const char* bytes = old.ReadBytes(n);
            if (!bytes) return old.Failure();
            if (change && n <= lastChanged) {
                DecodeEntity(bytes, record);
                change(record);
                if (!file_.Write(n, record)) return file_.Failure();
            } else if (!file_.WriteBytes(n, bytes)) {
                return file_.Failure();
            }
        }
        // The writer is closed before the replacement is committed, so a failure while closing
        // still leaves the old drawing in place. The old file is closed next, since it is about to
        // be replaced.
        if (!file_.Close()) return file_.Failure();
        old.Close();
        if (!replacement_.Commit()) return replacement_.Failure();
        return Status::Success();
    }

private:

    std::string target_;
    AtomicFile replacement_;  // discarded unless committed
    DrawingFile file_;        // declared after it: closed first
};

// Opens a drawing for reading and takes its header. A header counting fewer than one record
// counts as the header alone.
Status OpenDrawing(DrawingFile& file, const std::string& path, DrawingHeader& header,
                   std::int32_t& lastRecord) {
    if (!file.Open(path, DrawingFile::Mode::Read) || !file.ReadHeader(header)) return file.Failure();
    // With a last record of 1 the callers' loops, which start at 2, do not run.
    lastRecord = std::max<std::int32_t>(file.LastRecord(), 1);
    return Status::Success();
}

bool HasTool(const DrawingEntity& e, const char* letter) {
    return e.Tool.ShapeCode == letter;
}

// Multiparts and codes above them are excluded even when their tool letter is "U".
// MayBeAssociativelyTooled makes the same test on raw bytes, so the two have to change together.
bool IsAssociativelyTooled(const DrawingEntity& e) {
    return e.EntityCode < kCodeMultipart && HasTool(e, "U") && e.Tool.Defined != 0;
}

bool HasLead(const DrawingEntity& e) { return e.LeadIn.Kind != 0 || e.LeadOut.Kind != 0; }

}  // namespace

// Record 1 is written first with the old header to hold its place and is overwritten at the end,
// when the number of output records is known. `select` has to append whatever should survive: an
// entity it appends nothing for is missing from the new drawing.
Status RunRewritingPass(HitsRun& run, const std::string& drawingPath,
                            const std::string& caption, const RecordSelector& select,
                            const RewritingFrame& frame) {
    DrawingFile drawing;
    DrawingHeader header;
    std::int32_t lastRecord = 0;
    if (Status opened = OpenDrawing(drawing, drawingPath, header, lastRecord); !opened) return opened;

    // The pass output is the new drawing itself: each record is written once, the clamps set as
    // it goes, and the finished file takes the drawing's place whole.
    DrawingReplacement replacement(drawing.Path());
    if (Status begun = replacement.Begin(); !begun) return begun;
    DrawingFile& pass = replacement.File();

    // Declared before the progress object, which keeps a reference to it and still calls
    // HideProgress when destroyed.
    SilentUi quiet;
    // The counter ends at lastRecord + 1 of lastRecord + 4, so Finish makes the last jump to 100.
    // For 4 records the bar shows 12, 25 after the header, 62 after the last record, then 100.
    PassProgress progress(frame.ShowProgress ? run.ui : quiet, caption,
                          static_cast<std::int64_t>(lastRecord) + 4);
    ClampZones zones;
    InitClampZones(zones, run.Settings);
    PassOutput output(run, pass, frame.ClampPositions ? &zones : nullptr);
    output.SourceRecord = 1;
    AppendOutputRecord(output, header);
    progress.Step();
    DrawingEntity entity;
    // Selectors return nothing, so a failed write is noticed through output.Failed(), which ends
    // the loop before the next record.
    for (std::int32_t r = 2; r <= lastRecord && !output.Failed(); ++r) {
        const char* bytes = drawing.ReadBytes(r);
        if (!bytes) return drawing.Failure();
        output.SourceRecord = r;
        if (frame.MayAct && !frame.MayAct(EntityView(bytes))) {
            AppendOutputBytes(output, bytes);
        } else {
            DecodeEntity(bytes, entity);
            select(output, entity);
        }
        progress.Step();
    }
    // Runs while the old drawing is still open for reading and before the count is taken, so the
    // records it appends are counted too.
    if (frame.AfterLastRecord && !output.Failed()) frame.AfterLastRecord(output, drawing);
    if (output.Failed()) return output.Failure();

    // The drawing keeps its own header, with the new count.
    header.RecordCount = output.OutputRecordNumber;
    // Called after RecordCount is set, so it sees the new count and has the last word on the
    // header.
    if (frame.CompleteHeader) frame.CompleteHeader(header);
    if (!pass.Write(1, header)) return pass.Failure();
    // If 10 records became 7, old records 8 to 10 are carried over behind the new count. Passing
    // lastRecord limits ChangeCarried to records this pass has read.
    if (Status committed = replacement.Commit(drawing, output.OutputRecordNumber, frame.ChangeCarried, lastRecord);
        !committed)
        return committed;
    progress.Finish();
    return Status::Success();
}

// `act` must return true for the first record it changes, because that starts the new file; a
// change reported as false before then is lost. From then on decoded records are written whatever
// `act` returns.
Status RunInPlacePass(HitsRun& run, const std::string& drawingPath,
                          const std::string& caption, std::int32_t progressExtra,
                          const RecordAction& act, const RecordFilter& mayAct) {
    DrawingFile drawing;
    DrawingHeader header;
    std::int32_t lastRecord = 0;
    if (Status opened = OpenDrawing(drawing, drawingPath, header, lastRecord); !opened) return opened;

    PassProgress progress(run.ui, caption,
                          static_cast<std::int64_t>(lastRecord) + progressExtra);
    progress.Step();  // the header is never changed
    // The new file is begun at the first change, so a drawing with nothing to change is only read.
    DrawingReplacement replacement(drawing.Path());
    bool changed = false;
    DrawingEntity entity;
    for (std::int32_t r = 2; r <= lastRecord; ++r) {
        const char* bytes = drawing.ReadBytes(r);
        if (!bytes) return drawing.Failure();
        if (mayAct && !mayAct(EntityView(bytes))) {
            // Until something has changed there is no new file to write to; the catch-up copy
            // below fetches such records later.
            if (changed && !replacement.File().WriteBytes(r, bytes))
                return replacement.File().Failure();
            progress.Step();
            continue;
        }
        DecodeEntity(bytes, entity);
        // `act` has to stand first in this test. With the operands swapped it would no longer be
        // called once a first record had changed.
        if (act(entity) && !changed) {
            changed = true;
            if (Status begun = replacement.Begin(); !begun) return begun;
            // Catches up on the records passed over so far: a first change at record 5 copies 1 to
            // 4, header included, and record 5 itself is written after the loop. The entity is
            // already decoded, so reading the drawing again does not disturb it.
            for (std::int32_t n = 1; n < r; ++n) {
                const char* earlier = drawing.ReadBytes(n);
                if (!earlier) return drawing.Failure();
                if (!replacement.File().WriteBytes(n, earlier))
                    return replacement.File().Failure();
            }
        }
        if (changed && !replacement.File().Write(r, entity))
            return replacement.File().Failure();
        progress.Step();
    }
    // With no change the replacement was never begun, and the drawing on disk stays as it is.
    if (changed) {
        if (Status committed = replacement.Commit(drawing, lastRecord); !committed) return committed;
    }
    progress.Finish();
    return Status::Success();
}

// Safe to repeat: the code is -1 afterwards, so a second call returns at the default case. Both
// the associative and the shape pass rely on this, as they meet the same rectangles. Code 3 with
// length 40 and width 20 becomes length -40, width 20.
void NormaliseRectangle(DrawingEntity& r, const BindContext& context) {
    const RectangleFields rectangle(r);
    switch (rectangle.CornerCode()) {
    case 1: break;
    case 2: rectangle.Width() = -rectangle.Width(); break;
    case 3: rectangle.Length() = -rectangle.Length(); break;
    case 4:
        rectangle.Length() = -rectangle.Length();
        rectangle.Width() = -rectangle.Width();
        break;
    // Returns before the re-binding, since nothing has been altered.
    default: return;  // -1, 0 and other values are taken as they are
    }
    rectangle.CornerCode() = -1;
    BindEntity(r, context);
}

namespace {

// The six shapes and the special shapes go to the splitter whatever their tool.
bool SplitsAsShape(std::int16_t code) {
    return IsShape(code) || FamilyOf(code) == EntityFamily::Special;
}

// The records the shape pass may split or settle, by their bytes.
bool MayBeShape(const EntityView& e) {
    // Mirrors the choice made in ProcessShapes. A record refused here is copied as bytes and never
    // reaches that choice, so a new kind of shape has to be admitted in both places.
    const std::int16_t code = e.EntityCode();
    if (code == kCodeLineProfile || code == kCodeArcProfile)
        return e.ToolLetter() == 'P' && (e.LeadInKind() != 0 || e.LeadOutKind() != 0);
    return SplitsAsShape(code);
}

// Rectangles pass whatever their tool, because ProcessAssociativeTooling normalises them even when
// it does not split them.
bool MayBeAssociativelyTooled(const EntityView& e) {
    return e.EntityCode() == kCodeRectangle ||
           (e.EntityCode() < kCodeMultipart && e.ToolLetter() == 'U' && e.ToolDefined() != 0);
}

// The rest of the frame keeps its defaults: progress is shown and clamp positions are set.
RewritingFrame Filtered(RecordFilter mayAct) {
    RewritingFrame frame;
    frame.MayAct = std::move(mayAct);
    return frame;
}

}  // namespace

Status ProcessShapes(HitsRun& run, const std::string& drawingPath) {
    return RunRewritingPass(run, drawingPath, "Processing Shapes",
                            [](PassOutput& output, DrawingEntity& e) {
        bool split = false;
        if (e.EntityCode == kCodeLineProfile || e.EntityCode == kCodeArcProfile) {
            split = HasTool(e, "P") && HasLead(e);
        } else if (SplitsAsShape(e.EntityCode)) {
            // Normalised before the split, because the rectangle splitters expect the signs in
            // length and width, not in the corner code.
            if (e.EntityCode == kCodeRectangle) NormaliseRectangle(e, output.Run.Bind);
            split = true;
        }
        if (split)
            SplitEntity(output, e);
        else
            AppendOutputRecord(output, e);
    }, Filtered(MayBeShape));
}

Status ProcessAssociativeTooling(HitsRun& run, const std::string& drawingPath) {
    return RunRewritingPass(run, drawingPath, "Processing Associative Tooling",
                            [](PassOutput& output, DrawingEntity& e) {
        // Done before the tool test, so a rectangle without associative tooling is also written
        // back in its normal form.
        if (e.EntityCode == kCodeRectangle) NormaliseRectangle(e, output.Run.Bind);
        if (IsAssociativelyTooled(e))
            SplitEntity(output, e);
        else
            AppendOutputRecord(output, e);
    }, Filtered(MayBeAssociativelyTooled));
}

Status ProcessCruciforms(HitsRun& run, const std::string& drawingPath) {
    const BindContext& bind = run.Bind;
    return RunInPlacePass(run, drawingPath, "Processing Cruciforms", 4,
                          [&bind](DrawingEntity& e) {
        // The filter has checked only the code and the tool letter; this is the full test, and
        // returning false leaves the record unchanged.
        if (!IsCruciformArc(e)) return false;
        CruciformToPunch(e, bind);
        return true;
    }, [](const EntityView& e) { return e.EntityCode() == kCodeArcProfile && e.ToolLetter() == 'M'; });
}

Status RebindFile(HitsRun& run, const std::string& drawingPath) {
    Status failure;
    // Only Failed counts as an error; any other result, whether or not the file had to be altered,
    // lets the run go on.
    if (MatchDirectionOption(drawingPath, run.Bind, failure, Durability::WorkFile) == DirectionMatch::Failed)
        return failure;
    return Status::Success();
}

namespace {

// Copies a whole drawing file over another, which is replaced only by a complete copy.
Status CopyDrawingFile(const std::string& from, const std::string& to) {
    const std::string source = ResolveExisting(from);
    if (source.empty()) return Status::Failure(from, "not found");
    AtomicFile copy;
    // The chain stops at the first step that fails, and `to` keeps its old content unless Commit
    // is reached and succeeds.
    if (!copy.Open(to, Durability::WorkFile) || !copy.CopyFrom(source) || !copy.Commit()) return copy.Failure();
    return Status::Success();
}

}  // namespace

Status RunBreakdownPasses(HitsRun& run) {
    const std::string main = JoinPath(run.Settings.ProgramDirectory, std::string(kMainDrawingName));
    const std::string split = JoinPath(run.Settings.ProgramDirectory, std::string(kSplitDrawingName));
    using Pass = Status (*)(HitsRun&, const std::string&);
    struct Step {
        Pass pass;
        const std::string* drawing;
    };
    // The order matters. Associative tooling comes before shapes, so any shape it puts in the
    // drawing is still split, and cruciforms come last, so arcs written by earlier passes are
    // tested too. The entries point at the two local paths, which must outlive the table.
    const Step steps[] = {
        {RebindFile, &main},
        {ModifyMultiparts, &main},
        {RebindFile, &split},
        {ExplodeMultiparts, &split},
        {ProcessAssociativeTooling, &split},
        {ProcessShapes, &split},
        {ProcessGrids, &split},
        {ProcessCruciforms, &split},
    };
    // Marks the status as shown in either case, so a caller that honours the mark does not report
    // it twice.
    auto abort = [&run](Status status) {
        if (!status.AlreadyShown) Tell(run.ui, status.Text() + "\n\nProgram Creation Aborted");
        return std::move(status).MarkShown();
    };
    // A failure stops the chain but does not undo it: drawings replaced by earlier passes keep
    // their new form.
    for (const Step& step : steps) {
        if (Status status = step.pass(run, *step.drawing); !status) return abort(status);
    }
    if (run.Settings.Ge550Control) {
        // Runs before the copy, so the main drawing receives the arcs already divided.
        if (Status status = ProcessNibbledArcs(run, split); !status) return abort(status);
        if (Status status = CopyDrawingFile(split, main); !status) return abort(status);
    }
    return Status::Success();
}

}  // namespace tarnivex
