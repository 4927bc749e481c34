/*
 * Deletes, renames, copies and opens the files of the sub-routine library. CheckSubChoice tests a
 * choice from the dialog against the table of modes, and RunSubChoice then asks the user, does the
 * work and tells the result. The file operations tell the cause of each failure themselves and
 * hand back only a count or a yes or no, from which the closing notice is chosen.
 */
#include "reverse/sub_routines.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "common/nc_text.h"
#include "common/text_format.h"
#include "common/files/editor_launch.h"
#include "platform/files.h"
#include "platform/status.h"
#include "platform/ui.h"

namespace tarnivex::reverse {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Accepts ASCII letters, digits and the listed signs only, so a slash, a quote or any byte of an
// accented UTF-8 letter rejects the name.
bool NameCharacter(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view(" &()+-._").find(ch) != std::string_view::npos;
}

void TellFailure(Ui& ui, const std::string& what, const std::string& file, const std::string& cause) {
    Tell(ui, "Unable To " + what + " " + Quoted(file) + " !\n\n" + cause, true);
}

}  // namespace

bool IsSubRoutineName(const std::string& name) {
    if (name.empty() || name.size() > kSubRoutineNameLength || name.front() == ' ') return false;
    // Two dots in a row are refused anywhere in the name: "A..B" fails here, "A.B" does not.
    if (name.find("..") != std::string::npos || name == ".") return false;
    return std::all_of(name.begin(), name.end(), NameCharacter);
}

// Only the length limit is set here; the other rules keep their defaults. An empty text means the
// name is accepted, which is what CheckSubChoice tests for.
std::string SubRoutineNameRefusal(const std::string& name) {
    NameRules rules;
    rules.Longest = kSubRoutineNameLength;
    return NameRefusal("Invalid Sub-Routine Name !", name, rules);
}

// A single file is named in the question, several are only counted: three names give "Delete 3
// Sub-Routines ?".
std::string DeleteSubRoutinesQuestion(const std::vector<std::string>& names) {
    if (names.size() == 1) return "Delete " + Quoted(names[0]) + " ?";
    return "Delete " + LongText(static_cast<std::int32_t>(names.size())) + " Sub-Routines ?";
}

std::string DeletedSubRoutinesNotice(int count) {
    if (count <= 0) return "No Sub-Routines Deleted !";
    if (count == 1) return "1 Sub-Routine Deleted !";
    return LongText(count) + " Sub-Routines Deleted !";
}

// A file that cannot be deleted is told and skipped, and the loop goes on with the rest, so the
// count can be lower than the number of names.
int DeleteSubRoutines(Ui& ui, const std::string& libraryFolder, const std::vector<std::string>& names) {
    int deleted = 0;
    for (const std::string& listed : names) {
        const std::string name = TrimBlanks(listed);
        const std::string path = JoinPath(libraryFolder, name);
        // Cleared for each name so that an error left by an earlier call is not told as this
        // file's cause. When the tests below fail without setting it, ENOENT is told instead.
        errno = 0;
        // The order counts: the removal is tried only for a plain name whose file exists.
        if (IsPlainName(name) && FileExists(path) && RemoveFile(path)) {
            ++deleted;
            continue;
        }
        const int cause = errno != 0 ? errno : ENOENT;
        TellFailure(ui, "Delete", path, Status::SystemFailure(path, "cannot be deleted", cause).FullCause());
    }
    return deleted;
}

bool CopySubRoutine(Ui& ui, const std::string& libraryFolder, const std::string& typedOld,
                    const std::string& typedNew, bool rename) {
    const std::string oldName = TrimBlanks(typedOld);
    const std::string newName = TrimBlanks(typedNew);
    const std::string oldPath = JoinPath(libraryFolder, oldName);
    const std::string newPath = JoinPath(libraryFolder, newName);
    if (!IsPlainName(oldName) || !IsPlainName(newName) || !FileExists(oldPath)) {
        const Status missing = Status::SystemFailure(oldPath, "cannot be read", ENOENT);
        TellFailure(ui, rename ? "Rename" : "Copy", oldPath, missing.FullCause());
        return false;
    }
    // The name as it stands on disk, whose letter case may differ from what was typed; the
    // comparison with the new name below depends on it.
    const std::string found = ResolveExisting(oldPath);
    // Must come before the copy: if both names meant one file, a rename by copy and delete would
    // end by removing the only one.
    if (EqualsIgnoreCase(oldName, newName)) {
        // One file by two spellings: only its name's letter case can change.
        if (BaseName(found) == newName) return true;
        // The exact new spelling: a lookup that ignores case would find the file itself.
        std::error_code ec;
        // The form with an error code reports a failure through ec instead of throwing.
        std::filesystem::rename(found, JoinPath(ParentPath(found), newName), ec);
        if (ec) {
            TellFailure(ui, "Rename", found, Status::SystemFailure(found, "cannot be renamed", ec.value()).FullCause());
            return false;
        }
        return true;
    }
    if (const Status copied = CopyFileBytes(found, newPath); !copied) {
        TellFailure(ui, "Copy", found, copied.FullCause());
        return false;
    }
    // A rename is a copy followed by a delete, so the source goes only after the copy has
    // succeeded. If the delete fails, both files remain and the answer is false.
    if (!rename) return true;
    errno = 0;
    if (!RemoveFile(found)) {
        TellFailure(ui, "Delete", found, Status::SystemFailure(found, "cannot be deleted", errno).FullCause());
        return false;
    }
    return true;
}

