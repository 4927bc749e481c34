// The main window's edit-dialog entries and its set-up entries: data files in the text editor,
// "Restore Defaults", "Export System Setup" and "&Help".
#include <QApplication>

#include "common/forms/dialog_support.h"
#include "common/forms/edit_form.h"
#include "frontend/data_files.h"
#include "common/files/editor_launch.h"
#include "frontend/forms/front_end.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {
bool InRange(int index, int last) { return index >= 1 && index <= last; }
std::string Indexed(const char* key, int index) { return std::string(key) + "(" + std::to_string(index) + ")"; }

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
    if (key == "DataFileGeneral(1)") EditEditorSettings(ui_, suite_.ProgramDirectory, true, showWindow);
    else OpenInEditor(ui_, suite_.ProgramDirectory, file, true, true, showWindow);
    EnableFrontEndMenus(menus_, suite_);
    ApplyMenus();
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
    {
        HourglassOn hourglass;
        failures = RestoreDefaultFiles(suite_);
    }
    if (!failures.empty()) Tell(ui_, RestoreFailureMessage(failures), true);
    EnableFrontEndMenus(menus_, suite_);
    ApplyMenus();
}

void FrontEnd::ExportSystem_Click(int index) {
    if (!InRange(index, 2)) return;
    // Both entries export the current machine.
    DisableFrontEndMenus(menus_);
    ApplyMenus();
    if (AskExportSystem(ui_) && ExportDriveReady(suite_, ui_)) {
        Status exported;
        {
            HourglassOn hourglass;
            exported = ExportSystemFiles(suite_, suite_.Devices.DriveFolder("A:"));
        }
        if (!exported) Tell(ui_, ExportFailureMessage(exported), true);
    }
    EnableFrontEndMenus(menus_, suite_);
    ApplyMenus();
}

void FrontEnd::Manuals_Click() { OpenFrontEndManual(suite_, ui_); }

}  // namespace tarnivex
