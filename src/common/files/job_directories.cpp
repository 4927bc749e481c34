/*
 * Creates, renames, deletes and changes job directories, and switches the suite to another
 * machine. A dialog's choice goes through CheckDirectoryChoice, which reads from the mode table
 * whether a list entry or a typed name is needed. RunDirectoryChoice then asks where a question is
 * due, builds paths with JobDirectoryPath and calls the matching folder function. Those functions
 * return a Status and show nothing themselves; RunDirectoryChoice turns a failure into a message.
 * ChangeMachine stands apart from the dialog and runs its steps in a fixed order.
 */
#include "common/files/job_directories.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "common/last_file.h"
#include "common/machine_list.h"
#include "common/nc_text.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "common/files/program_files.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

namespace fs = std::filesystem;

// Stops at one character, so "/" stays the root instead of becoming empty, while "jobs//" becomes
// "jobs".
std::string Unslashed(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

Status Failed(const std::string& path, const std::string& what, const std::error_code& ec) {
    return Status::SystemFailure(path, what, ec.value());
}

}  // namespace

Status CreateJobDirectory(const std::string& path) {
    const std::string dir = Unslashed(path);
    std::error_code ec;
    if (!fs::create_directory(dir, ec)) {
        // create_directory gives false without an error when the directory is already there. The
        // error is filled in here so that the caller gets a failure with a reason.
        if (!ec) ec = std::make_error_code(std::errc::file_exists);
        return Failed(dir, "cannot be created", ec);
    }
    return Status::Success();
}

Status RenameJobDirectory(const std::string& from, const std::string& to) {
    const std::string source = ResolveExisting(Unslashed(from));
    if (source.empty()) return Status::Failure(Unslashed(from), "does not exist");
    const std::string target = Unslashed(to);
    std::error_code ec;
    // rename() would replace an empty folder of the new name: the name must be free.
    if (PathExists(target) && !EqualsIgnoreCase(ResolveExisting(target), source)) {
        // A target that resolves to the source itself is let through, so a change of letter case
        // alone, "Parts" to "PARTS", is not taken for a clash.
        return Failed(target, "cannot be renamed to", std::make_error_code(std::errc::file_exists));
    }
    fs::rename(source, target, ec);
    if (ec) return Failed(source, "cannot be renamed", ec);
    return Status::Success();
}

// Subdirectories do not count: a directory holding nothing but folders gives false, so
// RunDirectoryChoice asks no second question for it.
bool JobDirectoryHoldsFiles(const std::string& path) {
    for (const DirEntry& entry : ListDirectory(path))
        if (!entry.isDirectory) return true;
    return false;
}

// A directory that is already gone counts as deleted. Only the files directly inside are removed,
// never a subdirectory, so one that holds a subdirectory loses its files but fails at the last
// step and stays.
Status DeleteJobDirectory(const std::string& path) {
    const std::string dir = ResolveExisting(Unslashed(path));
    if (dir.empty()) return Status::Success();
    Status firstFailure = Status::Success();
    for (const DirEntry& entry : ListDirectory(dir)) {
        if (entry.isDirectory) continue;
        const std::string file = JoinPath(dir, entry.name);
        std::error_code ec;
        // A false result without an error means the file had already gone, which is no failure.
        // The loop goes on after a real one and keeps the first for the report.
        if (!fs::remove(file, ec) && ec && firstFailure.Ok) firstFailure = Failed(file, "cannot be deleted", ec);
    }
    // One file that could not be deleted keeps the directory, though the others are gone by now.
    if (!firstFailure) return firstFailure;
    std::error_code ec;
    fs::remove(dir, ec);
    if (ec) return Failed(dir, "cannot be removed", ec);
    return Status::Success();
}

std::string FolderFailureMessage(const std::string& action, const std::string& name, const Status& status) {
    return "Unable To " + action + " Directory \"" + name + "\" !\n\n" + status.Text();
}

// A failed load returns before the later steps, so the last file is not cleared and no receive is
// opened for a machine that did not load. Either step may be left empty and is then skipped.
Status ChangeMachine(Suite& suite, std::int16_t machineNumber, const MachineChangeSteps& steps) {
    if (Status loaded = LoadMachine(suite, machineNumber, suite.JobDirectoryName); !loaded) return loaded;
    if (steps.LoadDefaultMaterial) steps.LoadDefaultMaterial();
    ClearLastFile(suite);
    if (steps.OpenBackgroundReceive) steps.OpenBackgroundReceive();
    return Status::Success();
}