void OpenSubRoutineInEditor(Ui& ui, const std::string& programDirectory, const std::string& path,
                            const KeepOpener& keep) {
    OpenInEditor(ui, programDirectory, path, false, false, {}, keep);
}

namespace {

// One row per mode steers the checks: the third column picks the plural wording when nothing is
// selected, the fourth makes a valid new name compulsory.
constexpr SubModeRow kSubModes[] = {
    //  mode                caption                  several new name
    {kDeleteSubRoutines, "Delete Sub-Routine(s)", true,  false},
    {kRenameSubRoutine,  "Rename Sub-Routine",    false, true},
    {kCopySubRoutine,    "Copy Sub-Routine",      false, true},
    {kEditSubRoutine,    "Edit Sub-Routine",      false, false},
};

}  // namespace

// The pointer leads into the constant table, so it stays valid for the whole run; null means an
// unknown mode.
const SubModeRow* SubModeOf(std::int16_t mode) {
    for (const SubModeRow& row : kSubModes)
        if (row.Mode == mode) return &row;
    return nullptr;
}

// No value means there is nothing to object to. An unknown mode also gives that answer, and
// RunSubChoice then does nothing for it.
ChoiceCheck<SubField> CheckSubChoice(const SubChoice& choice) {
    const SubModeRow* row = SubModeOf(choice.Mode);
    if (row == nullptr) return std::nullopt;
    if (choice.Names.empty())
        return Refusal<SubField>{row->Several ? "No Sub-Routines Selected !" : "No Sub-Routine Selected !", SubField::List};
    if (row->NewName)
        if (std::string why = SubRoutineNameRefusal(choice.NewName); !why.empty())
            return Refusal<SubField>{std::move(why), SubField::NameBox};
    return std::nullopt;
}

// Expects a choice that CheckSubChoice has accepted, since rename, copy and edit read the first
// name without testing the list.
void RunSubChoice(const Suite& suite, Ui& ui, const SubChoice& choice) {
    const std::string& library = suite.RevSubsDirectory;
    switch (choice.Mode) {
        case kDeleteSubRoutines:
            if (!AskYesNo(ui, DeleteSubRoutinesQuestion(choice.Names))) {
                Tell(ui, "No Sub-Routines Deleted !");
            } else {
                Tell(ui, DeletedSubRoutinesNotice(DeleteSubRoutines(ui, library, choice.Names)));
            }
            break;
        case kRenameSubRoutine:
        case kCopySubRoutine: {
            const bool rename = choice.Mode == kRenameSubRoutine;
            const std::string& oldName = choice.Names[0];
            const std::string question = std::string(rename ? "Rename " : "Copy ") + "\"" + oldName + "\"\nAs \"" +
                                         choice.NewName + "\" ?";
            // The copy starts only after a yes. A no and a failure end in the same notice, but
            // after a failure the cause has already been told.
            if (AskYesNo(ui, question) && CopySubRoutine(ui, library, oldName, choice.NewName, rename))
                Tell(ui, rename ? "Sub-Routine Renamed !" : "Sub-Routine Copied !");
            else
                Tell(ui, rename ? "Sub-Routine Not Renamed !" : "Sub-Routine Not Copied !");
            break;
        }
        case kEditSubRoutine: OpenSubRoutineInEditor(ui, suite.ProgramDirectory, JoinPath(library, choice.Names[0])); break;
        default: break;
    }
}

}  // namespace tarnivex::reverse
