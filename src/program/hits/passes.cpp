#include "program/hits/passes.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "drawing/drawing_file.h"
#include "platform/files.h"
#include "program/hits/arc_hits.h"
#include "program/hits/clamp_zones.h"
#include "program/hits/split.h"
#include "program/job/work_files.h"

namespace tarnivex {

namespace {

// The progress window of a pass: a counter from 1 against a maximum, shown as a percentage.
// Pending events are handled after every step.
class PassProgress {
public:
    PassProgress(Ui& ui, const std::string& caption, std::int64_t maximum)
        : ui_(ui), maximum_(std::max<std::int64_t>(maximum, 1)) {
        ui_.ShowProgress(caption);
        Show();
        ui_.ProcessEvents();
    }
    ~PassProgress() { ui_.HideProgress(); }
    PassProgress(const PassProgress&) = delete;
    PassProgress& operator=(const PassProgress&) = delete;

    void Step() {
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
    int shown_ = -1;
};

// The new form of a drawing, written beside it and renamed over it only when complete. Records
// of the old file beyond those written are carried over, as a rewrite in place would keep them.
class DrawingReplacement {
public:
    explicit DrawingReplacement(const std::string& target)
        : target_(target), temporary_(target + ".pass~") {}
    ~DrawingReplacement() {
        if (begun_ && !committed_) {
            file_.Close();
            RemoveFile(temporary_);
        }
    }
    DrawingReplacement(const DrawingReplacement&) = delete;
    DrawingReplacement& operator=(const DrawingReplacement&) = delete;

    bool Begin(std::string& error) {
        begun_ = file_.Open(temporary_, DrawingFile::Mode::Create);
        if (!begun_) error = file_.Error();
        return begun_;
    }
    DrawingFile& File() { return file_; }

    // Copies the records of `old` after `lastWritten`, then puts the new file in its place.
    bool Commit(DrawingFile& old, std::int32_t lastWritten, std::string& error) {
        DrawingEntity record;
        for (std::int32_t n = lastWritten + 1; n <= old.RecordsOnFile(); ++n) {
            if (!old.Read(n, record)) return Fail(old.Error(), error);
            if (!file_.Write(n, record)) return Fail(file_.Error(), error);
        }
        if (!file_.Close()) return Fail(file_.Error(), error);
        old.Close();
        std::error_code ec;
        const auto mode = std::filesystem::status(target_, ec).permissions();
        if (!ec) std::filesystem::permissions(temporary_, mode, ec);
        if (!RenameFile(temporary_, target_)) return Fail(target_ + ": cannot be replaced", error);
        committed_ = true;
        return true;
    }

private:
    static bool Fail(const std::string& message, std::string& error) {
        error = message;
        return false;
    }

    std::string target_;
    std::string temporary_;
    DrawingFile file_;
    bool begun_ = false;
    bool committed_ = false;
};

// Opens a drawing for reading and takes its header. A header counting fewer than one record
// counts as the header alone.
bool OpenDrawing(DrawingFile& file, const std::string& path, DrawingHeader& header,
                 std::int32_t& lastRecord, std::string& error) {
    if (!file.Open(path, DrawingFile::Mode::Read) || !file.ReadHeader(header)) {
        error = file.Error();
        return false;
    }
    lastRecord = std::max<std::int32_t>(file.LastRecord(), 1);
    return true;
}

// Removes the pass output whatever way the pass ends.
class PassOutputFile {
public:
    explicit PassOutputFile(std::string path) : path_(std::move(path)) {}
    ~PassOutputFile() {
        file_.Close();
        RemoveFile(path_);
    }
    PassOutputFile(const PassOutputFile&) = delete;
    PassOutputFile& operator=(const PassOutputFile&) = delete;

