/*
 * Copies programs between the job directory and the floppy in drive A, deletes them there and
 * formats the floppy, asking and reporting through the Ui. Each operation builds the RainerFloppy
 * it works on after its opening question, so it uses the folder found at that moment. Programs lie
 * in numbered slot files and their names in the index, so export and delete change the file first
 * and the index record after it; import leaves the index alone. In these three a failed program is
 * reported and skipped, and a count of the finished ones ends the run.
 */
#include "frontend/rainer_exchange.h"

#include <cerrno>

#include "common/file_lists.h"
#include "common/suite.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

constexpr RainerActionRow kRainerActions[] = {
    //  action        caption            list heading       directory         from job
    {kRainerExport, "Rainer - Export", "Export Programs", "From Directory", true},
    {kRainerImport, "Rainer - Import", "Import Programs", "Into Directory", false},
    {kRainerDelete, "Rainer - Delete", "Delete Programs", nullptr,          false},
};

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

std::string Count(std::size_t n) { return IntegerText(static_cast<std::int16_t>(n)); }

void ReportFailure(Ui& ui, const std::string& what, const Status& status) {
    Tell(ui, what + "\n\n" + status.FullCause(), true);
}

// Reads errno, so it has to be called right after the removal that failed, before another library
// call can change the value and with it the cause shown.
Status DeleteFailure(const std::string& path) { return Status::SystemFailure(path, "cannot be deleted", errno); }

// Yes and No with the given default.
bool Ask(Ui& ui, const std::string& text, MessageAnswer defaultButton) {
    Message m;
    m.text = text;
    m.buttons = MessageButtons::YesNo;
    m.defaultButton = defaultButton;
    return ui.ShowMessage(m) == MessageAnswer::Yes;
}

// The question's Yes is kept only when drive A is ready, now or after the message.
bool DriveStillReady(const Suite& suite, Ui& ui) {
    if (DriveReady(suite, "A:")) return true;
    Tell(ui, "Floppy Disc Not Ready !", true);
    return DriveReady(suite, "A:");
}

// The question of import and delete: one name, a count, or "No Programs Selected".
bool AskFloppyQuestion(Ui& ui, const std::vector<RainerEntry>& selected, const std::string& verb) {
    if (selected.empty()) {
        Tell(ui, "No Programs Selected", true);
        return false;
    }
    if (selected.size() == 1)
        return Ask(ui, verb + " Program " + Quoted(selected.back().Name) + " From Floppy Disk ?", MessageAnswer::Yes);
    return Ask(ui, verb + " " + Count(selected.size()) + " Programs From Floppy Disk ?", MessageAnswer::Yes);
}

// Shows the hourglass for the length of a scope, so that every way out of the block hides it
// again. An empty function is passed over. Only a reference is held, so the Hourglass given must
// outlive the object.
class HourglassOn {
public:
    explicit HourglassOn(const Hourglass& hourglass) : hourglass_(hourglass) {
        if (hourglass_) hourglass_(true);
    }
    ~HourglassOn() {
        if (hourglass_) hourglass_(false);
    }
    HourglassOn(const HourglassOn&) = delete;
    HourglassOn& operator=(const HourglassOn&) = delete;

private:
    const Hourglass& hourglass_;
};

}  // namespace

const RainerActionRow* RainerActionOf(int action) {
    for (const RainerActionRow& row : kRainerActions)
        if (row.Action == action) return &row;
    return nullptr;
}

bool RainerFloppyReady(const Suite& suite, Ui& ui) {
    if (DriveReady(suite, "A:")) return true;
    Tell(ui, "Floppy Disk Not Ready !\n\nInsert Floppy Disk Now !", true);
    if (DriveReady(suite, "A:")) return true;
    ui.Beep();
    return false;
}

