#include "program/reposition/reposition_run.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/numbers.h"
#include "common/part_steps.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "drawing/entity_helpers.h"
#include "drawing/entity_fields.h"
#include "material/material_load.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "platform/visible_text.h"
#include "program/job/job_copy.h"
#include "program/job/job_machine.h"
#include "program/reposition/clamp_calculation.h"
#include "program/reposition/clamp_search.h"
#include "program/reposition/sheet_analysis.h"
#include "program/reposition/zone_pass.h"
#include "program/reposition/zone_splitters.h"

namespace tarnivex {
namespace {

Status FileNotFound(const std::string& path) { return Status::Failure(path, "File Not Found"); }

// The name the result is saved under in the job directory: a plain name as it is; the empty
// name as it is (the result is then ".drw"); any other name with every character a plain name
// refuses, and each "..", made "_".
std::string SafeSavedName(const std::string& name) {
    if (name.empty() || IsPlainName(name)) return name;
    std::string safe = name;
    for (char& ch : safe) {
        const auto u = static_cast<unsigned char>(ch);
        if (u < 32 || u == 127 || ch == '/' || ch == '\\' || ch == ':' || ch == '*' || ch == '?' || ch == '"' ||
            ch == '<' || ch == '>' || ch == '|')
            ch = '_';
    }
    for (std::size_t at = safe.find(".."); at != std::string::npos; at = safe.find("..", at)) safe.replace(at, 2, "__");
    if (safe == ".") safe = "_";
    return safe;
}

// Size and a hash of the bytes: enough to tell a saved copy that nobody has changed since.
std::string ContentMark(const std::string& bytes) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (const char ch : bytes) {
        hash ^= static_cast<unsigned char>(ch);
        hash *= 0x100000001B3ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return std::to_string(bytes.size()) + " " + hex;
}

// The copies saved in job folders, as "Rodexil.sav" in the program folder keeps them: each
// copy's path and, on the next line, the mark of what was saved there; "******" at the end.
std::vector<std::pair<std::string, std::string>> ReadSavedCopies(const std::string& record) {
    std::vector<std::pair<std::string, std::string>> copies;
    const auto lines = ReadTextLines(record);
    if (!lines) return copies;
    for (std::size_t i = 0; i + 1 < lines->size() && (*lines)[i] != "******"; i += 2)
        copies.emplace_back((*lines)[i], (*lines)[i + 1]);
    return copies;
}

}  // namespace

bool IsOwnSavedCopy(const std::string& record, const std::string& saved) {
    const std::string path = ResolveExisting(saved);
    if (path.empty()) return false;
    for (const auto& [copy, mark] : ReadSavedCopies(record)) {
        if (copy != path) continue;
        const auto bytes = ReadFileBytes(path);
        return bytes && ContentMark(*bytes) == mark;
    }
    return false;
}

Status RememberSavedCopy(const std::string& record, const std::string& saved) {
    const std::string path = ResolveExisting(saved);
    const auto bytes = ReadFileBytes(path.empty() ? saved : path);
    if (!bytes) return bytes.Failure();
    std::vector<std::string> lines;
    // Copies deleted since are forgotten; a path that a line cannot hold is not kept at all.
    for (const auto& [copy, mark] : ReadSavedCopies(record)) {
        if (copy == path || !PathExists(copy)) continue;
        lines.push_back(copy);
        lines.push_back(mark);
    }
    if (path.find_first_of("\r\n") == std::string::npos) {
        lines.push_back(path);
        lines.push_back(ContentMark(*bytes));
    }
    lines.push_back("******");
    return WriteTextLines(record, lines);
}

std::string SavedDrawingExistsQuestion(const std::string& name, const std::string& folder) {
    return "Drawing \"" + VisibleText(name) + "\" Already Exists In\n" + VisibleText(folder) +
           "\n\nReplace It With The Repositioned Drawing ?";
}

namespace {

// Record 1 of a drawing with its clamp fields replaced; the rest of the file as it was.
Status SetHeaderClamps(const std::string& path, const std::array<float, 4>& clamps) {
    DrawingFile in;
    DrawingHeader header;
    if (!in.Open(path, DrawingFile::Mode::Read) || !in.Read(1, header)) return in.Failure();
    in.Close();
    for (int i = 1; i <= 4; ++i) HeaderFields(header).Clamp(i) = clamps[static_cast<std::size_t>(i - 1)];
    AtomicFile replacement;
    if (!replacement.Open(path) || !replacement.CopyFrom(path)) return replacement.Failure();
    DrawingFile out;
    if (!out.Open(replacement) || !out.Write(1, header) || !out.Close()) return out.Failure();
    if (!replacement.Commit()) return replacement.Failure();
    return Status::Success();
}

// The job of "Program.pth" (program name, folder, machine) becomes the run's.
Status SelectRunJob(Suite& suite, RepositionRun& run) {
    const std::string file = run.Files.ProgramPaths();
    const auto paths = ReadProgramPaths(file);
    if (!paths) return StartupJobFileFailure(paths.Outcome);
    run.ProgramName = paths.Value.ProgramName;
    // The drawing goes back beside the job's own, into a folder that must still be there.
    const std::string folder = ParentPath(paths.Value.JobStem);
    if (folder.empty() || !DirectoryExists(folder)) return Status::Failure(folder, "Job Directory Not Found");
    run.JobFolder = WithTrailingSlash(ResolveExisting(folder));
    run.JobStem = paths.Value.JobStem;
    const Result<bool> changed = SelectJobMachine(suite, paths.Value.MachineDescription, paths.Value.JobDirectoryName);
    if (!changed) return changed.Failure();
    return Status::Success();
}

// A source drawing the drawing reader refuses: nothing of the job is touched.
Status StopDamaged(RepositionContext& c, const Status& failure) {
    return StopReposition(c, "Auto-Reposition Not Possible\n" + failure.Text());
}


}  // namespace

// ---- Settings ----

int ClampStepValue(const std::string& value) {
    const double n = NearestWhole(LeadingNumber(ToUpper(TrimBlanks(value))));
    if (!(n >= 1)) return 1;  // also a value that is no number
    if (n > 50) return 50;
    return static_cast<int>(n);
}

Result<RepositionSettings> ReadRepositionSettings(const std::string& path) {
    const std::string found = ResolveExisting(path);
    if (found.empty() || !FileExists(found)) return FileNotFound(path);
    const auto lines = ReadTextLines(found);
    if (!lines) return StartupReadFailure(lines.Failure());
    if (lines->size() < 2) return Status::Failure(found, "File Is Too Short");
    RepositionSettings settings;
    settings.SavedDrawingName = ConfigValue((*lines)[0]);
    settings.ClampStep = ClampStepValue(ConfigValue((*lines)[1]));
    return settings;
}

double ClampShift(double sheetLength) {
    if (sheetLength <= 800) return 0;
    if (sheetLength <= 2000) return (sheetLength - 800) / 2;
    return 600;
}

Status LoadRepositionSetup(Suite& suite, Ui& ui, RepositionRun& run, JobLock& job) {
    suite.Variant = ProgramVariant::Rodexil;
    if (Status st = StartForJob(suite, ui, job); !st) return st;
    run.Files = WorkFiles(suite.ProgramDirectory);
    if (Status st = SelectRunJob(suite, run); !st) return st;
    LoadMaterialAndLibrary(suite, ui, "Default");

    run.Polar = PolarForm::Raw;
    run.Bind.DirectionOption = suite.DirectionOption;
    run.Bind.NibbleIncrement = suite.Material.DefaultNibbleIncrement;
    for (int i = 1; i <= 4; ++i) {
        RunClamp& clamp = run.MachineClamps[static_cast<std::size_t>(i)];
        clamp = RunClamp{};
        if (i <= suite.ClampCount) {
            clamp.MinPosition = suite.ClampPositions[static_cast<std::size_t>(i)].MinPosition;
            clamp.MaxPosition = suite.ClampPositions[static_cast<std::size_t>(i)].MaxPosition;
        }
    }
    run.ClampHalfWidth = static_cast<double>(ClampWidth(suite)) / 2;
    run.ClampsInUse = suite.ClampCount;
    run.ZoneStart = XAxisMinimum(suite);
    run.ZoneEnd = XAxisMaximum(suite);
    run.EndMargin = static_cast<double>(RepositionXMargin(suite)) + 10.0;
    run.TravelOffset = std::fabs(run.ZoneStart);
    run.TravelLength = run.ZoneEnd - run.TravelOffset;

    run.SettingsPath = suite.DataPrefix + std::string(kRepositionSettingsExtension);
    auto settings = ReadRepositionSettings(run.SettingsPath);
    if (!settings) return settings.Failure();
    run.SavedDrawingName = settings->SavedDrawingName;
    run.ClampStep = settings->ClampStep;
    return Status::Success();
}

// ---- Shared steps ----

void DeleteWorkFile(const std::string& path) { RemoveFile(path); }

namespace {

bool SameContext(const BindContext& a, const BindContext& b) {
    return a.DirectionOption == b.DirectionOption && a.Variant == b.Variant &&
           std::memcmp(&a.NibbleIncrement, &b.NibbleIncrement, sizeof a.NibbleIncrement) == 0;
}

// The remembered entities hold for one binding context.
SettledEntities& SettledOf(RepositionRun& run) {
    if (!SameContext(run.SettledIn, run.Bind)) {
        run.Settled.Clear();
        run.SettledIn = run.Bind;
    }
    return run.Settled;
}

}  // namespace

// Every write binds its entity again. Most entities come out of binding as they went in, and an
// entity whose stored form is one of those needs no binding: the result would be the same bytes.
bool BindWorkEntity(RepositionRun& run, DrawingEntity& entity, char* bytes) {
    SettledEntities& settled = SettledOf(run);
    EncodeEntity(entity, bytes);
    if (settled.Holds(bytes)) return true;
    BindEntity(entity, run.Bind);
    std::array<char, DrawingEntity::kSize> bound{};
    EncodeEntity(entity, bound.data());
    const bool unchanged = std::memcmp(bound.data(), bytes, bound.size()) == 0;
    std::memcpy(bytes, bound.data(), bound.size());
    if (unchanged) settled.Add(bytes);
    return unchanged;
}

void BindWorkEntity(RepositionRun& run, DrawingEntity& entity) {
    std::array<char, DrawingEntity::kSize> bytes{};
    BindWorkEntity(run, entity, bytes.data());
}

void NoteSettled(RepositionRun& run, const WorkRecordFile& file, std::int32_t number) {
    if (file.Settled(number)) SettledOf(run).Add(file.LastBytes());
}

void NoteSettled(RepositionRun& run, const char* bytes) { SettledOf(run).Add(bytes); }

Status WriteWorkRecord(RepositionContext& c, RepositionWorkRecord& record, WorkRecordFile& file,
                       std::int32_t& counter) {
    std::array<char, RepositionWorkRecord::kSize> bytes{};
    const bool settled = BindWorkEntity(c.run, record.Entity, bytes.data());
    RepositionWorkRecord::EncodeTail(record, bytes.data());
    if (!file.WriteBytes(counter + 1, bytes.data(), settled)) return file.Failure();
    ++counter;
    return Status::Success();
}

Status WriteOutputRecord(RepositionContext& c, DrawingEntity& entity) {
    RepositionRun& run = c.run;
    BindWorkEntity(run, entity);
    if (!run.Output.Write(run.OutputCount + 1, entity)) return run.Output.Failure();
    ++run.OutputCount;
    c.status.SetBox(1, 1, LongText(run.OutputCount));
    c.status.Repaint();
    return Status::Success();
}

Status StopReposition(RepositionContext& c, const std::string& text, const FinishedFlag& flag) {
    DeleteWorkFile(c.run.Files.RepositionWork(2));
    DeleteWorkFile(c.run.Files.RepositionWork(5));
    Tell(c.ui, text, true);
    if (Status st = WriteFinishedFlag(c.run.Files.FinishedFlag(), flag); !st) return st;
    return Status::Failure("", text).MarkShown();
}

RepositionPasses PendingRepositionPasses() {
    RepositionPasses passes;
    passes.CalculateTwoClampPositions = [](RepositionContext& c) {
        return CalculateTwoClampPositions(c, ClampSearchFor(2));
    };
    passes.CalculateThreeClampPositions = [](RepositionContext& c) {
        return CalculateThreeClampPositions(c, ClampSearchFor(3));
    };
    passes.CalculateFourClampPositions = [](RepositionContext& c) {
        return CalculateFourClampPositions(c, ClampSearchFor(4));
    };
    passes.ZonePass = [](RepositionContext& c) { return RunZonePass(c, BuiltZoneSplitters()); };
    return passes;
}

// ---- The run ----

Status RunReposition(RepositionContext& c, const RepositionPasses& passes) {
    Suite& suite = c.suite;
    RepositionRun& run = c.run;
    RepositionStatus& status = c.status;
    const WorkFiles& files = run.Files;
    run.RepositionsPresent = false;

    // The source without its reposition records.
    run.RepoSrcPath = files.RepositionSource();
    DeleteWorkFile(run.RepoSrcPath);
    const std::string splitPath = files.SplitDrawing();
    if (!FileExists(splitPath)) return FileNotFound(splitPath);
    DrawingFile split;
    DrawingHeader header;
    if (!split.Open(splitPath, DrawingFile::Mode::Read) || !split.ReadHeader(header)) return StopDamaged(c, split.Failure());

    if (suite.QuartzRhodesModel == kQuartzRhodesMk1) {
        const double shift = ClampShift(HeaderFields(header).SheetX());
        for (int i = 1; i <= suite.ClampCount; ++i) {
            RunClamp& clamp = run.MachineClamps[static_cast<std::size_t>(i)];
            clamp.MinPosition = static_cast<float>(clamp.MinPosition + shift);
            clamp.MaxPosition = static_cast<float>(clamp.MaxPosition + shift);
        }
    }

    {
        DrawingFile source;
        if (!source.Open(run.RepoSrcPath, DrawingFile::Mode::Create) || !source.Write(1, header)) return source.Failure();
        std::int32_t written = 1;
        DrawingEntity entity;
        for (std::int32_t n = 2; n <= split.LastRecord(); ++n) {
            if (!split.Read(n, entity)) return StopDamaged(c, split.Failure());
            if (entity.EntityCode == kCodeReposition) {
                run.RepositionsPresent = true;
                continue;
            }
            if (!source.Write(++written, entity)) return source.Failure();
        }
        header.RecordCount = written;
        if (!source.Write(1, header) || !source.Close()) return source.Failure();
        split.Close();
    }

    status.SetName(run.ProgramName);
    status.SetPhase("Analysing Sheet");
    ShowOnlyStatusFrame(status, 0);
    status.SetBackgroundVisible(true);
    status.SetWindowVisible(true);
    status.Repaint();

    if (Status st = AnalyseSheet(c); !st) return st;

    const RepositionPass& calculate = run.ClampsInUse == 3   ? passes.CalculateThreeClampPositions
                                      : run.ClampsInUse == 4 ? passes.CalculateFourClampPositions
                                                             : passes.CalculateTwoClampPositions;
    if (Status st = calculate(c); !st) return st;

    // The output drawing starts with the source's header and the clamps found.
    DrawingHeader outputHeader;
    ClearEntity(outputHeader);
    {
        DrawingFile source;
        if (!source.Open(run.RepoSrcPath, DrawingFile::Mode::Read) || !source.Read(1, outputHeader))
            return source.Failure();
    }
    for (int i = 1; i <= 4; ++i)
        HeaderFields(outputHeader).Clamp(i) = run.MachineClamps[static_cast<std::size_t>(i)].Position;

    if (!run.ZoneInput.Create(files.RepositionWork(4))) return run.ZoneInput.Failure();
    DeleteWorkFile(files.RepositionOutput());
    if (!run.Output.Open(files.RepositionOutput(), DrawingFile::Mode::Create)) return run.Output.Failure();
    run.OutputCount = 0;
    if (Status st = WriteOutputRecord(c, outputHeader); !st) return st;

    status.SetPhase("Proccessing Entities");
    ShowOnlyStatusFrame(status, 1);
    status.Repaint();

    if (Status st = passes.ZonePass(c); !st) return st;

    {
        DrawingHeader written;
        if (!run.Output.Read(1, written)) return run.Output.Failure();
        written.RecordCount = run.OutputCount;
        if (!run.Output.Write(1, written) || !run.Output.Close()) return run.Output.Failure();
    }
    run.ZoneInput.Close();
    run.Deferred.Close();
    run.ClampHits.Close();
    status.SetWindowVisible(false);

    for (int n = 2; n <= 5; ++n) DeleteWorkFile(files.RepositionWork(n));

    // The hand-back: each drawing is replaced whole or not at all.
    if (Status st = CopyFileBytes(files.RepositionOutput(), splitPath); !st) return st;
    if (run.RepositionsPresent) {
        if (Status st = CopyFileBytes(splitPath, files.MainDrawing()); !st) return st;
    } else {
        DrawingFile result;
        DrawingHeader resultHeader;
        if (!result.Open(splitPath, DrawingFile::Mode::Read) || !result.Read(1, resultHeader)) return result.Failure();
        result.Close();
        std::array<float, 4> clamps{};
        for (int i = 1; i <= 4; ++i) {
            float& value = clamps[static_cast<std::size_t>(i - 1)];
            value = HeaderFields(resultHeader).Clamp(i);
            if (i > suite.ClampCount) value = 0;
            else if (i > run.ClampsInUse) value = run.MachineClamps[static_cast<std::size_t>(i)].MaxPosition;
        }
        if (Status st = SetHeaderClamps(splitPath, clamps); !st) return st;
        if (Status st = SetHeaderClamps(files.MainDrawing(), clamps); !st) return st;
    }

    const std::string savedName = SafeSavedName(run.SavedDrawingName);
    if (savedName != run.SavedDrawingName) {
        Tell(c.ui, "Invalid Drawing Name !\n" + run.SavedDrawingName + "\nIn " + run.SettingsPath + "\nSaved As " +
                       savedName + ".drw",
             true);
    }
    // A file of that name may be the user's drawing or another job's: it is replaced only when
    // the user says so, unless it is the copy a run saved there and nobody has changed since.
    // Not saved, the copy is only missing; the program is made all the same.
    const std::string saved = run.JobFolder + savedName + ".drw";
    const std::string record = files.In(kSavedCopiesName);
    const bool taken = PathExists(saved);
    if (!taken || IsOwnSavedCopy(record, saved) ||
        AskYesNo(c.ui, SavedDrawingExistsQuestion(savedName + ".drw", run.JobFolder))) {
        // A step of the job folder as every other: under its lock, waited for while another
        // program makes a step there (the holder named), once what a cut-off step left is settled.
        const PartStepEnd end =
            MakePartStep(c.ui, "Save Repositioned Drawing " + savedName, {run.JobFolder}, [&]() -> Result<PartStep> {
                // Only beside the drawing the road read: a part moved, renamed or deleted
                // meanwhile gets no copy in its old folder.
                if (Status stands = JobDrawingStands(run.JobStem, files.JobDrawingRead()); !stands) return stands;
                auto bytes = ReadFileBytes(files.MainDrawing());
                if (!bytes) return bytes.Failure();
                PartStep step;
                step.Files.push_back({saved, std::move(*bytes)});
                return step;
            });
        if (JobDrawingLost(end.Failure)) {
            DeleteWorkFile(files.RepositionOutput());
            DeleteWorkFile(run.RepoSrcPath);
            return StopReposition(c, end.Failure.Cause);
        }
        if (!end.Told && !end) return end.Failure;
        // Not remembered (a full disk), the copy is only asked about next time. A wait the user
        // cancelled leaves it unsaved.
        if (end) (void)RememberSavedCopy(record, saved);
    }

    DeleteWorkFile(files.RepositionOutput());
    DeleteWorkFile(run.RepoSrcPath);
    FinishedFlag done;
    done.Success = FinishedFlag::kSuccess;
    return WriteFinishedFlag(files.FinishedFlag(), done);
}

int RodexilMain(Suite& suite, Ui& ui, RepositionStatus& status, const RepositionPasses& passes) {
    RepositionRun run;
    JobLock job;
    if (Status st = LoadRepositionSetup(suite, ui, run, job); !st) return st.AlreadyShown ? 1 : ReportStartupFailure(ui, st);
    RepositionContext context{suite, ui, status, run};
    const Status st = RunReposition(context, passes);
    if (st) return 0;
    if (!st.AlreadyShown) ReportStartupFailure(ui, st);
    return 1;
}

}  // namespace tarnivex