    bool Create(std::string& error) {
        RemoveFile(path_);
        if (file_.Open(path_, DrawingFile::Mode::Create)) return true;
        error = file_.Error();
        return false;
    }
    DrawingFile& File() { return file_; }

private:
    std::string path_;
    DrawingFile file_;
};

bool HasTool(const DrawingEntity& e, const char* letter) {
    return e.Tool.ShapeCode == letter;
}

bool IsAssociativelyTooled(const DrawingEntity& e) {
    return e.EntityCode < kCodeMultipart && HasTool(e, "U") && e.Tool.Defined != 0;
}

bool HasLead(const DrawingEntity& e) { return e.LeadIn.Kind != 0 || e.LeadOut.Kind != 0; }

}  // namespace

PassStatus RunRewritingPass(HitsRun& run, const std::string& drawingPath,
                            const std::string& caption, const RecordSelector& select) {
    std::string error;
    DrawingFile drawing;
    DrawingHeader header;
    std::int32_t lastRecord = 0;
    if (!OpenDrawing(drawing, drawingPath, header, lastRecord, error))
        return PassStatus::Failure(error);

    PassOutputFile passOutput(JoinPath(run.Settings.ProgramDirectory, std::string(kPassOutputName)));
    if (!passOutput.Create(error)) return PassStatus::Failure(error);
    DrawingFile& pass = passOutput.File();

    PassProgress progress(run.ui, caption, static_cast<std::int64_t>(lastRecord) + 4);
    PassOutput output(run, pass);
    output.SourceRecord = 1;
    AppendOutputRecord(output, header);
    progress.Step();
    DrawingEntity entity;
    for (std::int32_t r = 2; r <= lastRecord && !output.Failed(); ++r) {
        if (!drawing.Read(r, entity)) return PassStatus::Failure(drawing.Error());
        output.SourceRecord = r;
        select(output, entity);
        progress.Step();
    }
    if (output.Failed()) return PassStatus::Failure(output.Error());

    // Copy back, the clamps following the repositions in their new order.
    DrawingReplacement replacement(drawing.Path());
    if (!replacement.Begin(error)) return PassStatus::Failure(error);
    ClampZones zones;
    InitClampZones(zones, run.Settings);
    std::int32_t passRecordCount = 1;
    for (std::int32_t q = 2; q <= output.OutputRecordNumber; ++q) {
        if (!pass.Read(q, entity)) return PassStatus::Failure(pass.Error());
        ++passRecordCount;
        if (entity.EntityCode == kCodeReposition || entity.EntityCode == kCodeSheetManipulation)
            AddClampZone(zones, passRecordCount, entity);
        if (!replacement.File().Write(passRecordCount, entity))
            return PassStatus::Failure(replacement.File().Error());
    }
    header.RecordCount = passRecordCount;
    if (!replacement.File().Write(1, header))
        return PassStatus::Failure(replacement.File().Error());
    if (!replacement.Commit(drawing, passRecordCount, error)) return PassStatus::Failure(error);
    progress.Finish();
    return PassStatus::Success();
}

PassStatus RunInPlacePass(HitsRun& run, const std::string& drawingPath,
                          const std::string& caption, std::int32_t progressExtra,
                          const RecordAction& act) {
    std::string error;
    DrawingFile drawing;
    DrawingHeader header;
    std::int32_t lastRecord = 0;
    if (!OpenDrawing(drawing, drawingPath, header, lastRecord, error))
        return PassStatus::Failure(error);

    PassProgress progress(run.ui, caption,
                          static_cast<std::int64_t>(lastRecord) + progressExtra);
    progress.Step();  // the header is never changed
    // The new file is begun at the first change, so a drawing with nothing to change is only read.
    DrawingReplacement replacement(drawing.Path());
    bool changed = false;
    DrawingEntity entity;
    for (std::int32_t r = 2; r <= lastRecord; ++r) {
        if (!drawing.Read(r, entity)) return PassStatus::Failure(drawing.Error());
        if (act(entity) && !changed) {
            changed = true;
            if (!replacement.Begin(error)) return PassStatus::Failure(error);
            DrawingEntity earlier;
            for (std::int32_t n = 1; n < r; ++n) {
                if (!drawing.Read(n, earlier)) return PassStatus::Failure(drawing.Error());
                if (!replacement.File().Write(n, earlier))
                    return PassStatus::Failure(replacement.File().Error());
            }
        }
        if (changed && !replacement.File().Write(r, entity))
            return PassStatus::Failure(replacement.File().Error());
        progress.Step();
    }
    if (changed && !replacement.Commit(drawing, lastRecord, error))
        return PassStatus::Failure(error);
    progress.Finish();
    return PassStatus::Success();
}

void NormaliseRectangle(DrawingEntity& r, const BindContext& context) {
    switch (r.Counts(2)) {
    case 1: break;
    case 2: r.Params(2) = -r.Params(2); break;
    case 3: r.Params(1) = -r.Params(1); break;
    case 4:
        r.Params(1) = -r.Params(1);
        r.Params(2) = -r.Params(2);
        break;
    default: return;  // -1, 0 and other values are taken as they are
    }
    r.Counts(2) = -1;
    BindEntity(r, context);
}

PassStatus ProcessShapes(HitsRun& run, const std::string& drawingPath) {
    return RunRewritingPass(run, drawingPath, "Processing Shapes",
                            [](PassOutput& output, DrawingEntity& e) {
        bool split = false;
        switch (e.EntityCode) {
        case kCodeLineProfile:
        case kCodeArcProfile: split = HasTool(e, "P") && HasLead(e); break;
        case kCodeRectangle:
            NormaliseRectangle(e, output.Run.Bind);
            split = true;
            break;
        case kCodeCircle:
        case kCodeSingleD:
        case kCodeDoubleD:
        case kCodeObround:
        case kCodeRadRect:
        case kCodeSpecial:
        case kCodeLibraryShape: split = true; break;
        default: break;
        }
        if (split)
            SplitEntity(output, e);
        else
            AppendOutputRecord(output, e);
    });
}

PassStatus ProcessAssociativeTooling(HitsRun& run, const std::string& drawingPath) {
    return RunRewritingPass(run, drawingPath, "Processing Associative Tooling",
                            [](PassOutput& output, DrawingEntity& e) {
        if (e.EntityCode == kCodeRectangle) NormaliseRectangle(e, output.Run.Bind);
        if (IsAssociativelyTooled(e))
            SplitEntity(output, e);
        else
            AppendOutputRecord(output, e);
    });
}

PassStatus ProcessCruciforms(HitsRun& run, const std::string& drawingPath) {
    const BindContext& bind = run.Bind;
    return RunInPlacePass(run, drawingPath, "Processing Cruciforms", 4,
                          [&bind](DrawingEntity& e) {
        if (!IsCruciformArc(e)) return false;
        CruciformToPunch(e, bind);
        return true;
    });
}

PassStatus RebindFile(HitsRun& run, const std::string& drawingPath) {
    std::string error;
    if (MatchDirectionOption(drawingPath, run.Bind, error) == DirectionMatch::Failed)
        return PassStatus::Failure(error);
    return PassStatus::Success();
}

namespace {

// Copies a whole drawing file over another through a temporary beside the target.
PassStatus CopyDrawingFile(const std::string& from, const std::string& to) {
    const std::string source = ResolveExisting(from);
    if (source.empty()) return PassStatus::Failure(from + ": not found");
    const std::string existing = ResolveExisting(to);
    const std::string target = existing.empty() ? to : existing;
    const std::string temporary = target + ".pass~";
    std::error_code ec;
    std::filesystem::copy_file(source, temporary,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec || !RenameFile(temporary, target)) {
        RemoveFile(temporary);
        return PassStatus::Failure(target + ": cannot be replaced" +
                                   (ec ? " (" + ec.message() + ")" : std::string()));
    }
    return PassStatus::Success();
}

}  // namespace

bool RunBreakdownPasses(HitsRun& run) {
    const std::string main = JoinPath(run.Settings.ProgramDirectory, std::string(kMainDrawingName));
    const std::string split = JoinPath(run.Settings.ProgramDirectory, std::string(kSplitDrawingName));
    using Pass = PassStatus (*)(HitsRun&, const std::string&);
    struct Step {
        Pass pass;
        const std::string* drawing;
    };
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
    auto abort = [&run](const PassStatus& status) {
        Tell(run.ui, status.Cause + "\n\nProgram Creation Aborted");
        return false;
    };
    for (const Step& step : steps) {
        if (PassStatus status = step.pass(run, *step.drawing); !status) return abort(status);
    }
    if (run.Settings.Ge550Control) {
        if (PassStatus status = ProcessNibbledArcs(run, split); !status) return abort(status);
        if (PassStatus status = CopyDrawingFile(split, main); !status) return abort(status);
    }
    return true;
}

}  // namespace tarnivex
