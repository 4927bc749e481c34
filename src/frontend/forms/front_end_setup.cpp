// The main window's edit-dialog entries and its set-up entries: data files in the text editor,
// "Restore Defaults", "Export System Setup" and "&Help".
#include <optional>
#include <string>
#include <utility>

#include <QApplication>

#include "common/forms/dialog_support.h"
#include "common/forms/edit_form.h"
#include "frontend/receive/background_receive.h"
#include "frontend/data_files.h"
#include "common/files/editor_launch.h"
#include "frontend/forms/front_end.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {
bool InRange(int index, int last) { return index >= 1 && index <= last; }
std::string Indexed(const char* key, int index) { return std::string(key) + "(" + std::to_string(index) + ")"; }

// The background receive's settings as they are now: what an edit or a restore is measured by.
std::optional<std::string> BackgroundSettingsNow(const Suite& suite) {
    auto bytes = ReadFileBytes(suite.ProgramDirectory + kBackgroundSettingsFile);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

}  // namespace

void FrontEnd::ShowEditForm(EditAction action) {
    DisableFrontEndMenus(menus_);
    ApplyMenus();
    EditForm form(suite_, ui_, action, DialogBusy, [this] { ShowStatus(); }, this);
    form.Form_Load();
    form.exec();
    EnableFrontEndMenus(menus_, suite_);
    ApplyMenus();
}

void FrontEnd::EditItem_Click(int index) {
    static constexpr EditAction kItems[] = {EditAction::EditProgram, EditAction::NewProgram};
    if (InRange(index, 2)) ShowEditForm(kItems[index - 1]);
}
void FrontEnd::StripItem_Click(int index) {
    static constexpr EditAction kItems[] = {EditAction::Renumber, EditAction::StripNumbers, EditAction::RemoveSpaces};
    if (InRange(index, 3)) ShowEditForm(kItems[index - 1]);
}
void FrontEnd::ViewItem_Click(int index) {
    static constexpr EditAction kItems[] = {EditAction::ViewSetupSheet, EditAction::ViewReport};
    if (InRange(index, 2)) ShowEditForm(kItems[index - 1]);
}

void FrontEnd::EditDataFile(const std::string& key) {
    const std::string file = DataFilePath(suite_, key);
    if (file.empty()) return;
    DisableFrontEndMenus(menus_);
    ApplyMenus();
    const bool wasVisible = isVisible();
    const auto showWindow = [this, wasVisible](bool visible) {
        if (wasVisible) setVisible(visible);
    };
    // "Text Editor" first makes sure "Editor.cfg" names an editor that is there.
    const auto background = BackgroundSettingsNow(suite_);
    if (key == "DataFileGeneral(1)") EditEditorSettings(ui_, suite_.ProgramDirectory, true, showWindow);
    else OpenInEditor(ui_, suite_.ProgramDirectory, file, true, true, showWindow);
    ApplyBackgroundSettings(background);
    EnableFrontEndMenus(menus_, suite_);
    ApplyMenus();
}

// Settings changed under a running background receive take effect at once, as a machine change
// does: the port, the time-out and the framing are those of the file from now on.
void FrontEnd::ApplyBackgroundSettings(const std::optional<std::string>& before) {
    if (BackgroundSettingsNow(suite_) == before) return;
    OpenBackgroundReceive();
    ShowStatus();
}

void FrontEnd::DataFileGeneral_Click(int index) { EditDataFile(Indexed("DataFileGeneral", index)); }
void FrontEnd::DataFileMachine_Click(int index) { EditDataFile(Indexed("DataFileMachine", index)); }
void FrontEnd::DataFileDrawing_Click(int index) { EditDataFile(Indexed("DataFileDrawing", index)); }
void FrontEnd::DataFileProgram_Click(int index) { EditDataFile(Indexed("DataFileProgram", index)); }
void FrontEnd::DataFileComms_Click(int index) { EditDataFile(Indexed("DataFileComms", index)); }
void FrontEnd::DataFileManuals_Click(int index) { EditDataFile(Indexed("DataFileManuals", index)); }

void FrontEnd::RestoreDefaults_Click() {
    if (!AskRestoreDefaults(suite_, ui_)) return;
    DisableFrontEndMenus(menus_);
    ApplyMenus();
    std::vector<Status> failures;
    const auto background = BackgroundSettingsNow(suite_);
    {
        HourglassOn hourglass;
        failures = RestoreDefaultFiles(suite_, ui_);
    }
    ApplyBackgroundSettings(background);
    if (!failures.empty() && !RestoreFailuresShown(failures)) Tell(ui_, RestoreFailureMessage(failures), true);
    EnableFrontEndMenus(menus_, suite_);
    ApplyMenus();
}

void FrontEnd::ExportSystem_Click(int index) {
    if (!InRange(index, 2)) return;
    // Both entries export the current machine.
    DisableFrontEndMenus(menus_);
    ApplyMenus();
    if (AskExportSystem(ui_)) {
        if (const std::string floppy = ExportFloppyFolder(suite_, ui_); !floppy.empty()) {
            Status exported;
            {
                HourglassOn hourglass;
                exported = ExportSystemFiles(suite_, ui_, floppy);
            }
            if (!exported && !exported.AlreadyShown) Tell(ui_, ExportFailureMessage(exported), true);
        }
    }
    EnableFrontEndMenus(menus_, suite_);
    ApplyMenus();
}

void FrontEnd::Manuals_Click() { OpenFrontEndManual(suite_, ui_); }

}  // namespace tarnivex
