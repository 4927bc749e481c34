#include "tooling/library_dialog.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/nc_text.h"
#include "common/text_format.h"
#include "common/tool_records.h"
#include "material/material_load.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/rewrite_turn.h"
#include "platform/step_journal.h"
#include "tooling/library_files.h"
#include "tooling/tooling_hold.h"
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

// A library is listed by its special-tool index in the tools folder.
std::string MarkOf(const std::string& name) { return name + ".lkp"; }

// The note of a step that makes or deletes a library, in the tools folder (a copy goes into the
// turrets folder). "~" stands in no library's name, so the note belongs to no library.
std::string NotePath(const LibraryFolders& folders, const std::string& name) {
    return folders.Tools + "~" + name + ".library.jnl";
}

// Every file of the library, as spelled, goes in the step.
void DeleteLibraryFiles(const LibraryFolders& folders, const std::string& name, FileStep& step) {
    for (const std::string* folder : {&folders.Tools, &folders.Turrets})
        for (const std::string& file : LibraryFilesAsSpelled(*folder, name)) step.Delete(*folder + file);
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

// Libraries are made, deleted and made current by one program at a time: the turn is the tools
// folder's. One that another program holds past the wait's bound stops the step, named.
class FolderTurn {
public:
    explicit FolderTurn(const LibraryFolders& folders) : end_(TakeRewriteTurn(lock_, folders.Tools)) {}
    const Status& Failure() const { return end_.Failure; }

private:
    RewriteLock lock_;
    RewriteTurnEnd end_;
};

// Both folders settled before a step on them: a note that stands stops it, named.
Status SettleLibraryFolders(const LibraryFolders& folders) {
    if (Status tools = SettleToolingFolder(folders.Tools).Failure(); !tools) return tools;
    return SettleToolingFolder(folders.Turrets).Failure();
}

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
    // Looked at and made current while no other program makes or deletes a library.
    const LibraryFolders folders = LibraryFoldersOf(suite);
    const FolderTurn turn(folders);
    if (!turn.Failure()) return {turn.Failure()};
    std::vector<Status> failures = FinishLibrarySteps(suite);
    const std::string name = TrimBlanks(libraryName);
    if (!ExistsAsSpelled(folders.Tools, MarkOf(name))) {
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
    m.TurretCount = CountIndexEntries(suite, m.TurretBase);

    m.DefaultTools.fill(DefaultToolRecord{});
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

std::vector<Status> FinishLibrarySteps(const Suite& suite) {
    if (Status settled = SettleLibraryFolders(LibraryFoldersOf(suite)); !settled) return {settled};
    return {};
}

namespace {

// The library made, both folders held and settled by the caller.
std::vector<Status> MakeLibrary(const Suite& suite, const LibraryFolders& folders, const std::string& newName,
                                const std::string& from) {
    if (ExistsAsSpelled(folders.Tools, MarkOf(newName)))
        return {Status::Failure(folders.Tools + MarkOf(newName), "Library Already Exists !")};
    // A source that another program deleted since the list was filled (or that never was) has no
    // files to copy: the copy would be an empty library passed off as a copy of it.
    if (!from.empty() && !ExistsAsSpelled(folders.Tools, MarkOf(from)))
        return {Status::Failure(folders.Tools + MarkOf(from), "Library \"" + from + "\" Is Not There: Library \"" +
                                                                  newName + "\" Was Not Made From It")};

    // Every file of the library in one step: it is there whole or not at all.
    FileStep step("Create Library " + newName, NotePath(folders, newName));
    const std::vector<PlannedFile> plan = PlanLibrary(folders, newName, from, suite.TurretStationCount);
    for (const PlannedFile& file : plan) {
        if (file.Source.empty()) step.ReplaceAsSpelled(*file.Folder + file.Name, JoinTextLines(file.Lines));
        else step.ReplaceFromAsSpelled(*file.Folder + file.Name, file.Source);
    }
    // What is left of a library of that name that is listed no more goes: the new library holds
    // only its own files.
    for (const std::string* folder : {&folders.Tools, &folders.Turrets})
        for (const std::string& file : LibraryFilesAsSpelled(*folder, newName)) {
            const bool planned = std::any_of(plan.begin(), plan.end(), [&](const PlannedFile& p) {
                return p.Folder == folder && p.Name == file;
            });
            if (!planned) step.Delete(*folder + file);
        }
    const StepOutcome made = step.Commit();
    if (made) return {};
    // A library that could not be made whole (a full disk) is not left half made, where it
    // would pass for the library it should have been.
    std::vector<Status> failures = {made.Failure};
    for (const std::string& left : made.LeftReplaced)
        failures.push_back(Status::Failure(left, "is left of the library that was not made: it could not be put back"));
    failures.push_back(Status::Failure("", "Library \"" + newName + "\" Was Not Made" +
                                               (made.LeftReplaced.empty() ? ": The Files Made For It Have Been Removed."
                                                                          : ": The Files Named Above Are Left Of It.")));
    return failures;
}

std::vector<Status> DropLibraries(const LibraryFolders& folders, const std::vector<std::string>& names) {
    std::vector<Status> failures;
    for (const std::string& listed : names) {
        const std::string name = TrimBlanks(listed);
        // Listed once, gone since: another program deleted it, which the user is told.
        if (LibraryFilesAsSpelled(folders.Tools, name).empty() && LibraryFilesAsSpelled(folders.Turrets, name).empty()) {
            failures.push_back(Status::Failure(folders.Tools + MarkOf(name),
                                               "The Libraries Have Changed Since Their List Was Read: Library \"" + name +
                                                   "\" Is No Longer There: Another Program Has Deleted It."));
            continue;
        }
        // Each library in one step: it is there whole or gone.
        FileStep step("Delete Library " + name, NotePath(folders, name));
        DeleteLibraryFiles(folders, name, step);
        if (const StepOutcome done = step.Commit(); !done) failures.push_back(done.Failure);
    }
    return failures;
}

// Both folders held, with the turn that making and deleting libraries take (the tools folder's).
bool HoldLibraries(Ui& ui, ToolingHold& hold, const LibraryFolders& folders, const std::string& what) {
    return hold.Take(ui, what, {folders.Tools, folders.Turrets}, {folders.Tools});
}

std::string SourceOf(const std::string& source) {
    const std::string from = TrimBlanks(source);
    return from == kEmptySource ? std::string() : from;
}

}  // namespace

std::vector<Status> CreateLibrary(const Suite& suite, const std::string& name, const std::string& source) {
    const LibraryFolders folders = LibraryFoldersOf(suite);
    // The folders' locks where nobody holds them, so that a step of the windows waits for this one.
    FolderLock locks;
    (void)locks.TryTake({folders.Tools, folders.Turrets}, ProcessName(CurrentProcess()) + ": Create Library " + TrimBlanks(name));
    const FolderTurn turn(folders);
    if (!turn.Failure()) return {turn.Failure()};
    if (Status settled = SettleLibraryFolders(folders); !settled) return {settled};
    return MakeLibrary(suite, folders, TrimBlanks(name), SourceOf(source));
}

std::optional<std::vector<Status>> CreateLibrary(const Suite& suite, Ui& ui, const std::string& name,
                                                 const std::string& source) {
    const LibraryFolders folders = LibraryFoldersOf(suite);
    ToolingHold hold;
    if (!HoldLibraries(ui, hold, folders, "Create Library " + TrimBlanks(name)))
        return hold.GaveUp() ? std::nullopt : std::optional<std::vector<Status>>(std::vector<Status>{});
    return MakeLibrary(suite, folders, TrimBlanks(name), SourceOf(source));
}

std::string DeleteLibrariesQuestion(const std::vector<std::string>& names) {
    if (names.size() == 1) return "Delete \"" + names.front() + "\" ?";
    return "Delete " + std::to_string(names.size()) + " Libraries ?";
}

std::vector<Status> DeleteLibraries(const Suite& suite, const std::vector<std::string>& names) {
    const LibraryFolders folders = LibraryFoldersOf(suite);
    FolderLock locks;
    (void)locks.TryTake({folders.Tools, folders.Turrets}, ProcessName(CurrentProcess()) + ": Delete Libraries");
    const FolderTurn turn(folders);
    if (!turn.Failure()) return {turn.Failure()};
    if (Status settled = SettleLibraryFolders(folders); !settled) return {settled};
    return DropLibraries(folders, names);
}

std::optional<std::vector<Status>> DeleteLibraries(const Suite& suite, Ui& ui, const std::vector<std::string>& names) {
    const LibraryFolders folders = LibraryFoldersOf(suite);
    ToolingHold hold;
    if (!HoldLibraries(ui, hold, folders, names.size() == 1 ? "Delete Library " + TrimBlanks(names.front()) : "Delete Libraries"))
        return hold.GaveUp() ? std::nullopt : std::optional<std::vector<Status>>(std::vector<Status>{});
    return DropLibraries(folders, names);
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

bool LibraryDialog::Settled() {
    return SettleToolingFoldersTold(suite_.DataDirectory, suite_.MachineStem, ui_);
}

void LibraryDialog::Load() {
    (void)Settled();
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
    if (Settled()) Report(SelectLibrary(suite_, SelectList.SelectedText()));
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
    const auto failures = CreateLibrary(suite_, ui_, name, source);
    // A wait given up returns to the dialog with the name as typed.
    if (!failures) {
        Focus = LibraryFocus::NameBox;
        return false;
    }
    Report(*failures);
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
    const auto failures = DeleteLibraries(suite_, ui_, chosen);
    if (Busy) Busy(false);
    // A wait given up returns to the dialog with the libraries as chosen.
    if (!failures) {
        Focus = LibraryFocus::DeleteList;
        return false;
    }
    Report(*failures);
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
