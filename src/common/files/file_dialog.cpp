/*
 * Checks and carries out the choice made in a file dialog, with one table row per action deciding
 * which tests, question and work apply. CheckFileChoice gives the first refusal with the field to
 * put right, and RunFileChoice expects a choice that passed it. RunFileChoice asks before it acts,
 * then hands the names to the deleting or transferring procedures with the suite's current job
 * directory as their source. Where the dialog lists another directory, TakeSourceDirectory
 * therefore has to come before it.
 */
#include "common/files/file_dialog.h"

#include <utility>

#include "common/nc_text.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "common/files/program_files.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

std::string Count(std::size_t n) { return IntegerText(static_cast<std::int16_t>(n)); }

// A new FileAction needs its row here: RowOf answers the first row, Delete, for an action it does
// not find, and FileActionOfItem knows only the items that have a row.
constexpr FileActionRow kFileActions[] = {
    {FileAction::Delete, "Delete Files", FileTarget::None, false},
    {FileAction::Rename, "Rename File", FileTarget::NewName, true},
    {FileAction::CopyAs, "Copy File", FileTarget::NewName, false},
    {FileAction::Move, "Move Files", FileTarget::Directory, true},
    {FileAction::CopyTo, "Copy Files", FileTarget::Directory, false},
};

}  // namespace

const FileActionRow& RowOf(FileAction action) {
    for (const FileActionRow& row : kFileActions)
        if (row.Action == action) return row;
    return kFileActions[0];  // not reached: every action has its row
}

// Compares numbers instead of casting the item, so 4 gives Move, while 0 or 6 gives nothing.
std::optional<FileAction> FileActionOfItem(int item) {
    for (const FileActionRow& row : kFileActions)
        if (static_cast<int>(row.Action) == item) return row.Action;
    return std::nullopt;
}

std::string FileCountReport(int count, const std::string& done) {
    if (count <= 0) return "No Files " + done + " !";
    if (count == 1) return "1 File " + done + " !";
    return IntegerText(static_cast<std::int16_t>(count)) + " Files " + done + " !";
}

// Edits the caller's string: a directory on a drive that is not ready is cleared, which skips the
// change of folder and ends in the beep. A name equal to the current directory passes without a
// test of its drive.
bool TakeSourceDirectory(Suite& suite, Ui& ui, std::string& sourceDirectory) {
    if (sourceDirectory != suite.JobDirectoryName) {
        if (HasColon(sourceDirectory) && !DriveReady(suite, sourceDirectory)) sourceDirectory.clear();
        if (!sourceDirectory.empty()) {
            ChangeJobFolder(suite, ui, sourceDirectory);
        }
    }
    if (sourceDirectory.empty()) {
        ui.Beep();
        return false;
    }
    return true;
}

// The order of the tests settles which refusal shows when several things are lacking: with neither
// files nor a directory chosen, the file list comes first. The machine number counts only when the
// dialog shows machines; otherwise RunFileChoice takes the suite's own.
ChoiceCheck<FileField> CheckFileChoice(const FileChoice& choice) {
    switch (RowOf(choice.Action).Target) {
        case FileTarget::None:
            if (choice.Names.empty()) return Refusal<FileField>{"No Files Selected !", FileField::FileList};
            break;
        case FileTarget::NewName:
            if (choice.Names.empty()) return Refusal<FileField>{"No File Selected !", FileField::FileList};
            // A drawing's name stands in the comments of the programs made from it.
            if (std::string why = TypedNameRefusal("Invalid File Name !", choice.NewName, (choice.FileKinds & 1) != 0);
                !why.empty())
                return Refusal<FileField>{std::move(why), FileField::NameBox};
            break;
        case FileTarget::Directory:
            if (choice.Names.empty()) return Refusal<FileField>{"No Files Selected !", FileField::FileList};
            if (choice.Target.empty()) return Refusal<FileField>{"No Directory Selected !", FileField::DirectoryList};
            if (choice.MachineShown && choice.Machine == 0)
                return Refusal<FileField>{"No Machine Selected !", FileField::MachineList};
            break;
    }
    return std::nullopt;
}