namespace {

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

namespace {

// The headings also steer the checks: CheckDirectoryChoice asks for a selection only where the
// list heading is set and for a typed name only where the box heading is, so rename needs both.
constexpr DirectoryModeRow kDirectoryModes[] = {
    //  mode             caption                 list heading        box heading       drives
    {kChangeDirectory, "Change Directory",     "Select Directory", nullptr,          true},
    {kCreateDirectory, "Create New Directory", nullptr,            "Directory Name", false},
    {kRenameDirectory, "Rename Directory",     "Rename Directory", "As",             false},
    {kDeleteDirectory, "Delete Directory",     "Delete Directory", nullptr,          false},
};

}  // namespace

const DirectoryModeRow* DirectoryModeOf(int mode) {
    for (const DirectoryModeRow& row : kDirectoryModes)
        if (row.Mode == mode) return &row;
    return nullptr;
}

// A mode without a row needs neither list nor box and passes; RunDirectoryChoice then does nothing
// for it.
ChoiceCheck<DirectoryField> CheckDirectoryChoice(const Suite& suite, const DirectoryChoice& choice) {
    const DirectoryModeRow* mode = DirectoryModeOf(choice.Mode);
    const bool list = mode != nullptr && mode->ListLabel != nullptr;
    const bool box = mode != nullptr && mode->BoxLabel != nullptr;
    if (list && choice.Selected.empty()) return Refusal<DirectoryField>{"No Directory Selected !", DirectoryField::List};
    if (box) {
        // A job directory's name stands in its programs' comments.
        if (std::string why = TypedNameRefusal("Invalid Directory Name !", choice.Typed, true); !why.empty())
            return Refusal<DirectoryField>{std::move(why), DirectoryField::Box};
        if (DirectoryGroupExists(suite, suite.MachineStem, choice.Typed))
            return Refusal<DirectoryField>{"Directory " + Quoted(choice.Typed) + " Already Exists !", DirectoryField::Box};
    }
    return std::nullopt;
}

// Takes the machine folder as it is spelled on disk when it is found, and the composed path
// otherwise. The name is appended as given, so the result may not exist yet, as creating needs.
std::string JobDirectoryPath(const Suite& suite, const std::string& name) {
    const std::string machineFolder = suite.JobRoot + suite.MachineStem;
    const std::string onDisk = ResolveExisting(machineFolder);
    return JoinPath(onDisk.empty() ? machineFolder : onDisk, name);
}

// Gives a field only when a drive is still not ready after the message. A declined question and a
// failure already told both give none, just as success does.
std::optional<DirectoryField> RunDirectoryChoice(Suite& suite, Ui& ui, const DirectoryChoice& choice) {
    switch (choice.Mode) {
        case kChangeDirectory: {
            const std::string& name = choice.Selected;
            if (HasColon(name) && !DriveReady(suite, name)) {
                Tell(ui, "Disc Not Ready !", true);
                // A disc put in while the message was up is taken.
                if (!DriveReady(suite, name)) return DirectoryField::List;
            }
            ChangeJobFolder(suite, ui, name);
            break;
        }
        case kCreateDirectory:
            if (Status made = CreateJobDirectory(JobDirectoryPath(suite, choice.Typed)); !made)
                Tell(ui, FolderFailureMessage("Create", choice.Typed, made), true);
            break;
        case kRenameDirectory:
            if (AskYesNo(ui, "Rename " + Quoted(choice.Selected) + "\nAs " + Quoted(choice.Typed) + " ?")) {
                if (Status renamed = RenameJobDirectory(JobDirectoryPath(suite, choice.Selected),
                                                        JobDirectoryPath(suite, choice.Typed));
                    !renamed)
                    Tell(ui, FolderFailureMessage("Rename", choice.Selected, renamed), true);
            }
            break;
        case kDeleteDirectory: {
            const std::string& name = choice.Selected;
            const std::string path = JobDirectoryPath(suite, name);
            bool go = AskYesNo(ui, "Delete " + Quoted(name) + " !");
            if (go && JobDirectoryHoldsFiles(path)) {
                Message second;
                second.text = "Directory " + Quoted(name) + " Is Not Empty !\n\nDelete it Anyway ?";
                second.buttons = MessageButtons::YesNo;
                // No is preset, so the files are kept unless Yes is chosen on purpose.
                second.defaultButton = MessageAnswer::No;
                second.beep = true;
                go = ui.ShowMessage(second) == MessageAnswer::Yes;
            }
            if (go) {
                if (Status deleted = DeleteJobDirectory(path); !deleted)
                    Tell(ui, FolderFailureMessage("Delete", name, deleted), true);
            }
            break;
        }
        default: break;
    }
    return std::nullopt;
}

}  // namespace tarnivex
