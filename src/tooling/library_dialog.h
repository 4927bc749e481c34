// The library dialog: select another tool library of the machine as the current one, create a
// library (empty or as a copy of another), delete libraries. The file work is in the procedures;
// the model holds what the dialog shows and runs its Ok, and the Qt form mirrors it.
//
// A library's files are matched by its name as spelled, never by a pattern built from it: a
// name may hold "(", "+", "." or blanks, and two libraries whose names differ only in letter
// case keep their files apart. Whether a library exists is asked ignoring case.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/list_selection.h"
#include "common/suite.h"
#include "platform/status.h"
#include "platform/ui.h"
#include "tooling/choice_list.h"
#include "tooling/tool_library_state.h"

namespace tarnivex {

// The current machine's tools and turrets folders, each ending in "/".
struct LibraryFolders {
    std::string Tools;
    std::string Turrets;
};
LibraryFolders LibraryFoldersOf(const Suite& suite);

// The files of the folder that belong to the library as its name is spelled: that name in that
// letter case, ".", and an extension without a further "."; "Shop" never takes "SHOP.A".
std::vector<std::string> LibraryFilesAsSpelled(const std::string& folder, const std::string& libraryName);

// Settles the tools and turrets folders (what a program that died in a step there left): a
// note that cannot be settled comes back, named with what to do.
std::vector<Status> FinishLibrarySteps(const Suite& suite);

// Makes the library current: name, tool and turret bases, its initial files where missing, its
// default tools (records 1 to 4 of "dft"; a missing file is made empty, and a record the file
// does not hold whole reads as cleared). The library is current even when a file could not be
// written or read; those failures come back. A library whose special-tool index is gone (it was
// deleted, or never made whole) is not made current: that comes back, naming the library. It is
// looked at under the turn that making and deleting libraries take: a library another program
// is deleting is waited for, then found gone.
std::vector<Status> SelectLibrary(Suite& suite, const std::string& libraryName);

enum class NewLibraryCheck { Valid, InvalidName, NotInPrograms, AlreadyExists };
// A new library's name, trimmed: a typed name (1 to 32 letters, digits, blanks and "&()+-._",
// no blank first, not "." or ".."), without "(" or ")" (the name stands in the programs' texts
// that may be comments), and no library of that name in any letter case.
NewLibraryCheck CheckNewLibraryName(const Suite& suite, const std::string& name);

// Creates the library: with a source other than "" or "Empty", in the tools folder and then in
// the turrets folder, deletes what already belongs to the new name and copies every file of the
// source whose extension has one to three characters; then writes the initial files the new
// library lacks. The source is only read, and the current library does not change. All its files
// are one step of the step journal: the library is there whole or not at all, and a program that
// dies on the way leaves a note that whoever next settles either folder completes. A file that
// could not be copied, written or deleted comes back, naming it and the cause; the library is
// then not made (nothing of it stays; any file that could not be put back is named), and a last
// entry says that it was not made. A source that is not there (deleted by another program
// since it was listed, or never made) is refused, naming it, and nothing is made.
std::vector<Status> CreateLibrary(const Suite& suite, const std::string& name, const std::string& source);
// As the dialog makes it: both folders held (tooling_hold.h), another program's step there waited
// for, naming it; none when the user kept a note that stands (told already); nothing at all when
// the user gave up waiting (the dialog stays as it was).
std::optional<std::vector<Status>> CreateLibrary(const Suite& suite, Ui& ui, const std::string& name,
                                                 const std::string& source);

// "Delete "Shop" ?" for one library, "Delete 2 Libraries ?" for more.
std::string DeleteLibrariesQuestion(const std::vector<std::string>& names);
// Deletes each library's files, in the order given, each library as one step of the step
// journal: it is whole or gone, and a program that dies on the way leaves a note that whoever
// next settles either folder completes. A library a file of which could not be deleted stays
// whole; the file comes back, naming it and the cause. A library none of whose files is there
// any more (another program deleted it since it was listed) comes back, saying so.
std::vector<Status> DeleteLibraries(const Suite& suite, const std::vector<std::string>& names);
// As the dialog deletes them, both folders held as for CreateLibrary: one wait for them all.
std::optional<std::vector<Status>> DeleteLibraries(const Suite& suite, Ui& ui, const std::vector<std::string>& names);

// ---- The dialog ---------------------------------------------------------------------------

enum class LibraryFocus { SelectList, NameBox, DeleteList };

class LibraryDialog {
public:
    LibraryDialog(Suite& suite, ToolLibraryState& state, Ui& ui);

    // Form_Load: lays the dialog out for state.LibraryMode and fills its list.
    void Load();
    // LibraryOk_Click: true when the dialog closes (the job is done, or No was answered); false
    // after a refusal, with Focus saying where the focus goes.
    bool Ok();
    // Form_Unload: LibraryMode back to none, the lists and the name emptied and hidden.
    void Unload();

    // The control that gets the focus when the dialog is shown, or after a refusal.
    LibraryFocus Focus = LibraryFocus::SelectList;

    std::string Caption;
    std::string ListLabel;
    std::string BoxLabel;
    std::string ComboLabel;
    bool ListFrameVisible = false;
    bool BoxFrameVisible = false;
    bool ComboFrameVisible = false;
    // LibraryList(1), single selection; LibraryList(2), several entries (DeleteSelected). The
    // mode's list is the one Visible.
    ChoiceList SelectList;
    ChoiceList DeleteList;
    std::vector<bool> DeleteSelected;
    // LibraryBox and LibraryCombo (Selected: the entry shown; Text when typed or set by code).
    std::string NameText;
    ChoiceList Combo;

    // Called with true before the deletes and with false after them (the hourglass pointer).
    std::function<void(bool)> Busy;

private:
    bool SelectOk();
    bool CreateOk();
    bool DeleteOk();
    // Settles the tools and turrets folders before a job, telling what was put in place and
    // offering to clear a note that cannot be settled; false while one stands.
    bool Settled();
    // Shows the failures of a job in one message.
    void Report(const std::vector<Status>& failures);

    Suite& suite_;
    ToolLibraryState& state_;
    Ui& ui_;
};

// What one mode of the dialog shows: its caption, the labels of its frames (empty: the frame is
// hidden), the list it fills and how (current library listed, selection mode, "Empty" offered as
// a source) and where the focus goes first.
struct LibraryDialogMode {
    std::int16_t Mode;
    const char* Caption;
    const char* ListLabel;
    const char* BoxLabel;
    const char* ComboLabel;
    ChoiceList LibraryDialog::*List;
    bool IncludeCurrent;
    ListSelection SelectionMode;
    bool ExtraSource;
    LibraryFocus Focus;
};
// The row of a LibraryModeValue; nullptr for none.
const LibraryDialogMode* LibraryDialogModeOf(std::int16_t mode);

}  // namespace tarnivex
