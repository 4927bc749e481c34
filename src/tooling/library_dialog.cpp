#include "tooling/library_dialog.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>

#include "common/nc_text.h"
#include "common/text_format.h"
#include "common/tool_records.h"
#include "material/material_load.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "tooling/library_files.h"
#include "tooling/turret_index.h"

namespace tarnivex {

namespace {

constexpr const char* kEmptySource = "Empty";
// Copies of a library take the files whose extension has one to three characters: drawings
// and turrets numbered 1000 and above stay behind.
constexpr std::size_t kLongestCopiedExtension = 3;

std::string ResolvedFolder(const std::string& folder) {
    const std::string found = ResolveExisting(folder);
    return WithTrailingSlash(found.empty() ? folder : found);
}

// A file of exactly this name is in the folder (not one whose name differs in letter case).
bool ExistsAsSpelled(const std::string& folder, const std::string& name) {
    const std::string found = ResolveExisting(folder + name);
    return !found.empty() && BaseName(found) == name;
}

// Writes folder + name under exactly that name. Where a file whose name differs only in letter
// case is there (another library's), the content is made under a name of its own and renamed
// into place, so that file is never replaced.
Status PlaceAsSpelled(const std::string& folder, const std::string& name,
                      const std::function<bool(AtomicFile&)>& fill) {
    const std::string target = folder + name;
    const std::string found = ResolveExisting(target);
    std::string staging = target;
    if (!found.empty() && BaseName(found) != name)
        for (int i = 1; !ResolveExisting(staging = target + ".new" + std::to_string(i)).empty(); ++i) {
        }
    AtomicFile file;
    if (!file.Open(staging) || !fill(file) || !file.Commit()) return file.Failure();
    if (staging == target) return Status::Success();
    std::error_code error;
    std::filesystem::rename(staging, target, error);
    if (!error) return Status::Success();
    std::error_code ignored;
    std::filesystem::remove(staging, ignored);
    return Status::SystemFailure(target, "cannot be written", error.value());
}

Status DeleteAsSpelled(const std::string& folder, const std::string& name) {
    std::error_code error;
    std::filesystem::remove(folder + name, error);
    if (!error) return Status::Success();
    return Status::SystemFailure(folder + name, "cannot be deleted", error.value());
}

std::atomic<LibraryStepObserver> stepObserver{nullptr};

void Observe(const std::string& file) {
    if (const LibraryStepObserver observer = stepObserver.load()) observer(file);
}

// A library is listed by its special-tool index in the tools folder: a new library's is written
// last and a deleted library's deleted first, so that a library is listed only whole.
std::string MarkOf(const std::string& name) { return name + ".lkp"; }

// The note of a library being made or deleted, in the tools folder. "~" stands in no library's
// name, so the note belongs to no library and lists as none.
constexpr const char* kStepNoteStart = "~";
constexpr const char* kStepNoteEnd = ".libstep";
constexpr const char* kMaking = "make";
constexpr const char* kDeleting = "delete";

std::string NotePath(const LibraryFolders& folders, const std::string& name) {
    return folders.Tools + kStepNoteStart + name + kStepNoteEnd;
}

Status WriteNote(const LibraryFolders& folders, const std::string& name, const char* step) {
    return WriteTextLines(NotePath(folders, name), {step, name, "******"});
}

Status RemoveNote(const LibraryFolders& folders, const std::string& name) {
    std::error_code error;
    std::filesystem::remove(NotePath(folders, name), error);
    if (!error) return Status::Success();
    return Status::SystemFailure(NotePath(folders, name), "cannot be deleted", error.value());
}

// Deletes every file of the library, its mark first, as spelled; the failures are added.
void DeleteLibraryFiles(const LibraryFolders& folders, const std::string& name, std::vector<Status>& failures) {
    if (ExistsAsSpelled(folders.Tools, MarkOf(name))) {
        if (Status deleted = DeleteAsSpelled(folders.Tools, MarkOf(name)); !deleted) {
            failures.push_back(deleted);
            return;  // still listed: the rest stays with it
        }
        Observe(folders.Tools + MarkOf(name));
    }
    for (const std::string* folder : {&folders.Tools, &folders.Turrets})
        for (const std::string& file : LibraryFilesAsSpelled(*folder, name)) {
            if (Status deleted = DeleteAsSpelled(*folder, file); !deleted) failures.push_back(deleted);
            else Observe(*folder + file);
        }
}

// One file of the new library: a copy of a source file, or initial lines.
struct PlannedFile {
    const std::string* Folder;
    std::string Name;
    std::string Source;  // empty: Lines
    std::vector<std::string> Lines;
};

// The files of the new library, the mark last: the source's files whose extension has one to
// three characters, in the tools folder and then in the turrets folder, then the initial files
// that these do not give.
std::vector<PlannedFile> PlanLibrary(const LibraryFolders& folders, const std::string& name, const std::string& source,
                                     int stationCount) {
    std::vector<PlannedFile> plan;
    const auto planned = [&](const std::string& folder, const std::string& file) {
        for (const PlannedFile& p : plan)
            if (p.Folder == &folder && p.Name == file) return true;
        return false;
    };
    if (!source.empty()) {
        for (const std::string* folder : {&folders.Tools, &folders.Turrets})
            for (const std::string& file : LibraryFilesAsSpelled(*folder, source)) {
                const std::string extension = file.substr(source.size() + 1);
                if (extension.size() > kLongestCopiedExtension) continue;
                plan.push_back({folder, name + "." + extension, *folder + file, {}});
            }
    }
    const struct {
        const std::string& folder;
        const char* extension;
        std::vector<std::string> lines;
    } initial[] = {
        {folders.Tools, "lkp", {"******"}},
        {folders.Turrets, "lkp", {"******"}},
        {folders.Turrets, "0", BlankTurretLines(stationCount)},
    };
    for (const auto& f : initial) {
        const std::string file = name + "." + f.extension;
        if (!planned(f.folder, file)) plan.push_back({&f.folder, file, "", f.lines});
    }
    std::stable_partition(plan.begin(), plan.end(),
                          [&](const PlannedFile& p) { return !(p.Folder == &folders.Tools && p.Name == MarkOf(name)); });
    return plan;
}

// Completes the step a note stands for: a library whose mark stands was made whole; one without
// it is not a library, and what is left of it goes (a library being made, or being deleted).
Status SettleNote(const LibraryFolders& folders, const std::string& notePath) {
    const auto lines = ReadTextLines(notePath);
    if (!lines) return Status::NotRead(notePath, "Library Note", lines.Failure());
    // A note cut short by its kill was written before any file of the step.
    if (lines->size() == 3 && lines->back() == "******") {
        const std::string& name = (*lines)[1];
        const bool deleting = (*lines)[0] == kDeleting;
        if (deleting || !ExistsAsSpelled(folders.Tools, MarkOf(name))) {
            std::vector<Status> failures;
            DeleteLibraryFiles(folders, name, failures);
            if (!failures.empty()) return failures.front();
        }
    }
    std::error_code error;
    std::filesystem::remove(notePath, error);
    if (error) return Status::SystemFailure(notePath, "cannot be deleted", error.value());
    return Status::Success();
}

std::vector<std::string> NotesIn(const LibraryFolders& folders) {
    std::vector<std::string> notes;
    const std::string start = kStepNoteStart;
    const std::string end = kStepNoteEnd;
    for (const DirEntry& e : ListDirectory(folders.Tools)) {
        if (e.isDirectory || e.name.size() <= start.size() + end.size()) continue;
        if (e.name.compare(0, start.size(), start) != 0) continue;
        if (e.name.compare(e.name.size() - end.size(), end.size(), end) != 0) continue;
        notes.push_back(folders.Tools + e.name);
    }
    return notes;
}

// Under the folder's turn: every note that a program which died left.
std::vector<Status> SettleNotes(const LibraryFolders& folders) {
    std::vector<Status> failures;
    for (const std::string& note : NotesIn(folders))
        if (Status settled = SettleNote(folders, note); !settled) failures.push_back(settled);
    return failures;
}

// Libraries are made and deleted by one program at a time: the turn is the tools folder's.
class FolderTurn {
public:
    explicit FolderTurn(const LibraryFolders& folders) { (void)lock_.Lock(folders.Tools); }

private:
    RewriteLock lock_;
};

}  // namespace

LibraryFolders LibraryFoldersOf(const Suite& suite) {
    return {ResolvedFolder(ToolLibraryFolder(suite.DataDirectory, suite.MachineStem)),
            ResolvedFolder(TurretLibraryFolder(suite.DataDirectory, suite.MachineStem))};
}

std::vector<std::string> LibraryFilesAsSpelled(const std::string& folder, const std::string& libraryName) {
    std::vector<std::string> files;
    const std::string prefix = libraryName + ".";
    for (const std::string& file : LibraryFileNames(folder, libraryName))
        if (file.compare(0, prefix.size(), prefix) == 0) files.push_back(file);
    return files;
}

std::vector<Status> SelectLibrary(Suite& suite, const std::string& libraryName) {
    std::vector<Status> failures = FinishLibrarySteps(suite);
    const std::string name = TrimBlanks(libraryName);
    if (const LibraryFolders folders = LibraryFoldersOf(suite); !ExistsAsSpelled(folders.Tools, MarkOf(name))) {
        failures.push_back(Status::Failure(folders.Tools + MarkOf(name),
                                           "Library \"" + name + "\" Is Not There Whole: It Was Not Selected"));
        return failures;
    }
    MaterialState& m = suite.Material;
    m.ToolLibraryName = name;
    m.ToolBase = ToolBasePath(suite.DataDirectory, suite.MachineStem, m.ToolLibraryName);
    m.TurretBase = TurretBasePath(suite.DataDirectory, suite.MachineStem, m.ToolLibraryName);
    if (Status written = WriteInitialLibraryFiles(m.ToolBase, m.TurretBase, suite.TurretStationCount, true); !written)
        failures.push_back(written);
    // The turret count belongs to the library's turret index.
    if (Status finished = FinishTurretSteps(m.TurretBase); !finished) failures.push_back(finished);
    m.TurretCount = CountIndexEntries(suite, m.TurretBase);

    m.DefaultTools.fill(DefaultToolRecord{});
    if (Status finished = FinishLibraryStep(m.ToolBase); !finished) failures.push_back(finished);
    const std::string dft = m.ToolBase + "dft";
    if (Status made = TouchRecordFile(dft); !made) {
        failures.push_back(made);
    } else if (auto tools = LoadDefaultTools(dft); !tools) {
        failures.push_back(tools.Failure());
    } else {
        m.DefaultTools = *tools;
    }
    return failures;
}

NewLibraryCheck CheckNewLibraryName(const Suite& suite, const std::string& name) {
    const std::string trimmed = TrimBlanks(name);
    if (!IsTypedName(trimmed)) return NewLibraryCheck::InvalidName;
    if (!IsNcText(trimmed)) return NewLibraryCheck::NotInPrograms;
    if (FileExists(LibraryFoldersOf(suite).Tools + trimmed + ".lkp")) return NewLibraryCheck::AlreadyExists;
    return NewLibraryCheck::Valid;
}

void SetLibraryStepObserver(LibraryStepObserver observer) { stepObserver.store(observer); }

std::vector<Status> FinishLibrarySteps(const Suite& suite) {
    const LibraryFolders folders = LibraryFoldersOf(suite);
    if (NotesIn(folders).empty()) return {};
    const FolderTurn turn(folders);
    return SettleNotes(folders);
}

std::vector<Status> CreateLibrary(const Suite& suite, const std::string& name, const std::string& source) {
    const LibraryFolders folders = LibraryFoldersOf(suite);
    const std::string newName = TrimBlanks(name);
    std::string from = TrimBlanks(source);
    if (from == kEmptySource) from.clear();
    const FolderTurn turn(folders);
    std::vector<Status> failures = SettleNotes(folders);
    if (!failures.empty()) return failures;
    if (ExistsAsSpelled(folders.Tools, MarkOf(newName)))
        return {Status::Failure(folders.Tools + MarkOf(newName), "Library Already Exists !")};
    // A source that another program deleted since the list was filled (or that never was) has no
    // files to copy: the copy would be an empty library passed off as a copy of it.
    if (!from.empty() && !ExistsAsSpelled(folders.Tools, MarkOf(from)))
        return {Status::Failure(folders.Tools + MarkOf(from), "Library \"" + from + "\" Is Not There: Library \"" +
                                                                  newName + "\" Was Not Made From It")};

    if (Status noted = WriteNote(folders, newName, kMaking); !noted) return {noted};
    // What is left of a library of that name that is listed no more goes first: the new library
    // holds only its own files.
    DeleteLibraryFiles(folders, newName, failures);
    if (failures.empty()) {
        for (const PlannedFile& file : PlanLibrary(folders, newName, from, suite.TurretStationCount)) {
            const std::string bytes = JoinTextLines(file.Lines);
            const Status placed = PlaceAsSpelled(*file.Folder, file.Name, [&](AtomicFile& out) {
                return file.Source.empty() ? out.Write(bytes) : out.CopyFrom(file.Source);
            });
            if (!placed) {
                failures.push_back(placed);
                break;
            }
            Observe(*file.Folder + file.Name);
        }
    }
    if (failures.empty()) {
        if (Status removed = RemoveNote(folders, newName); !removed) failures.push_back(removed);
        return failures;
    }
    // A library that could not be made whole (a full disk) is not left half made, where it
    // would pass for the library it should have been: what was made for it goes again.
    std::vector<Status> left;
    DeleteLibraryFiles(folders, newName, left);
    const bool allRemoved = left.empty();
    for (const Status& file : left)
        failures.push_back(Status::Failure(file.File, "is left of the library that was not made: it cannot be deleted")
                               .Because(file));
    if (allRemoved) (void)RemoveNote(folders, newName);
    failures.push_back(Status::Failure("", "Library \"" + newName + "\" Was Not Made" +
                                               (allRemoved ? ": The Files Made For It Have Been Removed."
                                                           : ": The Files Named Above Are Left Of It.")));
    return failures;
}

std::string DeleteLibrariesQuestion(const std::vector<std::string>& names) {
    if (names.size() == 1) return "Delete \"" + names.front() + "\" ?";
    return "Delete " + std::to_string(names.size()) + " Libraries ?";
}

std::vector<Status> DeleteLibraries(const Suite& suite, const std::vector<std::string>& names) {
    const LibraryFolders folders = LibraryFoldersOf(suite);
    const FolderTurn turn(folders);
    std::vector<Status> failures = SettleNotes(folders);
    for (const std::string& listed : names) {
        const std::string name = TrimBlanks(listed);
        if (Status noted = WriteNote(folders, name, kDeleting); !noted) {
            failures.push_back(noted);
            continue;
        }
        // Its mark goes first: from then on the library is listed no more, and a kill leaves the
        // note, by which the next start deletes the rest.
        DeleteLibraryFiles(folders, name, failures);
        if (Status removed = RemoveNote(folders, name); !removed) failures.push_back(removed);
    }
    return failures;
}

// ---- The dialog ---------------------------------------------------------------------------

const LibraryDialogMode* LibraryDialogModeOf(std::int16_t mode) {
    static const LibraryDialogMode kModes[] = {
        {kSelectLibrary, "Select Tool Library", "Select Library", "", "",
         &LibraryDialog::SelectList, false, kSelectFirst, false, LibraryFocus::SelectList},
        {kCreateLibrary, "Create New Tool Library", "", "Library Name", "Initialise As",
         &LibraryDialog::Combo, true, kSelectFirst, true, LibraryFocus::NameBox},
        {kDeleteLibrary, "Delete Tool Library", "Delete Library", "", "",
         &LibraryDialog::DeleteList, false, kSelectNone, false, LibraryFocus::DeleteList},
    };
    for (const LibraryDialogMode& row : kModes)
        if (row.Mode == mode) return &row;
    return nullptr;
}

LibraryDialog::LibraryDialog(Suite& suite, ToolLibraryState& state, Ui& ui) : suite_(suite), state_(state), ui_(ui) {}

void LibraryDialog::Load() {
    Report(FinishLibrarySteps(suite_));
    state_.FillingLists = true;
    const auto fill = [&](ChoiceList& list, bool includeCurrent, ListSelection selectionMode, bool extra) {
        const ToolLibraryList filled =
            FillToolLibraryList(suite_.DataDirectory, suite_.MachineStem, suite_.Material.ToolLibraryName,
                                includeCurrent, selectionMode, extra, kEmptySource);
        list.Clear();
        for (const std::string& item : filled.Items) list.Add(item);
        list.Selected = filled.Selected;
        list.Visible = true;
    };
    if (const LibraryDialogMode* mode = LibraryDialogModeOf(state_.LibraryMode)) {
        Caption = mode->Caption;
        ListLabel = mode->ListLabel;
        BoxLabel = mode->BoxLabel;
        ComboLabel = mode->ComboLabel;
        ListFrameVisible = !ListLabel.empty();
        BoxFrameVisible = !BoxLabel.empty();
        ComboFrameVisible = !ComboLabel.empty();
        fill(this->*(mode->List), mode->IncludeCurrent, mode->SelectionMode, mode->ExtraSource);
        DeleteSelected.assign(DeleteList.Items.size(), false);
        Focus = mode->Focus;
    }
    state_.FillingLists = false;
}

bool LibraryDialog::Ok() {
    switch (state_.LibraryMode) {
        case kSelectLibrary: return SelectOk();
        case kCreateLibrary: return CreateOk();
        case kDeleteLibrary: return DeleteOk();
        default: return true;
    }
}

bool LibraryDialog::SelectOk() {
    if (SelectList.Selected < 0 || SelectList.Selected >= SelectList.Count()) {
        Tell(ui_, "No Library Selected !", true);
        Focus = LibraryFocus::SelectList;
        return false;
    }
    Report(SelectLibrary(suite_, SelectList.SelectedText()));
    return true;
}

bool LibraryDialog::CreateOk() {
    const std::string name = TrimBlanks(NameText);
    switch (CheckNewLibraryName(suite_, name)) {
        case NewLibraryCheck::InvalidName:
        case NewLibraryCheck::NotInPrograms:
            // With the rule the name breaks: the library's name stands in the programs made with it.
            Tell(ui_, TypedNameRefusal("Invalid Library Name !", name, true), true);
            Focus = LibraryFocus::NameBox;
            return false;
        case NewLibraryCheck::AlreadyExists:
            Tell(ui_, "Library Already Exists !", true);
            Focus = LibraryFocus::NameBox;
            return false;
        case NewLibraryCheck::Valid: break;
    }
    const std::string source = Combo.Selected >= 0 && Combo.Selected < Combo.Count() ? Combo.SelectedText() : "";
    Report(CreateLibrary(suite_, name, source));
    return true;
}

bool LibraryDialog::DeleteOk() {
    std::vector<std::string> chosen;
    for (std::size_t i = 0; i < DeleteList.Items.size() && i < DeleteSelected.size(); ++i)
        if (DeleteSelected[i]) chosen.push_back(TrimBlanks(DeleteList.Items[i]));
    if (chosen.empty()) {
        Tell(ui_, "No Libraries Selected !", true);
        Focus = LibraryFocus::DeleteList;
        return false;
    }
    if (!AskYesNo(ui_, DeleteLibrariesQuestion(chosen))) return true;
    if (Busy) Busy(true);
    const std::vector<Status> failures = DeleteLibraries(suite_, chosen);
    if (Busy) Busy(false);
    Report(failures);
    return true;
}

void LibraryDialog::Report(const std::vector<Status>& failures) {
    if (failures.empty()) return;
    std::string text;
    for (const Status& failure : failures) text += (text.empty() ? "" : "\n") + failure.Text();
    Tell(ui_, text);
}

void LibraryDialog::Unload() {
    state_.LibraryMode = kNoLibraryDialog;
    SelectList.Clear();
    DeleteList.Clear();
    SelectList.Visible = DeleteList.Visible = Combo.Visible = false;
    DeleteSelected.clear();
    NameText.clear();
}

}  // namespace tarnivex
