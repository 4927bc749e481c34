#include "program/post/passes/preparation_passes.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "drawing/drawing_file.h"
#include "drawing/entity_fields.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "program/hits/arc_hits.h"
#include "program/hits/passes.h"
#include "program/job/work_files.h"
#include "program/post/shapes/post_split.h"
#include "program/post/state/drawing_records.h"
#include "program/post/state/post_abort.h"
#include "program/post/state/run_state.h"
#include "program/post/state/tool_lookup.h"

namespace tarnivex {

namespace {

bool ToolLetterIs(const DrawingEntity& e, const char* letter) { return e.Tool.ShapeCode == letter; }

bool LibraryTooled(const DrawingEntity& e) { return e.EntityCode < kCodeMultipart && ToolLetterIs(e, "U"); }

bool SpecialShape(const DrawingEntity& e) { return e.EntityCode >= kCodeSpecial && e.EntityCode <= kCodeLibraryShape; }

// The same tests on a record's bytes.
bool MayBeLibraryTooled(const EntityView& e) { return e.EntityCode() < kCodeMultipart && e.ToolLetter() == 'U'; }

bool MayBeSpecialShape(const EntityView& e) {
    return e.EntityCode() >= kCodeSpecial && e.EntityCode() <= kCodeLibraryShape;
}

bool MayBeShape(const EntityView& e) {
    const std::int16_t code = e.EntityCode();
    if (code == kCodeLineProfile || code == kCodeArcProfile)
        return e.ToolLetter() == 'U' || (e.ToolLetter() == 'P' && (e.LeadInKind() != 0 || e.LeadOutKind() != 0));
    return IsShape(code) || MayBeSpecialShape(e) || MayBeLibraryTooled(e);
}

bool AssociativeToolingMayAct(const EntityView& e) { return MayBeSpecialShape(e) || MayBeLibraryTooled(e); }

// The records the cruciform pass may turn into hits: arc profiles of a cruciform tool.
bool CruciformMayAct(const EntityView& e) { return e.EntityCode() == kCodeArcProfile && e.ToolLetter() == 'M'; }

// Which of the two passes whose filters are given may act on the drawing: one read of its
// records instead of one whole pass each over a drawing that most often has nothing for them. A
// pass is counted as acting on the drawing, and so run, wherever doubt remains: a record its
// filter lets through, a drawing that cannot be read here (the pass gives the message), a header
// that counts no record, or one that would not be written back byte for byte (a rewriting pass
// writes the header again). The passes show their progress; pending events are handled as the
// read goes. The filters are plain functions, called directly: the scan does little else.
using ByteFilter = bool (*)(const EntityView&);
std::array<bool, 2> PassesThatMayAct(Ui& ui, const std::string& path, const std::array<ByteFilter, 2>& filters) {
    std::array<bool, 2> acts{true, true};
    DrawingFile drawing;
    DrawingHeader header;
    if (!drawing.Open(path, DrawingFile::Mode::Read) || !drawing.ReadHeader(header) || header.RecordCount < 1) return acts;
    const char* headerBytes = drawing.ReadBytes(1);
    if (!headerBytes) return acts;
    std::array<char, DrawingEntity::kSize> again{};
    EncodeEntity(header, again.data());
    if (!std::equal(again.begin(), again.end(), headerBytes)) return acts;

    bool first = false, second = false;
    const std::int32_t last = drawing.LastRecord();
    DrawingRecords records(drawing);
    for (std::int32_t r = 2; r <= last; ++r) {
        const char* bytes = records.Bytes(r);
        if (!bytes) return acts;
        const EntityView view(bytes);
        if (!first) first = filters[0](view);
        if (!second) second = filters[1](view);
        if (first && second) break;
        if (r % 1024 == 0) ui.ProcessEvents();
    }
    return {first, second};
}

// The progress window of a pass that has nothing to do on the drawing.
void ShowNothingToDo(Ui& ui, const std::string& caption) {
    ui.ShowProgress(caption);
    ui.SetProgress(100);
    ui.ProcessEvents();
    ui.HideProgress();
}

// The post's splitting passes: the frame of the generator's passes, with the post's caption and
// selection, and without setting clamp positions at repositions.
// `split` may change the record it selects where it stands (`changeInPlace` does the same to a
// record that stays past the new count).
// `mayAct` rules out, from their bytes, records that `split` never selects: they are copied
// without being decoded.
Status SplittingPass(HitsRun& run, const std::string& drawingPath, const char* caption,
                     RecordFilter mayAct, std::function<bool(DrawingEntity&)> split,
                     std::function<void(DrawingEntity&)> changeInPlace = {}) {
    RewritingFrame frame;
    frame.ClampPositions = false;
    frame.ChangeCarried = std::move(changeInPlace);
    frame.MayAct = std::move(mayAct);
    return RunRewritingPass(
        run, drawingPath, caption,
        [&split](PassOutput& output, DrawingEntity& e) {
            if (split(e))
                PostSplitEntity(output, e);
            else
                AppendOutputRecord(output, e);
        },
        frame);
}

// A rectangle's corner code is settled before it is split, in the drawing's own record too.
void SettleCornerCode(DrawingEntity& e, const BindContext& bind) {
    if (e.EntityCode == kCodeRectangle) NormaliseRectangle(e, bind);
}

bool PunchingMachine(const Suite& suite) { return suite.MachineTypeCode >= 10 && suite.MachineTypeCode <= 39; }

// Where a record of a part starts, by its code; none for a record that stands nowhere.
const Point* StartOf(const DrawingEntity& e) {
    switch (e.EntityCode) {
        case kCodeMove: return &LineFields(e).End();
        case kCodeLineProfile:
        case kCodeProfile521:
        case kCodeProfile522: return &LineFields(e).WorkStart();
        case kCodeArcProfile: return &ArcFields(e).WorkStart();
        case kCodeSpecial:
        case kCodeLibraryShape: return &SpecialFields(e).Position();
        case kCodePunch: return &PunchFields(e).Hit();
        case kCodeReposition: return &PointEntityFields(e).Position();
        case kCodeLinearPattern: return &LinearPatternFields(e).Start();
        case kCodeGridPattern: return &GridFields(e).FirstHit();
        case kCodeArcPattern: return &ArcFields(e).Start();
        case kCodeStop: {
            const PointEntityFields stop(e);
            return stop.WithPosition() != 0 ? &stop.Position() : nullptr;
        }
        default: return IsShape(e.EntityCode) ? &ShapeFields(e).Centre() : nullptr;
    }
}

// Runs one pass of a post run on its working drawing; its warnings join the run's.
void RunStep(const Suite& suite, Ui& ui, PostRun& run, Status (*pass)(HitsRun&, const std::string&)) {
    HitsRun hits(suite, ui);
    CheckToolsAgainstSequence(hits, run);
    const Status status = pass(hits, run.Files.DrawingFile);
    JoinPassWarnings(run, std::move(hits.Warnings));
    if (!status) AbortPost(status);
}

}  // namespace

void JoinPassWarnings(PostRun& run, WarningList&& pass) {
    // Only what the list keeps can be compared; what it only counted is counted again.
    if (pass.Omitted() > 0) {
        run.Warnings.Append(std::move(pass));
        return;
    }
    for (const std::string& warning : pass) {
        if (std::find(run.Warnings.begin(), run.Warnings.end(), warning) == run.Warnings.end())
            run.Warnings.push_back(warning);
    }
}

Status AssociativeToolingPass(HitsRun& run, const std::string& drawingPath) {
    return SplittingPass(run, drawingPath, "Processing Associative Tooling", AssociativeToolingMayAct,
                         [](DrawingEntity& e) { return SpecialShape(e) || LibraryTooled(e); });
}

Status ShapesPass(HitsRun& run, const std::string& drawingPath) {
    const BindContext bind = run.Bind;
    return SplittingPass(
        run, drawingPath, "Processing Shapes", MayBeShape,
        [bind](DrawingEntity& e) {
            if (e.EntityCode == kCodeLineProfile || e.EntityCode == kCodeArcProfile)
                return ToolLetterIs(e, "U") || (ToolLetterIs(e, "P") && (e.LeadIn.Kind != 0 || e.LeadOut.Kind != 0));
            if (IsShape(e.EntityCode)) {
                SettleCornerCode(e, bind);
                return true;
            }
            return SpecialShape(e) || LibraryTooled(e);
        },
        [bind](DrawingEntity& e) { SettleCornerCode(e, bind); });
}

Status TransposeGrids(HitsRun& run, const std::string& drawingPath) { return ProcessGrids(run, drawingPath); }

Result<PartStart> ShapesPassOnCopy(HitsRun& run, const std::string& partDrawingPath) {
    PartStart start;
    const std::string part = ResolveExisting(partDrawingPath);
    if (part.empty() || !FileExists(part)) return start;
    const std::string copy = WorkFiles(run.Settings.ProgramDirectory).In(kPostStartSearchName);
    // The copy is the search's own: made afresh, and gone again however the search ends.
    struct Removal {
        const std::string& path;
        ~Removal() { RemoveFile(path); }
    } removal{copy};
    RemoveFile(copy);
    if (Status copied = CopyFileBytes(part, copy, Durability::WorkFile); !copied) return copied;
    for (int i = 0; i < 3; ++i) {
        if (Status split = ShapesPass(run, copy); !split) return split;
    }
    DrawingFile file;
    DrawingHeader header;
    if (!file.Open(copy, DrawingFile::Mode::Read) || !file.ReadHeader(header)) return file.Failure();
    DrawingEntity e;
    for (std::int32_t r = 2; r <= file.LastRecord(); ++r) {
        if (!file.Read(r, e)) return file.Failure();
        if (const Point* p = StartOf(e)) {
            start = {p->X, p->Y};
            break;
        }
    }
    file.Close();
    return start;
}

void PrepareForKerf(const Suite& suite, Ui& ui, PostRun& run) {
    RunStep(suite, ui, run, AssociativeToolingPass);
    RunStep(suite, ui, run, ShapesPass);
}

void PreparePunchingDrawing(const Suite& suite, Ui& ui, PostRun& run) {
    if (!PunchingMachine(suite)) return;
    const std::array<bool, 2> mayAct =
        PassesThatMayAct(ui, run.Files.DrawingFile, {AssociativeToolingMayAct, CruciformMayAct});
    if (mayAct[0])
        RunStep(suite, ui, run, AssociativeToolingPass);
    else
        ShowNothingToDo(ui, "Processing Associative Tooling");
    // The tooling pass may have made cruciform arcs of library tooling.
    if (mayAct[0] || mayAct[1])
        RunStep(suite, ui, run, ProcessCruciforms);
    else
        ShowNothingToDo(ui, "Processing Cruciforms");
}

void PrepareExplodedDrawing(const Suite& suite, Ui& ui, PostRun& run) {
    if (PunchingMachine(suite)) {
        RunStep(suite, ui, run, AssociativeToolingPass);
        RunStep(suite, ui, run, ShapesPass);
    }
    RunStep(suite, ui, run, TransposeGrids);
    RunStep(suite, ui, run, ProcessCruciforms);
}

}  // namespace tarnivex
