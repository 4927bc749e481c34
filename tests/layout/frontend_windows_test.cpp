// The windows of the front end Tarnivex32: its main window and every dialog of its menus, the
// shared dialogs (machine, directory, search, file, edit) as the front end shows them.
#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "common/forms/directory_form.h"
#include "common/forms/edit_form.h"
#include "common/forms/file_form.h"
#include "common/forms/machine_form.h"
#include "common/forms/search_form.h"
#include "frontend/forms/browsend_form.h"
#include "frontend/forms/external_form.h"
#include "frontend/forms/front_end.h"
#include "frontend/forms/news_form.h"
#include "frontend/forms/rainer_form.h"
#include "frontend/forms/receive_form.h"
#include "frontend/forms/restore_form.h"
#include "frontend/forms/send_form.h"
#include "frontend/front_end_settings.h"
#include "window_table.h"

namespace tarnivex::test {
namespace {

// The front end's suite loaded as it starts, with the list guard its dialogs share.
struct FrontEndSite {
    // Both pointers are non-owning: the suite and the flag belong to the Site, so a FrontEndSite
    // can be copied and dropped freely but is of no use once its Site has gone.
    Suite* suite = nullptr;
    // Starts at 0 and is made anew by each call of Loaded, so one row's flag never reaches another
    // row. The machine and directory dialogs are built without it.
    std::int16_t* busy = nullptr;
};
// Common start for the dialogs that are built directly, without a main window. The send and
// receive dialogs take the other way, through KeptMainWindow and a menu entry.
FrontEndSite Loaded(Site& s) {
    Suite& suite = s.NewSuite(ProgramVariant::Tarnivex32);
    // EXPECT rather than ASSERT, because ASSERT can be used only in functions that return void. A
    // failed load is therefore recorded and the helper still goes on to hand out the suite.
    EXPECT_TRUE(LoadSettings(suite, s.ui, nullptr).Ok);
    return {&suite, &s.Keep(std::int16_t{0})};
}

// Does not go through Loaded: the window gets a new suite and its own Form_Load has to succeed on
// it. The caller receives a bare pointer, which KeptMainWindow wraps in a unique_ptr and the first
// table row passes straight on.
FrontEnd* MainWindow(Site& s) {
    auto* w = new FrontEnd(s.NewSuite(ProgramVariant::Tarnivex32), s.ui);
    EXPECT_TRUE(w->Form_Load().Ok);
    return w;
}

// The main window kept with the row, its communications dialog opened by the menu entry.
FrontEnd& KeptMainWindow(Site& s) {
    // The Site has to own the window, since a local unique_ptr would destroy it on return while
    // the row still uses the dialog obtained from it. Moving the pointer into the Site does not
    // move the window, so the reference returned stays good.
    auto& window = s.Keep(std::unique_ptr<FrontEnd>(MainWindow(s)));
    return *window;
}
// `entry` is the menu action's name and decides what the same dialog is opened for: "CommsItem(1)"
// for a program, "ExecItem(1)" for the executive.
SendForm* Send(Site& s, const char* entry) {
    FrontEnd& window = KeptMainWindow(s);
    window.MenuAction(entry)->trigger();
    QCoreApplication::processEvents();  // the menus' handlers are queued
    // Asked for only after the events have run; straight after trigger() the queued handler would
    // not yet have opened the dialog.
    return window.SendDialog();
}
ReceiveForm* Receive(Site& s) {
    FrontEnd& window = KeptMainWindow(s);
    window.MenuAction("CommsItem(2)")->trigger();
    // Same queued handler as in Send: without this pass the dialog would be asked for before the
    // menu entry had taken effect.
    QCoreApplication::processEvents();
    return window.ReceiveDialog();
}

// Has the signature of a row's builder, so the table names it directly; helpers that need a mode
// are wrapped in a lambda that supplies it.
QWidget* Machine(Site& s) {
    FrontEndSite f = Loaded(s);
    auto* w = new MachineForm(*f.suite, s.ui, {});
    w->Form_Load();
    return w;
}

// The rows use modes 1 to 4: change, create, rename and delete. One form class serves all four,
// with a different height for some of them, such as 2145 twips for create against 5135 for change.
QWidget* Directory(Site& s, int mode) {
    FrontEndSite f = Loaded(s);
    auto* w = new DirectoryForm(*f.suite, s.ui, mode);
    w->Form_Load();
    return w;
}

SearchForm* Search(Site& s, int mode) {
    FrontEndSite f = Loaded(s);
    // The machine stem is read from the suite after Loaded has run the settings load, so the
    // search starts from the machine those settings selected.
    auto* w = new SearchForm(*f.suite, s.ui, mode, f.suite->MachineStem, *f.busy);
    w->Form_Load();
    return w;
}

// The results of a search for every drawing and program of the machine.
SearchForm* SearchResults(Site& s) {
    SearchForm* w = Search(s, 3);
    w->show();
    // click() acts like a press by the user and does nothing on a disabled button, so the criteria
    // must be acceptable just as Form_Load leaves them. The row then expects 8685 by 5745 twips
    // instead of the 4800 by 2110 of the criteria view.
    w->CriteriaOk->click();
    return w;
}

QWidget* Files(Site& s, int mode) {
    FrontEndSite f = Loaded(s);
    // The mapped action is dereferenced at once, so `mode` must be an item that FileActionOfItem
    // knows. The rows pass 1 to 5: delete, rename, copy one file, move and copy several.
    auto* w = new FileForm(*f.suite, s.ui, *FileActionOfItem(mode), *f.busy);
    w->Form_Load();
    return w;
}

QWidget* Restore(Site& s) {
    FrontEndSite f = Loaded(s);
    auto* w = new RestoreForm(*f.suite, s.ui, *f.busy, {});
    w->Form_Load();
    return w;
}

QWidget* External(Site& s, std::int16_t mode) {
    FrontEndSite f = Loaded(s);
    // Qualified because reverse engineering has an ExternalForm of its own in another namespace.
    // Modes 1 and 2 import, 3 and 4 export; the even ones are the "as" variants for a single file.
    auto* w = new frontend::ExternalForm(*f.suite, s.ui, mode, *f.busy);
    w->Form_Load();
    return w;
}

QWidget* Edit(Site& s, int mode) {
    FrontEndSite f = Loaded(s);
    // As with the file actions, the result is dereferenced unchecked, so a new row needs a mode
    // that EditActionOfMode maps; 1 to 7 are in use.
    auto* w = new EditForm(*f.suite, s.ui, *EditActionOfMode(mode), *f.busy, {});
    w->Form_Load();
    return w;
}

QWidget* Rainer(Site& s, int action) {
    FrontEndSite f = Loaded(s);
    auto* w = new RainerForm(*f.suite, s.ui, action, *f.busy, {});
    w->Form_Load();
    return w;
}

QWidget* Browse(Site& s) {
    FrontEndSite f = Loaded(s);
    // Kept by the Site instead of being a local, so that it still exists after this function
    // returns, while the dialog is in use.
    auto& selection = s.Keep(SendSelection{});
    auto* w = new BrowsendForm(*f.suite, s.ui, selection, {}, *f.busy);
    w->Form_Load();
    return w;
}

// The background receive's notice, as a busy day leaves it: a program replaced, a rest kept
// aside in a folder with a long path, a port that failed.
QWidget* News(Site& s) {
    // Needs neither a suite nor settings. The three texts are sample wording: the port, the
    // replaced program and the kept file are only named in them, and nothing is received here.
    auto* w = new NewsForm;
    w->Add({"\"B101\" In Tarnivex For Punch One 20 Station Was Replaced By A Received Program !",
            "Incomplete Data Received On COM1 !\n\n420 Characters Came After A Transfer Was Cut Off, Up To Its End Of "
            "Program, With No Program Header Before Them: They Continue That Transfer.\n\nThe Data Received Was Kept As " +
                s.Jobs() + "PUNCH1/Tarnivex/PLATE Rest.rcv",
            "Port COM1 (/dev/ttyUSB0) Failed !\n\nthe device hung up\n\nThe Background Receive Is Waiting For The Port: It "
            "Tries The Port Again Every 3 Seconds And Listens As Soon As It Opens."});
    // Leaves the notice hidden whatever Add did to its visibility, so the row hands it over
    // unshown.
    w->hide();
    return w;
}

// Each row gives a test name, a builder and, for some windows, a width and height in twips. A twip
// is 1/1440 inch, so Twips(4800) stands for 3 1/3 inches. Rows without the pair leave that member
// at its default.
const WindowRow kFrontEndWindows[] = {
    {"Tarnivex32_FrontEnd", [](Site& s) -> QWidget* { return MainWindow(s); }},
    {"Tarnivex32_SelectMachine", Machine, {Twips(4800), Twips(5135)}},
    {"Tarnivex32_ChangeDirectory", [](Site& s) { return Directory(s, 1); }, {Twips(4800), Twips(5135)}},
    {"Tarnivex32_CreateDirectory", [](Site& s) { return Directory(s, 2); }, {Twips(4800), Twips(2145)}},
    {"Tarnivex32_RenameDirectory", [](Site& s) { return Directory(s, 3); }, {Twips(4800), Twips(5865)}},
    {"Tarnivex32_DeleteDirectory", [](Site& s) { return Directory(s, 4); }, {Twips(4800), Twips(5135)}},
    {"Tarnivex32_FileSearch", [](Site& s) -> QWidget* { return Search(s, 3); }, {Twips(4800), Twips(2110)}},
    {"Tarnivex32_FileSearch_Results", [](Site& s) -> QWidget* { return SearchResults(s); },
     {Twips(8685), Twips(5745)}},
    {"Tarnivex32_DeleteFiles", [](Site& s) { return Files(s, 1); }, {Twips(4800), Twips(5865)}},
    {"Tarnivex32_RenameFile", [](Site& s) { return Files(s, 2); }, {Twips(4800), Twips(6595)}},
    {"Tarnivex32_CopyFile", [](Site& s) { return Files(s, 3); }, {Twips(4800), Twips(6595)}},
    {"Tarnivex32_MoveFiles", [](Site& s) { return Files(s, 4); }, {Twips(4800), Twips(7325)}},
    {"Tarnivex32_CopyFiles", [](Site& s) { return Files(s, 5); }, {Twips(4800), Twips(7325)}},
    {"Tarnivex32_RestoreDrawing", Restore},
    {"Tarnivex32_ImportFiles", [](Site& s) { return External(s, 1); }},
    {"Tarnivex32_ImportFileAs", [](Site& s) { return External(s, 2); }},
    {"Tarnivex32_ExportFiles", [](Site& s) { return External(s, 3); }},
    {"Tarnivex32_ExportFileAs", [](Site& s) { return External(s, 4); }},
    {"Tarnivex32_RainerExport", [](Site& s) { return Rainer(s, 1); }, {Twips(4800), Twips(5865)}},
    {"Tarnivex32_RainerImport", [](Site& s) { return Rainer(s, 2); }, {Twips(4800), Twips(5865)}},
    {"Tarnivex32_RainerDelete", [](Site& s) { return Rainer(s, 3); }, {Twips(4800), Twips(5865)}},
    {"Tarnivex32_EditProgram", [](Site& s) { return Edit(s, 1); }},
    {"Tarnivex32_NewProgram", [](Site& s) { return Edit(s, 2); }},
    {"Tarnivex32_ViewSetupSheet", [](Site& s) { return Edit(s, 3); }},
    {"Tarnivex32_ViewNestReport", [](Site& s) { return Edit(s, 4); }},
    {"Tarnivex32_RenumberProgram", [](Site& s) { return Edit(s, 5); }},
    {"Tarnivex32_StripNumbers", [](Site& s) { return Edit(s, 6); }},
    {"Tarnivex32_RemoveSpaces", [](Site& s) { return Edit(s, 7); }},
    {"Tarnivex32_SendProgram", [](Site& s) -> QWidget* { return Send(s, "CommsItem(1)"); },
     {Twips(8805), Twips(5475)}},
    {"Tarnivex32_SendProgram_Sending",
     [](Site& s) -> QWidget* {
         SendForm* w = Send(s, "CommsItem(1)");
         // Switches the open dialog to its sending view by a direct call; the row's size
         // accordingly drops from 8805 by 5475 twips to 4800 by 2250.
         w->SendingLayout(1462);
         return w;
     },
     {Twips(4800), Twips(2250)}},
    {"Tarnivex32_SendExecutive", [](Site& s) -> QWidget* { return Send(s, "ExecItem(1)"); },
     {Twips(4800), Twips(5865)}},
    {"Tarnivex32_SendProgram_Browse", Browse},
    {"Tarnivex32_ReceiveProgram", [](Site& s) -> QWidget* { return Receive(s); }, {Twips(4800), Twips(2925)}},
    {"Tarnivex32_ReceiveProgram_Receiving",
     [](Site& s) -> QWidget* {
         ReceiveForm* w = Receive(s);
         // The transfer view is set by hand on the dialog the menu opened, which takes the
         // expected height from 2925 to 2250 twips at the same width.
         w->ShowTransferLayout();
         return w;
     },
     {Twips(4800), Twips(2250)}},
    {"Tarnivex32_BackgroundReceiveNotice", News},
};

// ValuesIn copies the rows and GoogleTest runs the WindowTable tests once for each. Names within
// one instantiation must be unique, so a new row needs a name of its own.
INSTANTIATE_TEST_SUITE_P(FrontEnd, WindowTable, ::testing::ValuesIn(kFrontEndWindows), RowName);

}  // namespace
}  // namespace tarnivex::test