void FormatRainerFloppy(const Suite& suite, Ui& ui) {
    const auto programFiles = [](const RainerFloppy& floppy) {
        std::vector<std::string> paths;
        if (!floppy.Ready()) return paths;
        for (const DirEntry& e : ListDirectory(floppy.Folder()))
            if (!e.isDirectory && MatchesPattern(e.name, "*.PRG")) paths.push_back(JoinPath(floppy.Folder(), e.name));
        return paths;
    };
    // The floppy is looked at twice: this temporary one decides whether to ask, and the one below
    // does the work, as the disc may be changed or taken out while the question stands.
    if (!programFiles(RainerFloppy(suite)).empty() &&
        !AskYesNo(ui, "Formating Will Delete All Programs On Floppy Disk !\n\nDo You Want to Continue ?"))
        return;
    const RainerFloppy floppy(suite);
    if (!floppy.Ready()) return;
    // The index is replaced whole below, so a failure on the way never leaves the floppy
    // without one.
    const std::string index = floppy.IndexPath();
    for (const std::string& path : programFiles(floppy)) {
        if (path == index) continue;
        // Ending here leaves the old index with some program files already gone. FillRainerList
        // offers a slot only when its file exists, so those slots drop out of the list.
        if (!RemoveFile(path)) {
            const Status failed = DeleteFailure(path);
            ReportFailure(ui, "Unable To Delete " + Quoted(path) + " !", failed);
            return;
        }
    }
    if (Status written = floppy.WriteIndex(RainerIndex(NewRainerIndex(), suite.RainerMode)); !written)
        ReportFailure(ui, "Unable To Write " + Quoted(index) + " !", written);
}

std::string RainerCountReport(int count, const std::string& done) {
    if (count <= 0) return "No Programs Have Been " + done;
    if (count == 1) return "1 Program Has Been " + done;
    return IntegerText(static_cast<std::int16_t>(count)) + " Programs Have Been " + done;
}

// ---- Export ------------------------------------------------------------------------------

bool RainerExport(Suite& suite, Ui& ui, const std::vector<std::string>& names, const Hourglass& hourglass) {
    if (names.empty()) {
        Tell(ui, "No Programs Selected !", true);
        return false;
    }
    const std::string question = names.size() == 1 ? "Export " + Quoted(TrimBlanks(names.front())) + " ?"
                                                    : "Export " + Count(names.size()) + " Programs ?";
    // The drive is looked at only after a Yes. A No, or a drive that stays unready, still returns
    // true, which closes the dialog without a count being told.
    if (!AskYesNo(ui, question) || !DriveStillReady(suite, ui)) return true;

    int count = 0;
    {
        HourglassOn busy(hourglass);
        const RainerFloppy floppy(suite);
        Status made = Status::Success();
        if (!floppy.IndexExists()) made = floppy.WriteIndex(RainerIndex(NewRainerIndex(), suite.RainerMode));
        // A failed creation is carried on as the Result's failure, so one test below covers both
        // writing and reading, and `made` tells which of the two the message names.
        Result<RainerIndex> index = made ? floppy.ReadIndex(suite.RainerMode) : Result<RainerIndex>(made);
        if (!index) {
            ReportFailure(ui, (made ? "Unable To Read " : "Unable To Write ") + Quoted(floppy.IndexPath()) + " !",
                          index.Failure());
        } else {
            for (const std::string& entry : names) {
                const std::string name = TrimBlanks(entry);
                const std::string source = JoinPath(suite.JobDirectory, name + ".prg");
                int slot = index->FindName(name);
                if (slot > 0) {
                    // The question comes only when the slot's file is there: a used entry whose
                    // file is missing is filled again without asking. A No skips this one program
                    // and the loop goes on.
                    if (FileExists(floppy.ProgramPath(slot)) &&
                        !AskYesNo(ui, "Program " + Quoted(name) + "\n\nAlready Exists!  Overwrite it ?", "Tarnicom"))
                        continue;
                } else {
                    slot = index->FirstFree();
                    if (slot == 0) {
                        Tell(ui, "Floppy Disk Index Is Full !", true);
                        // Goes on rather than ending, since a later name may already own a slot
                        // and need no free one.
                        continue;
                    }
                }
                // The slot's old program is replaced whole, never first deleted.
                const std::string target = floppy.ProgramPath(slot);
                // The file goes over before the index changes, so a failed copy leaves the index
                // as it was. An empty job directory is reported as such, and no copy is tried.
                if (Status copied = suite.JobDirectory.empty()
                                        ? Status::Failure(source, "no job directory")
                                        : CopyFileBytes(source, target);
                    !copied) {
                    ReportFailure(ui, "Unable To Copy " + Quoted(source) + " To " + Quoted(target) + " !", copied);
                    continue;
                }
                // Works on a copy: if the write fails, *index keeps its earlier content. With slot
                // 5 the first free one, a failed write leaves it free for the next new name.
                RainerIndex updated = *index;
                updated.SetSlot(slot, LiveRainerRecord(name, suite.RainerMode));
                if (Status written = floppy.WriteIndex(updated); !written) {
                    ReportFailure(ui, "Unable To Write " + Quoted(floppy.IndexPath()) + " !", written);
                    continue;
                }
                *index = std::move(updated);
                ++count;
            }
        }
    }
    // Told after the block has ended, so the hourglass is off before this box shows.
    Tell(ui, RainerCountReport(count, "Exported"));
    return true;
}

