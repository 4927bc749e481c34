#include "program/generator/generator.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "common/file_lists.h"
#include "common/last_file.h"
#include "common/machine_list.h"
#include "common/numbers.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "drawing/drawing_file.h"
#include "material/material_load.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "platform/visible_text.h"
#include "program/generator/bend_unfold.h"
#include "program/job/job_copy.h"
#include "program/job/job_files.h"
#include "program/job/job_lock.h"
#include "program/job/work_files.h"
#include "tooling/turret_index.h"

namespace tarnivex {

namespace {

// Deletes every file of the folder that matches the pattern.
Status DeleteMatching(const std::string& directory, std::string_view pattern) {
    for (const auto& entry : ListDirectory(directory)) {
        if (entry.isDirectory || !MatchesPattern(entry.name, std::string(pattern))) continue;
        const std::string path = directory + entry.name;
        if (!RemoveFile(path)) return Status::Failure(path, "Cannot Delete File").Because(errno);
    }
    return Status::Success();
}

}  // namespace

Status InitProgramGenerator(Suite& suite, Generator& generator, Ui& ui) {
    if (Status started = StartSuite(suite, ui); !started) return started;
    LoadMaterialAndLibrary(suite, ui, "Default");
    // Cleared on a machine that does not profile.
    generator.DefaultCuttingTool = MakeDefaultCuttingTool(suite);
    ClearToolList(generator.Tools);
    // Every station free again before the turret dialog allocates them.
    for (int type = 1; type <= kToolListPunchingTools; ++type) {
        auto& t = suite.Stations.StationTypes[static_cast<std::size_t>(type)];
        t.FreeStations = t.StationCount;
    }
    ReadColours(suite, generator);
    return Status::Success();
}

Status DeleteWorkFiles(const Suite& suite) {
    for (const auto pattern : kJobWorkFilePatterns) {
        if (Status deleted = DeleteMatching(suite.ProgramDirectory, pattern); !deleted) return deleted;
    }
    return Status::Success();
}

Status SelectDefaultTurret(const Suite& suite, Generator& generator, const std::string& material) {
    generator.PresetTurretName.clear();
    generator.PresetTurretNumber = -1;
    generator.PresetTurretFault = Status::Success();
    const std::string defaultsPath = suite.DataPrefix + "drp";
    const auto lines = ReadTextLines(defaultsPath);
    if (!lines) return Status::NotRead(defaultsPath, "Drawing Defaults File", lines.Failure());
    if (lines->size() < 9) return Status::Failure(defaultsPath, "Drawing Defaults File Too Short").AtLine(9);
    const std::string defaultMaterial = ConfigValue((*lines)[7]);
    const std::string defaultTurret = ConfigValue((*lines)[8]);
    // The preset is dropped in every case below; the turret dialog then says why.
    const auto fault = [&](Status why) {
        generator.PresetTurretFault = std::move(why);
        return Status::Success();
    };
    const std::string found = ResolveExisting(defaultsPath);

    if (material.empty() && HoldsControlCharacter((*lines)[7]))
        return fault(Status::Failure(found, "Not A Drawing Defaults Line: It Holds A Control Character").AtLine(8));
    const std::string wanted = material.empty() ? defaultMaterial : material;
    if (!MaterialExists(suite, wanted)) return Status::Success();
    // A machine that does not punch counts no standard turrets.
    if (!suite.Punching) return Status::Success();
    if (defaultTurret == "NO" || defaultTurret == "OFF" || defaultTurret == "NONE") return Status::Success();
    if (HoldsControlCharacter((*lines)[8]))
        return fault(Status::Failure(found, "Not A Drawing Defaults Line: It Holds A Control Character").AtLine(9));
    if (defaultTurret.size() > 32)
        return fault(Status::Failure(found, "The Default Turret Name Is Longer Than 32 Characters").AtLine(9));

    // The count kept at the material's load takes a damaged index for one without turrets, so
    // the index is read whenever it is there; an index that is not there holds none.
    const std::string indexPath = suite.Material.TurretBase + "lkp";
    if (!PathExists(indexPath)) return Status::Success();
    auto index = ReadTurretIndex(indexPath, IndexLastLine::NotCompared, IndexDamage::Refused);
    if (!index) return fault(index.Failure());
    if (suite.Material.TurretCount <= 0) return Status::Success();
    for (const auto& entry : *index) {
        if (EqualsIgnoreCase(entry.Name, defaultTurret)) {
            generator.PresetTurretName = entry.Name;
            generator.PresetTurretNumber = entry.Number;
            break;
        }
    }
    if (generator.PresetTurretNumber > 0) {
        // A turret file that is gone only clears the preset; one that is there must be read.
        const std::string turretPath = TurretFilePath(suite.Material.TurretBase, generator.PresetTurretNumber);
        Status unreadable = Status::Success();
        if (PathExists(turretPath)) {
            if (auto stations = ReadTurretFile(turretPath); !stations) unreadable = stations.Failure();
        }
        if (!PathExists(turretPath) || !unreadable) {
            generator.PresetTurretName.clear();
            generator.PresetTurretNumber = -1;
            if (!unreadable) return fault(unreadable);
        }
    }
    return Status::Success();
}

void ReadColours(const Suite& suite, Generator& generator) {
    generator.PreviewColour = 0xFFFFFF;
    const auto items = ReadListFields(suite.ProgramDirectory + "Tarnivex.col");
    // A colour file without a colour keeps the preview white too.
    if (!items || items->size() < 2) return;
    const auto value = ToLong32(LeadingNumber((*items)[1]));
    if (value) generator.PreviewColour = static_cast<std::uint32_t>(*value) & 0xFFFFFFu;
}

Status PrepareJob(Suite& suite, Generator& generator, Ui& ui) {
    const WorkFiles work(suite.ProgramDirectory);
    // The job's files are read under the job folder's lock, held until they are copied: no step
    // of another program comes between them. The job dialog settled the job's note; one that
    // stands again is settled, and told, before anything of the job folder is read (so with the
    // lock let go), and the folder is taken again until it holds nothing more to settle. One
    // that cannot be settled stops this job only; so does a wait the user cancelled.
    FolderLock held;
    for (;;) {
        if (SettleRoadsJob(generator, ui, generator.JobStem) == JobNoteSettled::Stopped) {
            generator.Cancel = generator.Aborted = true;
            return Status::Success();
        }
        switch (held.Take({ParentPath(generator.JobStem)}, "Tarniprg: Job " + generator.ProgramName, ui)) {
            case FolderLock::Outcome::Taken: break;
            case FolderLock::Outcome::GaveUp:
                generator.Cancel = generator.Aborted = true;
                return Status::Success();
            default: return held.Failure();
        }
        JobSettlement again;
        const Status settled = SettleJobCopy(generator.JobStem, &again);
        const std::string completed = CutOffRoadText(again);
        if (settled && completed.empty()) break;
        held.Release();
        if (!completed.empty()) {
            Tell(ui, completed);
            generator.PutCutOffInPlace = true;
        }
    }
    ProgramPaths paths{generator.JobStem, generator.ProgramName, suite.JobDirectoryName,
                       TrimSpace(suite.MachineDescription)};
    if (Status written = WriteProgramPaths(work.ProgramPaths(), paths); !written) return written;

    if (Status s = DeleteMatching(suite.ProgramDirectory, kMainPattern); !s) return s;
    if (Status s = DeleteMatching(suite.ProgramDirectory, kSplitPattern); !s) return s;

    const std::string drawingPath = generator.JobStem + ".drw";
    if (!FileExists(drawingPath)) return Status::Failure(drawingPath, "Drawing Not Found");
    {
        // A drawing cut short (in the middle of a record, or before the records its header
        // counts) is damaged, whether it has bends or not: no program is made from it.
        DrawingFile check;
        DrawingHeader header;
        if (!check.Open(drawingPath, DrawingFile::Mode::Read) || !check.ReadHeader(header)) {
            // The system's own refusal (no right to read it) is no damage.
            if (!check.Failure().SystemCause.empty()) return check.Failure();
            held.Release();
            Tell(ui, "Drawing \"" + generator.ProgramName + "\" Is Damaged." + "\n\n" + check.Failure().Text() + "\n\n" +
                         "No program is made from it.",
                 true);
            generator.Cancel = generator.Aborted = true;
            return Status::Success();
        }
    }
    if (Status copied = CopyFileBytes(drawingPath, work.MainDrawing()); !copied) return copied;
    // The drawing as read: what the road writes beside it later goes there only while the job
    // folder still holds this drawing (a Move, Rename or Delete meanwhile is never written over).
    if (Status kept = CopyFileBytes(work.MainDrawing(), work.JobDrawingRead(), Durability::WorkFile); !kept) return kept;

    // Side files travel with lower-case extensions of at most three characters. They are the
    // drawing's name and "." taken literally: a "?" or "*" in it matches no other drawing's.
    const std::string jobDirectory = ParentPath(generator.JobStem) + "/";
    const std::string sidePrefix = BaseName(generator.JobStem) + ".";
    for (const auto& entry : ListDirectory(jobDirectory)) {
        if (entry.isDirectory || !StartsWithName(entry.name, sidePrefix)) continue;
        const std::string extension = ToLowerAscii(FileExtension(entry.name));
        if (extension.empty()) continue;
        if (std::find(kSideFilesNotCopied.begin(), kSideFilesNotCopied.end(), extension) != kSideFilesNotCopied.end()) continue;
        const std::string source = jobDirectory + entry.name;
        if (Status s = CopyFileBytes(source, work.Main(extension)); !s) return s;
        if (Status s = CopyFileBytes(source, work.Split(extension)); !s) return s;
    }
    held.Release();

    // A bent drawing is unfolded in place, its bend lines left out.
    const std::string mainStem = work.In(kMainStem);
    const BendPassResult bends = ProcessBends(BendContextOf(suite), mainStem, mainStem, true);
    if (bends.Refused) {
        Tell(ui, "Drawing \"" + generator.ProgramName + "\" Cannot Be Unfolded." + "\n\n" + bends.Outcome.Text() +
                     "\n\n" + "No program is made from it.", true);
        generator.Cancel = generator.Aborted = true;
        return Status::Success();
    }
    if (!bends.Outcome) return bends.Outcome;

    if (Status copied = CopyFileBytes(work.MainDrawing(), work.SplitDrawing()); !copied) return copied;
    DrawingFile split;
    DrawingHeader header;
    if (!split.Open(work.SplitDrawing(), DrawingFile::Mode::Read) || !split.ReadHeader(header)) return split.Failure();
    (void)split.Close();
    generator.MaterialName = TrimBlanks(header.Text);
    // A material the database lacks would be made with Default's settings and tools: the user
    // says whether that is meant, and no one there (the default answer) means it is not.
    if (!generator.MaterialName.empty() && !EqualsIgnoreCase(generator.MaterialName, "Default") &&
        !MaterialExists(suite, generator.MaterialName)) {
        const std::string why = IsPlainName(generator.MaterialName) ? "It Is Not In The Material Database."
                                                                    : "That Is Not A Valid Material Name.";
        if (!AskYesNo(ui, "Drawing \"" + generator.ProgramName + "\" Names The Material \"" +
                              VisibleText(generator.MaterialName) + "\"\n\n" + why +
                              "\n\nThe Program Would Be Made For The Material \"Default\", With Its Punching Settings "
                              "And Tools.\n\nGo On With \"Default\" ?")) {
            generator.Cancel = generator.Aborted = true;
            return Status::Success();
        }
        // A name that is no plain name never reaches a path, not even the material program's.
        if (!IsPlainName(generator.MaterialName)) generator.MaterialName = "Default";
        // The job is Default's, its preset turret too.
        LoadMaterialAndLibrary(suite, ui, "Default");
        return SelectDefaultTurret(suite, generator, "Default");
    }
    LoadMaterialAndLibrary(suite, ui, generator.MaterialName);
    return SelectDefaultTurret(suite, generator, generator.MaterialName);
}

bool SaveWaitCancelled(const Status& failure) { return WaitGivenUp(failure); }

JobNoteSettled SettleRoadsJob(Generator& generator, Ui& ui, const std::string& jobStem) {
    // Settled under the job folder's lock, waited for while another program makes a step there
    // or on the job's files (naming it); let go before anything is told. A wait the user
    // cancelled, or a folder whose lock cannot be made (read-only, full), stops the job: whatever
    // the user does next, this road made nothing.
    JobSettlement found;
    const Status settled = SettleJobCopyWaiting(jobStem, "Tarniprg: Job " + BaseName(jobStem), ui, &found);
    // Nothing settled (found untouched): the wait was given up or the lock could not be made.
    if (!settled && (WaitGivenUp(settled) || found.JobStem.empty())) {
        if (!settled.AlreadyShown) Tell(ui, settled.Text(), true);
        generator.Aborted = true;
        return JobNoteSettled::Stopped;
    }
    if (const std::string text = CutOffRoadText(found); !text.empty()) {
        Tell(ui, text);
        generator.PutCutOffInPlace = true;
    }
    if (settled) return JobNoteSettled::GoOn;
    const bool abortedBefore = generator.Aborted;
    generator.Aborted = true;
    if (found.Stands.What == NoteSettlement::Outcome::UnderWay) {
        Tell(ui, settled.Cause, true);
        return JobNoteSettled::Stopped;
    }
    // The remedy acts on the note as it was read: first offered, the old program and report
    // back; else what the message names removed. A note that changes meanwhile is left alone
    // and told.
    const RemedyOutcome remedy = OfferRemedy(ui, settled.Cause, found.Stands, kJobCopyRemedyQuestion);
    if (remedy.Chosen == RemedyChoice::Leave) return JobNoteSettled::Stopped;
    if (!remedy.Done) {
        Tell(ui, remedy.Done.Text(), true);
        return JobNoteSettled::Stopped;
    }
    generator.Aborted = abortedBefore;
    return JobNoteSettled::Remedied;
}

Status RunJobLoop(Suite& suite, Generator& generator, Ui& ui, GeneratorDialogs& dialogs, const CreationRun& run) {
    // The work files have fixed names: another job road in this program folder would post this
    // job's drawing or delete its files. Taken before the first clean-up, held to the last.
    JobLock lock;
    const auto entry = lock.Enter(suite.ProgramDirectory, TrimSpace(suite.MachineDescription), ui);
    if (!entry) return Status::Failure(entry.Failure().File, "Cannot Lock File").Because(entry.Failure());
    if (*entry == JobEntry::Stopped) {
        // Told that a job runs, the user chose not to wait: no program was made.
        generator.Aborted = true;
        return Status::Success();
    }
    // What steps cut off left in the job folder is settled before the job dialog lists it; a note
    // that stands is told to the road of its own job.
    if (!suite.JobDirectory.empty()) {
        if (const std::string text = CutOffRoadText(SettleJobFolder(suite.JobDirectory)); !text.empty()) {
            Tell(ui, text);
            generator.PutCutOffInPlace = true;
        }
    }
    for (;;) {
        generator.Back = false;
        if (Status s = DeleteWorkFiles(suite); !s) return s;
        dialogs.ShowJobDialog(suite, generator, ui);
        if (generator.ProgramName.empty() || generator.Cancel) {
            // Left at the job dialog: "Lastfile.lst" stays as it was.
            return DeleteWorkFiles(suite);
        }
        if (Status s = PrepareJob(suite, generator, ui); !s) return s;
        if (!generator.Cancel && run) {
            if (Status s = run(suite, generator, ui); !s) return s;
        }
        if (!generator.Back || generator.Cancel) break;
    }
    SaveLastFile(suite, suite.JobDirectoryName, generator.ProgramName);
    return DeleteWorkFiles(suite);
}

int GeneratorMain(Suite& suite, Generator& generator, Ui& ui, GeneratorDialogs& dialogs, const CreationRun& run) {
    Status status = InitProgramGenerator(suite, generator, ui);
    if (status) status = RunJobLoop(suite, generator, ui, dialogs, run);
    // 0 only where the new program and report stand whole beside the drawing. The job folder
    // changed by this road without a program of its own is not as it was.
    constexpr int kStopped = 1, kCutOffInPlace = 2, kLeftByTheUser = 3;
    if (!status) {
        const int failed = status.AlreadyShown ? kStopped : ReportStartupFailure(ui, status);
        return generator.PutCutOffInPlace ? kCutOffInPlace : failed;
    }
    if (generator.Made) return 0;
    if (generator.PutCutOffInPlace) return kCutOffInPlace;
    return generator.Aborted ? kStopped : kLeftByTheUser;
}

Status GeneratorDialogs::ShowTurretDialog(Suite&, Generator&, Ui&) {
    return Status::Failure("Turret Setup", "This Dialog Set Has No Turret Dialog");
}

Status GeneratorDialogs::ShowHeaderDialog(Suite&, Generator&, Ui&) {
    return Status::Failure("Program Header", "This Dialog Set Has No Header Dialog");
}

Status EmptyCreationRun(Suite&, Generator&, Ui&) { return Status::Success(); }

}  // namespace tarnivex