// The new-name actions read names[0] untested, so the list must not be empty. A result with no
// field and Declined false means the work ended, even when the count told is zero.
FileWorkEnd RunFileChoice(Suite& suite, Ui& ui, const FileChoice& choice) {
    const std::vector<std::string>& names = choice.Names;
    const FileActionRow& row = RowOf(choice.Action);
    switch (row.Target) {
        case FileTarget::None: {
            const std::string question =
                names.size() == 1 ? "Delete " + Quoted(names[0]) + " ?" : "Delete " + Count(names.size()) + " Files ?";
            if (!AskYesNo(ui, question)) return {std::nullopt, true};
            // Each part goes whole or stays whole; one that stays has been told. A wait given up
            // before any went returns to the dialog as it was.
            bool gaveUp = false;
            const int deleted = DeletePartsOfFolder(ui, suite.JobDirectory, names, choice.FileKinds, gaveUp);
            // Giving up after a partial deletion does not keep the dialog open: with a count of 2,
            // "2 Files Deleted !" is told and the work counts as done.
            if (gaveUp && deleted == 0) return {FileField::FileList, false};
            Tell(ui, FileCountReport(deleted, "Deleted"));
            return {};
        }
        case FileTarget::NewName: {
            const bool rename = row.Moves;
            const std::string& oldName = names[0];
            if (!AskYesNo(ui, std::string(rename ? "Rename " : "Copy ") + Quoted(oldName) + "\nAs " +
                                  Quoted(choice.NewName) + " ?"))
                return {std::nullopt, true};
            // A name that differs from the old one only in letter case names the same files: the
            // procedures leave them untouched and give 0.
            bool gaveUp = false;
            const int done = TransferProgramFiles(ui, suite.MachineStem, suite.JobDirectory, oldName, suite.JobDirectory,
                                                  choice.NewName, choice.FileKinds, rename, gaveUp);
            // A wait given up returns to the dialog with the name as typed.
            if (gaveUp) return {FileField::NameBox, false};
            Tell(ui, FileCountReport(done, rename ? "Renamed" : "Copied"));
            return {};
        }
        case FileTarget::Directory: {
            const bool move = row.Moves;
            const std::string verb = move ? "Move " : "Copy ";
            const std::string first =
                names.size() == 1 ? verb + Quoted(names[0]) : verb + Count(names.size()) + " Files";
            if (!AskYesNo(ui, first + "\nTo " + Quoted(choice.Target) + " ?")) return {std::nullopt, true};
            const int machine = choice.MachineShown ? choice.Machine : suite.MachineNumber;
            const std::string folder =
                ProgramDirectoryPath(suite, DirectoryGroupName(suite, machine, 2), choice.Target);
            if (HasColon(choice.Target) && !DriveReady(suite, choice.Target)) {
                Tell(ui, "Disc Not Ready !", true);
                // Tested again after the message, so a disc put in while it was up lets the work
                // go on.
                if (!DriveReady(suite, choice.Target)) return {FileField::DirectoryList, false};
            }
            int sum = 0;
            bool gaveUp = false;
            // With an empty path no transfer is tried; the sum stays 0 and the report says that no
            // files were moved or copied.
            if (!folder.empty()) {
                for (const std::string& name : names) {
                    sum += TransferProgramFiles(ui, suite.MachineStem, suite.JobDirectory, name, folder, name,
                                                choice.FileKinds, move, gaveUp);
                    // One wait given up stops them all.
                    if (gaveUp) break;
                }
            }
            // Only a stop before the first transfer returns to the dialog. If two names gave 1 and
            // 2 before the stop, the sum of 3 is reported as finished work.
            if (gaveUp && sum == 0) return {FileField::DirectoryList, false};
            Tell(ui, FileCountReport(sum, move ? "Moved" : "Copied"));
            return {};
        }
    }
    return {std::nullopt, true};
}

}  // namespace tarnivex
