#include "tooling/library_dialog.h"

#include <filesystem>
#include <system_error>

#include "common/nc_text.h"
#include "common/text_format.h"
#include "common/tool_records.h"
#include "material/material_load.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "tooling/library_files.h"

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

// The new library's initial files that it lacks as spelled.
void WriteMissingInitialFiles(const LibraryFolders& folders, const std::string& name, int stationCount,
                              std::vector<Status>& failures, std::vector<std::string>& made) {
    const struct {
        const std::string& folder;
        const char* extension;
        std::vector<std::string> lines;
    } files[] = {
        {folders.Tools, "lkp", {"******"}},
        {folders.Turrets, "lkp", {"******"}},
        {folders.Turrets, "0", BlankTurretLines(stationCount)},
    };
    for (const auto& f : files) {
        const std::string file = name + "." + f.extension;
        if (ExistsAsSpelled(f.folder, file)) continue;
        const std::string bytes = JoinTextLines(f.lines);
        const Status written = PlaceAsSpelled(f.folder, file, [&](AtomicFile& out) { return out.Write(bytes); });
        if (!written) failures.push_back(written);
        else made.push_back(f.folder + file);
    }
}

void CopyLibraryFiles(const std::string& folder, const std::string& source, const std::string& name,
                      std::vector<Status>& failures, std::vector<std::string>& made) {
    for (const std::string& file : LibraryFilesAsSpelled(folder, name))
        if (Status deleted = DeleteAsSpelled(folder, file); !deleted) failures.push_back(deleted);
    for (const std::string& file : LibraryFilesAsSpelled(folder, source)) {
        const std::string extension = file.substr(source.size() + 1);
        if (extension.size() > kLongestCopiedExtension) continue;
        const Status copied = PlaceAsSpelled(folder, name + "." + extension,
                                             [&](AtomicFile& out) { return out.CopyFrom(folder + file); });
        if (!copied) failures.push_back(copied);
        else made.push_back(folder + name + "." + extension);
    }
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
    std::vector<Status> failures;
    MaterialState& m = suite.Material;
    m.ToolLibraryName = TrimBlanks(libraryName);
    m.ToolBase = ToolBasePath(suite.DataDirectory, suite.MachineStem, m.ToolLibraryName);
    m.TurretBase = TurretBasePath(suite.DataDirectory, suite.MachineStem, m.ToolLibraryName);
    if (Status written = WriteInitialLibraryFiles(m.ToolBase, m.TurretBase, suite.TurretStationCount, true); !written)
        failures.push_back(written);
    // The turret count belongs to the library's turret index.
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

std::vector<Status> CreateLibrary(const Suite& suite, const std::string& name, const std::string& source) {
    std::vector<Status> failures;
    const LibraryFolders folders = LibraryFoldersOf(suite);
    const std::string newName = TrimBlanks(name);
    const std::string from = TrimBlanks(source);
    std::vector<std::string> made;
    if (!from.empty() && from != kEmptySource) {
        CopyLibraryFiles(folders.Tools, from, newName, failures, made);
        CopyLibraryFiles(folders.Turrets, from, newName, failures, made);
    }
    WriteMissingInitialFiles(folders, newName, suite.TurretStationCount, failures, made);
    if (failures.empty()) return failures;
    // A library that could not be made whole (a full disk) is not left half made, where it
    // would pass for the library it should have been: what was made for it goes again.
    bool allRemoved = true;
    for (auto file = made.rbegin(); file != made.rend(); ++file) {
        std::error_code error;
        std::filesystem::remove(*file, error);
        if (error) {
            allRemoved = false;
            failures.push_back(Status::SystemFailure(*file, "is left of the library that was not made: it cannot be deleted",
                                                     error.value()));
        }
    }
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
    std::vector<Status> failures;
    const LibraryFolders folders = LibraryFoldersOf(suite);
    for (const std::string& name : names)
        for (const std::string* folder : {&folders.Tools, &folders.Turrets})
            for (const std::string& file : LibraryFilesAsSpelled(*folder, TrimBlanks(name)))
                if (Status deleted = DeleteAsSpelled(*folder, file); !deleted) failures.push_back(deleted);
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
            Tell(ui_, "Invalid Library Name !", true);
            Focus = LibraryFocus::NameBox;
            return false;
        case NewLibraryCheck::NotInPrograms:
            Tell(ui_, NcTextRefusal("Invalid Library Name !"), true);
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