// ---- Import ------------------------------------------------------------------------------

Result<int> ImportRainerProgram(Ui& ui, const std::string& floppyFile, const std::string& directory,
                                const std::string& name) {
    const std::string target = JoinPath(directory, name + ".prg");
    if (directory.empty()) return Status::Failure(target, "no job directory");
    if (FileExists(target) && !AskYesNo(ui, Quoted(name) + " Already Exists !\n\nOverwrite It ?")) return 0;

    AtomicFile copy;
    if (!copy.Open(target) || !copy.CopyFrom(floppyFile)) return copy.Failure();
    // The companions go before Commit, so the new program is not put beside files of the old one.
    // A companion that cannot be removed returns before Commit and the old program stays, though
    // companions earlier in the list are gone by then.
    for (const char* ext : {".inf", ".rpt", ".stp"}) {
        const std::string companion = JoinPath(directory, name + ext);
        if (!RemoveFile(companion)) return DeleteFailure(companion);
    }
    if (!copy.Commit()) return copy.Failure();
    return 1;
}

bool RainerImport(Suite& suite, Ui& ui, const std::vector<RainerEntry>& selected, const Hourglass& hourglass) {
    if (!AskFloppyQuestion(ui, selected, "Import") || !DriveStillReady(suite, ui)) return true;
    int count = 0;
    {
        HourglassOn busy(hourglass);
        const RainerFloppy floppy(suite);
        for (const RainerEntry& entry : selected) {
            const std::string name = TrimBlanks(entry.Name.substr(0, 32));
            // The name comes from another system's index: it must stay one file in the job folder.
            if (!IsPlainName(name)) {
                Tell(ui, "Invalid Program Name " + Quoted(name) + " In Slot " + Count(static_cast<std::size_t>(entry.Slot)) + " !",
                     true);
                continue;
            }
            const std::string floppyFile = floppy.ProgramPath(entry.Slot);
            const Result<int> imported = floppy.Ready()
                                             ? ImportRainerProgram(ui, floppyFile, suite.JobDirectory, name)
                                             : Result<int>(Status::Failure("A:", "Disc Not Ready"));
            if (!imported) {
                ReportFailure(ui, "Unable To Import " + Quoted(floppyFile) + " As " + Quoted(name) + " !",
                              imported.Failure());
                continue;
            }
            // Adds 1 for a copied program and 0 for a declined one. With three selected, one
            // declined and one failed, the report counts 1.
            count += *imported;
        }
    }
    Tell(ui, RainerCountReport(count, "Imported"));
    return true;
}

// ---- Delete ------------------------------------------------------------------------------

bool RainerDelete(Suite& suite, Ui& ui, const std::vector<RainerEntry>& selected, const Hourglass& hourglass) {
    // Unlike import, no second look at the drive follows the Yes: an unready drive is reported for
    // each program in the loop.
    if (!AskFloppyQuestion(ui, selected, "Delete")) return true;
    int count = 0;
    {
        HourglassOn busy(hourglass);
        const RainerFloppy floppy(suite);
        for (const RainerEntry& entry : selected) {
            const std::string file = floppy.ProgramPath(entry.Slot);
            // The file goes first and the entry after it. Should the index write fail, the entry
            // stays but FillRainerList passes over it, as its file is gone; the other order could
            // leave a program file without a name.
            if (!floppy.Ready() || !RemoveFile(file)) {
                const Status failed = floppy.Ready() ? DeleteFailure(file) : Status::Failure("A:", "Disc Not Ready");
                ReportFailure(ui, "Unable To Delete " + Quoted(file) + " !", failed);
                continue;
            }
            // Without an index there is no entry to free.
            if (floppy.IndexExists()) {
                // Read afresh for each program, so each write starts from what the floppy holds
                // after the one before.
                Result<RainerIndex> index = floppy.ReadIndex(suite.RainerMode);
                Status freed = index ? Status::Success() : index.Failure();
                // SetSlot gives false for a slot beyond the records the index holds; then nothing
                // is written, `freed` stays a success and the program counts as deleted.
                if (index && index->SetSlot(entry.Slot, FreeRainerRecord())) freed = floppy.WriteIndex(*index);
                if (!freed) {
                    ReportFailure(ui, "Unable To Write " + Quoted(floppy.IndexPath()) + " !", freed);
                    continue;
                }
            }
            ++count;
        }
    }
    Tell(ui, RainerCountReport(count, "Deleted"));
    return true;
}

}  // namespace tarnivex
