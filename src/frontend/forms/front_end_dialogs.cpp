// The main window's file-management entries: each shows its dialog modally with the menus
// disabled, then runs its after-steps.
#include <QCoreApplication>

#include "common/forms/directory_form.h"
#include "common/forms/file_form.h"
#include "common/forms/machine_form.h"
#include "common/forms/search_form.h"
#include "common/last_file.h"
#include "common/suite_config.h"
#include "common/files/program_files.h"
#include "frontend/forms/front_end.h"
#include "frontend/forms/restore_form.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {
// Menu indexes count from 1: with a last of 4, 1 to 4 pass and 0 or 5 is refused.
bool InRange(int index, int last) { return index >= 1 && index <= last; }
}  // namespace

void FrontEnd::MachineItem_Click() {
    DisableFrontEndMenus(menus_);
    ApplyMenus();
    // The dialog is handed two steps to run itself: loading the default material and reopening the
    // background receive.
    MachineForm form(suite_, ui_, {[this] { LoadDefaultMaterial(suite_, ui_); }, [this] { OpenBackgroundReceive(); }},
                     this);
    form.Form_Load();
    form.exec();
    // A Status tests false when it holds a failure, so this branch is the failed one. It returns
    // with the menus still disabled.
    if (!form.Failure()) {
        // The new machine's data files did not load: the program cannot go on.
        Fail(form.Failure());
        return;
    }
    // The menu state is settled first; ApplyMenus comes last because only then does the menu bar
    // show it.
    ShowMenus(menus_, suite_);
    ShowStatus();
    EnableFrontEndMenus(menus_, suite_);
    ApplyMenus();
}

void FrontEnd::DirectoryItem_Click(int index) {
    if (!InRange(index, 4)) return;
    DisableFrontEndMenus(menus_);
    ApplyMenus();
    DirectoryForm form(suite_, ui_, index, this);
    form.Form_Load();
    form.exec();
    ShowStatus();
    EnableFrontEndMenus(menus_, suite_);
    ApplyMenus();
}

void FrontEnd::SearchItem_Click() {
    DisableFrontEndMenus(menus_);
    ApplyMenus();
    SearchForm form(suite_, ui_, 3, std::string(), DialogBusy, this);
    form.Form_Load();
    form.exec();
    const SearchResult& result = form.Result;
    // With nothing found, the job folder and the last file stay as they were.
    if (result.Found != 0) {
        if (result.Directory != suite_.JobDirectoryName) {
            ChangeJobFolder(suite_, ui_, result.Directory);
            ShowStatus();
        }
        // The folder is read from the suite after any change above, so the name is saved with the
        // job folder then in force.
        SaveLastFile(suite_, suite_.JobDirectoryName, result.Name);
    }
    EnableFrontEndMenus(menus_, suite_);
    ApplyMenus();
}

void FrontEnd::FileItem_Click(int index) {
    // An index without an action leaves here before the menus are disabled, so nothing has to be
    // enabled again.
    const auto action = FileActionOfItem(index);
    if (!action) return;
    DisableFrontEndMenus(menus_);
    ApplyMenus();
    FileForm form(suite_, ui_, *action, DialogBusy, this);
    form.Form_Load();
    form.exec();
    ShowStatus();
    EnableFrontEndMenus(menus_, suite_);
    ApplyMenus();
}

void FrontEnd::RestoreItem_Click() {
    // Tested before the menus are disabled, so the early return leaves them untouched. The stem is
    // joined to "drw" as it stands, without a separator.
    if (!FileExists(suite_.UndoStem + "drw")) {
        Tell(ui_, "No Restorable Drawing Available !", true);
        return;
    }
    DisableFrontEndMenus(menus_);
    ApplyMenus();
    // The status line is refreshed through the callback, so no ShowStatus follows exec here.
    RestoreForm form(suite_, ui_, DialogBusy, [this] { ShowStatus(); }, this);
    form.Form_Load();
    form.exec();
    EnableFrontEndMenus(menus_, suite_);
    ApplyMenus();
}

}  // namespace tarnivex
