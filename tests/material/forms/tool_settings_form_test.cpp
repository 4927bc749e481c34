/*
 * Opens the ToolSettings editor in a chosen mode, changes its controls, presses Ok and compares
 * the stored record, the request file and the messages with what is expected. Mode 1 adds a set
 * and mode 2 edits the one named in state, while mode 4 takes the material and set number from the
 * request file and writes the chosen number back there. Open fills the shared state before it
 * builds an editor, and a request has to be written before Open(4). Stored sets are numbered from
 * 1 but the records vector from 0, so Record(3) belongs to records[2].
 */
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "platform/qt/qt_text.h"
#include "material/forms/tool_settings.h"
#include "material/press_lists.h"
#include "material_forms_fixture.h"

namespace tarnivex::test {
namespace {

// Pairs an entry's text with its number, so one comparison covers order, caption and item data. An
// entry without data would read as 0.
std::vector<PressListEntry> ItemsWithData(const QComboBox* box) {
    std::vector<PressListEntry> out;
    for (int i = 0; i < box->count(); ++i)
        out.push_back({FromQString(box->itemText(i)), static_cast<std::int16_t>(box->itemData(i, Qt::UserRole).toInt())});
    return out;
}

std::string Text(const QComboBox* box) { return FromQString(box->currentText()); }

// The tests count on the numbers of the stored sets: 2 is "thin", 3 is "Brass", 5 is "alu", and 4
// shows an empty description.
class ToolSettingsTest : public MaterialFormsTest {
protected:
    void SetUp() override { StartProgram(); }
    // The editor opened in a mode on a set.
    std::unique_ptr<ToolSettings> Open(std::int16_t mode, std::int32_t index = 0, const std::string& name = "") {
        // The state is complete before the editor is built and loaded from it. The editor comes
        // back loaded but not shown, so a test about focus or visibility calls show itself.
        state.SettingsMode = mode;
        state.RequestMode = mode == 4 ? 5 : 4;  // as the request's dispatch leaves it
        state.CurrentSettingsIndex = index;
        state.CurrentSettingsName = name;
        auto editor = std::make_unique<ToolSettings>(suite, state, ui, ToolSettingsLayoutOf(suite.Variant));
        editor->Form_Load();
        return editor;
    }
};

TEST_F(ToolSettingsTest, ControlsCaptionsListsAndTabOrder) {
    auto e = Open(2, 1, "Default");
    EXPECT_EQ(e->windowTitle(), "Tool Settings");
    EXPECT_EQ(e->Label[0]->text(), "Settings Description");
    EXPECT_EQ(e->Label[1]->text(), "Feed Rate (%) : ");
    EXPECT_EQ(e->Label[2]->text(), "Punching Speed : ");
    EXPECT_EQ(e->NibbleCheck->text(), "Allow Nibbling :");
    EXPECT_EQ(e->SwitchLabel[0]->text(), "Switch Status");
    EXPECT_EQ(e->SwitchLabel[2]->text(), "Ignore Punch Pressure : ");
    EXPECT_EQ(e->SwitchLabel[4]->text(), "Press Air Blow : ");
    EXPECT_EQ(e->PressModeLabel[0]->text(), "Press Mode");
    EXPECT_EQ(e->PressModeLabel[1]->text(), "M-Code");
    EXPECT_EQ(e->SettingsOk->text(), "Ok");
    EXPECT_EQ(e->SettingsCncl->text(), "Cancel");
    EXPECT_TRUE(e->SettingsOk->isDefault());
    EXPECT_TRUE(e->DescriptionCombo->isEditable());
    EXPECT_TRUE(e->PercentCombo->isEditable());
    EXPECT_FALSE(e->RamSpeedList->isEditable());

    // Every option in one group, ids 0 to 7, with its caption.
    const auto captions = PressFunctionCaptions(PressEditor::Settings);
    // The id has to equal the index, since checkedId is read as the number of the press mode.
    for (int n = 0; n <= 7; ++n) {
        EXPECT_EQ(e->PressModeGroup->id(e->PressModeOption[static_cast<std::size_t>(n)]), n);
        EXPECT_EQ(FromQString(e->PressModeOption[static_cast<std::size_t>(n)]->text()), captions[static_cast<std::size_t>(n)]);
    }
    // The lists with their item data, as the lists define them.
    EXPECT_EQ(Items(e->PercentCombo), FeedRateEntries(PressEditor::Settings));
    EXPECT_EQ(ItemsWithData(e->RamSpeedList), RamSpeedEntries(PressEditor::Settings));
    // Press modes 0 and 1 have no M-code list, so these loops start at 2.
    for (int n = 2; n <= 7; ++n)
        EXPECT_EQ(ItemsWithData(e->MCodeList[static_cast<std::size_t>(n)]), MCodeEntries(PressEditor::Settings, n)) << n;
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(ItemsWithData(e->SwitchList[static_cast<std::size_t>(k)]), SwitchEntries()) << k;

    // Tab order: left column, then each press mode followed by its M-code list, then the buttons.
    std::vector<QWidget*> expected{e->DescriptionCombo, e->NibbleCheck, e->PercentCombo, e->RamSpeedList};
    for (int k = 1; k <= 4; ++k) expected.push_back(e->SwitchList[static_cast<std::size_t>(k)]);
    for (int n = 0; n <= 7; ++n) {
        expected.push_back(e->PressModeOption[static_cast<std::size_t>(n)]);
        if (n >= 2) expected.push_back(e->MCodeList[static_cast<std::size_t>(n)]);
    }
    expected.push_back(e->SettingsOk);
    expected.push_back(e->SettingsCncl);
    // The focus chain also runs through widgets that are not in the expected list, so only the
    // expected ones are collected. It is a ring: the walk stops when enough are found or when it
    // is back at the first control.
    std::vector<QWidget*> chain{expected.front()};
    for (QWidget* w = expected.front()->nextInFocusChain(); chain.size() < expected.size() && w != expected.front();
         w = w->nextInFocusChain())
        if (std::find(expected.begin(), expected.end(), w) != expected.end()) chain.push_back(w);
    EXPECT_EQ(chain, expected);
}

TEST_F(ToolSettingsTest, AStoredSetIsShownAndReadBackUnchanged) {
    auto e = Open(2, 3, "Brass");
    EXPECT_EQ(Text(e->DescriptionCombo), "Brass");
    EXPECT_FALSE(e->NibbleCheck->isChecked());
    EXPECT_EQ(Text(e->PercentCombo), "250");
    EXPECT_EQ(Text(e->RamSpeedList), "M683");
    EXPECT_TRUE(e->PressModeOption[5]->isChecked());
    // The first two texts only fill the places of modes 0 and 1, so that the mode number can serve
    // as the index.
    const char* mcodes[] = {"", "", "M12", "M501", "M509", "M570", "M569", "M529"};
    for (int n = 2; n <= 7; ++n) EXPECT_EQ(Text(e->MCodeList[static_cast<std::size_t>(n)]), mcodes[n]) << n;
    const char* switches[] = {"", "No", "Yes", "Default", "No"};
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(Text(e->SwitchList[static_cast<std::size_t>(k)]), switches[k]) << k;
    // Filling the controls from the record must not count as a change by the user.
    EXPECT_FALSE(e->SettingsChanged());

    e->SettingsOk->click();
    EXPECT_EQ(e->result(), QDialog::Accepted);
    // An unchanged set goes through the controls and back without losing a value.
    EXPECT_EQ(Record(3), records[2]);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(state.SettingsMode, 0);
}

TEST_F(ToolSettingsTest, EveryControlIsStoredAsChosen) {
    auto e = Open(2, 2, "thin");
    e->NibbleCheck->setChecked(true);
    // Rounded to a whole percent with halves going to the even number, so 13.5 is stored as 14; in
    // the next test 12.5 becomes 12.
    e->PercentCombo->setEditText("13.5");
    e->RamSpeedList->setCurrentIndex(6);
    e->PressModeOption[0]->setChecked(true);
    for (int n = 2; n <= 7; ++n) e->MCodeList[static_cast<std::size_t>(n)]->setCurrentIndex(e->MCodeList[static_cast<std::size_t>(n)]->count() - 1);
    Choose(e->SwitchList[1], "Yes");
    Choose(e->SwitchList[2], "No");
    Choose(e->SwitchList[4], "Yes");
    EXPECT_TRUE(e->SettingsChanged());
    e->SettingsOk->click();
    PunchSettings expected = Set("thin", 14, 6);
    expected.AllowNibbling = -1;
    expected.Function = 0;
    // M-code list n is stored at MCode[n - 2]: the last entry of list 2 gives the 1 in front and
    // that of list 7 the 20 at the end.
    expected.MCode = {1, 2, 4, 10, 10, 20};
    // Switch list k is stored at Switch[k - 1], with 1 for "Yes", -1 for "No" and 0 for "Default".
    // List 3 was not touched and stays 0.
    expected.Switch = {1, -1, 0, 1};
    EXPECT_EQ(Record(2), expected);
}

TEST_F(ToolSettingsTest, FeedTextsAreReadAsTheBoxHoldsThem) {
    // "Default" is matched with its capital letter and stored as -999; "default" is read as a
    // number and gives 0. Otherwise the leading number counts, so " 55 %" gives 55 and "abc" gives
    // 0. A negative feed such as -5 is stored as typed, but the next editor shows it as "Default".
    struct Case {
        const char* typed;
        std::int16_t stored;
        const char* shownNext;
    } cases[] = {{"Default", -999, "Default"}, {"default", 0, "0"},  {"75", 75, "75"},    {"12.5", 12, "12"},
                 {"abc", 0, "0"},              {"-5", -5, "Default"}, {"", 0, "0"},      {" 55 %", 55, "55"}};
    for (const auto& c : cases) {
        auto e = Open(2, 5, "alu");
        e->PercentCombo->setEditText(c.typed);
        e->SettingsOk->click();
        EXPECT_EQ(Record(5).FeedPercent, c.stored) << c.typed;
        // A new editor on the same set shows how the stored number is read back.
        EXPECT_EQ(Text(Open(2, 5, "alu")->PercentCombo), c.shownNext) << c.typed;
    }
    // A feed beyond 16 bits is refused and nothing is written.
    auto e = Open(2, 5, "alu");
    const std::string before = Read(StorePath());
    // 40000 is above 32767, the largest value of the 16-bit field.
    e->PercentCombo->setEditText("40000");
    ui.Answer(MessageAnswer::Ok);
    e->SettingsOk->click();
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Invalid Feed Rate (%) !"});
    EXPECT_EQ(ui.messages[0].beep, true);
    EXPECT_EQ(Read(StorePath()), before);
    EXPECT_NE(e->result(), QDialog::Accepted);
}

TEST_F(ToolSettingsTest, ValuesOutsideTheirListsShowNoChoiceAndAreKept) {
    // Ram speed 9, press mode 12, M-codes 3, 11 and 21 and switches 5 and -3 lie outside what the
    // lists offer.
    PunchSettings damaged = Set("Odd", 10, 9);
    damaged.Function = 12;
    damaged.MCode = {0, 3, 0, 11, 0, 21};
    damaged.Switch = {5, -3, 0, 0};
    // Appended as the seventh record, which is the number Open asks for below.
    records.push_back(damaged);
    WriteStore(records);
    auto e = Open(2, 7, "Odd");
    EXPECT_EQ(e->RamSpeedList->currentIndex(), -1);
    EXPECT_EQ(e->PressModeGroup->checkedId(), -1);
    EXPECT_EQ(e->MCodeList[3]->currentIndex(), -1);
    EXPECT_EQ(e->MCodeList[5]->currentIndex(), -1);
    EXPECT_EQ(e->MCodeList[7]->currentIndex(), -1);
    // Only the sign of a switch counts: 5 shows as "Yes" and -3 as "No", and Ok stores them as 1
    // and -1.
    EXPECT_EQ(Text(e->SwitchList[1]), "Yes");
    EXPECT_EQ(Text(e->SwitchList[2]), "No");
    e->SettingsOk->click();
    // Where a list shows no choice, the old number is kept: ram speed 9 and the three M-codes are
    // written back as they were.
    PunchSettings expected = damaged;
    expected.Function = 0;  // a press mode outside 0 to 7 becomes "Default"
    expected.Switch = {1, -1, 0, 0};
    EXPECT_EQ(Record(7), expected);
}

TEST_F(ToolSettingsTest, AddAndEditListTheNamedSetsSortedWithDefaultOnlyInEdit) {
    auto add = Open(1);
    // The order ignores letter case, since "alu" comes before "Brass".
    EXPECT_EQ(Items(add->DescriptionCombo), (std::vector<std::string>{"alu", "Brass", "thin"}));
    EXPECT_EQ(add->DescriptionCombo->currentIndex(), -1);
    EXPECT_EQ(Text(add->DescriptionCombo), "");
    EXPECT_EQ(Text(add->PercentCombo), "Default");  // the "Default" set shown
    EXPECT_TRUE(add->NibbleCheck->isChecked());
    // The entries carry the numbers of their sets, because after sorting a row no longer tells
    // which record it stands for.
    for (int i = 0; i < add->DescriptionCombo->count(); ++i)
        EXPECT_EQ(add->DescriptionCombo->itemData(i, Qt::UserRole).toInt(),
                  std::vector<int>({5, 3, 2})[static_cast<std::size_t>(i)]);

    auto edit = Open(2, 3, "Brass");
    EXPECT_EQ(Items(edit->DescriptionCombo), (std::vector<std::string>{"Default", "alu", "Brass", "thin"}));
    EXPECT_EQ(Text(edit->DescriptionCombo), "Brass");
    // Choosing another entry in edit mode only names the set: the values stay.
    edit->DescriptionCombo->setCurrentIndex(1);
    // Changing the index from code does not raise activated, which Qt keeps for a choice by the
    // user, so the test raises it itself.
    emit edit->DescriptionCombo->activated(1);
    EXPECT_EQ(Text(edit->DescriptionCombo), "alu");
    EXPECT_EQ(Text(edit->PercentCombo), "250");
}

TEST_F(ToolSettingsTest, AddingUnderAnExistingNameAsksAndNoKeepsTheEditorOpen) {
    auto e = Open(1);
    // Names are compared without regard to letter case, so this meets the stored "alu".
    e->DescriptionCombo->setEditText("ALU");
    e->PercentCombo->setEditText("33");
    const std::string before = Read(StorePath());
    ui.Answer(MessageAnswer::No);
    e->SettingsOk->click();
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"\"ALU\" Settings Already Exists !\n\nOverwrite Them ?"});
    EXPECT_EQ(Read(StorePath()), before);
    EXPECT_NE(e->result(), QDialog::Accepted);

    // The editor is still open with its values after No, so a second Ok asks again and can be
    // answered with Yes.
    ui.Answer(MessageAnswer::Yes);
    e->SettingsOk->click();
    EXPECT_EQ(e->result(), QDialog::Accepted);
    // The set is overwritten in its old place, number 5, and takes the new spelling of the name.
    EXPECT_EQ(Record(5).Name, Set("ALU", 0).Name);
    EXPECT_EQ(Record(5).FeedPercent, 33);
    EXPECT_EQ(Record(5).AllowNibbling, -1);  // from the "Default" set it started with
}

TEST_F(ToolSettingsTest, ToolModeOpensTheRequestedSetOrDefault) {
    // 0, a negative number and 7, which lies past the last stored set, fall back to "Default". Set
    // 4 exists and is opened although its description is empty.
    struct Case {
        const char* index;
        const char* description;
        const char* feed;
    } cases[] = {{"3", "Brass", "250"}, {"0", "Default", "Default"}, {"7", "Default", "Default"},
                 {"-2", "Default", "Default"}, {"4", "", "30"}};
    for (const auto& c : cases) {
        // The request lines are the request mode, the material and the set number. The blanks
        // around the material are dropped when it is read.
        WriteRequest({"5", " Steel ", c.index});
        // Open puts index 0 and an empty name into the state, so the set shown can only come from
        // the request.
        auto e = Open(4);
        EXPECT_EQ(Text(e->DescriptionCombo), c.description) << c.index;
        EXPECT_EQ(Text(e->PercentCombo), c.feed) << c.index;
        EXPECT_EQ(state.CurrentMaterial, "Steel");
        EXPECT_FALSE(e->SettingsChanged());
    }
}

TEST_F(ToolSettingsTest, ToolModeChoosingAnotherSetDropsChangesAndRepliesItsNumber) {
    WriteRequest({"5", "Steel", "2"});
    auto e = Open(4);
    e->PercentCombo->setEditText("99");
    EXPECT_TRUE(e->SettingsChanged());
    const int brass = e->DescriptionCombo->findText("Brass");
    e->DescriptionCombo->setCurrentIndex(brass);
    // In this mode choosing an entry loads that set, unlike mode 2, where it only changes the
    // name. The unsaved 99 is dropped without a question.
    emit e->DescriptionCombo->activated(brass);
    EXPECT_FALSE(e->SettingsChanged());
    EXPECT_EQ(Text(e->PercentCombo), "250");
    EXPECT_EQ(state.CurrentSettingsIndex, 3);
    e->SettingsOk->click();
    EXPECT_TRUE(ui.messages.empty());
    // Numbers are written with a blank on either side, followed by the closing line.
    EXPECT_EQ(Read(RequestPath()), " 5 \r\nSteel\r\n 3 \r\n******\r\n");
    // Neither the set that was left nor the one chosen has been altered.
    EXPECT_EQ(Record(2), records[1]);
    EXPECT_EQ(Record(3), records[2]);
}

TEST_F(ToolSettingsTest, ToolModeAChangedSharedSetAsksFirst) {
    WriteRequest({"5", "Steel", "5"});
    auto e = Open(4);
    Choose(e->SwitchList[3], "Yes");
    ui.Answer(MessageAnswer::Yes);
    e->SettingsOk->click();
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{
                              "Changes to \"alu\" Settings\nWill Affect All Tools/Drawings That Share Them !\n\nOverwrite Them ?"});
    // Switch[2] belongs to switch list 3, the one changed above.
    EXPECT_EQ(Record(5).Switch[2], 1);
    EXPECT_EQ(Read(RequestPath()), " 5 \r\nSteel\r\n 5 \r\n******\r\n");
}

// Keys typed into a box, as the user types them.
void Type(QWidget* box, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(box, key, modifiers);
}

TEST_F(ToolSettingsTest, DescriptionKeysPassTheNameFilter) {
    auto e = Open(1);
    QLineEdit* line = e->DescriptionCombo->lineEdit();
    // A refused key leaves the text as it was and beeps once; an accepted key makes no sound.
    struct Case {
        const char* before;
        int selectFrom;  // -1: cursor at the end, nothing selected
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* after;
        int beeps;
    } cases[] = {
        {"", -1, Qt::Key_A, Qt::NoModifier, "a", 0},
        {"", -1, Qt::Key_Space, Qt::NoModifier, "", 1},            // no blank first
        {"Ab", -1, Qt::Key_Space, Qt::NoModifier, "Ab ", 0},
        {"Ab", -1, Qt::Key_Slash, Qt::NoModifier, "Ab", 1},
        {"Ab", -1, Qt::Key_Period, Qt::NoModifier, "Ab.", 0},
        {"Ab", -1, Qt::Key_Backspace, Qt::NoModifier, "A", 0},
        {"Ab", -1, Qt::Key_V, Qt::ControlModifier, "Ab", 1},     // paste is a key like any other
        {"Ab", 0, Qt::Key_C, Qt::ControlModifier, "Ab", 1},
        {"Ab", 0, Qt::Key_X, Qt::ControlModifier, "Ab", 1},
        // A 33rd character goes in, to be refused at Ok with its rule rather than vanish.
        {"0123456789012345678901234567890X", -1, Qt::Key_Y, Qt::NoModifier, "0123456789012345678901234567890Xy", 0},
        {"0123456789012345678901234567890X", 31, Qt::Key_Y, Qt::NoModifier, "0123456789012345678901234567890y", 0},
    };
    for (const auto& c : cases) {
        line->setText(c.before);
        // Selects from the given position to the end. In the last case that is just the 32nd
        // character, which the typed key replaces, so the length stays at 32.
        if (c.selectFrom >= 0) line->setSelection(c.selectFrom, static_cast<int>(std::strlen(c.before)) - c.selectFrom);
        else line->end(false);
        // Reset for each case, so that beeps of earlier cases are not counted.
        ui.beeps = 0;
        Type(e->DescriptionCombo, c.key, c.modifiers);  // the box has the focus, not its line edit
        EXPECT_EQ(FromQString(line->text()), c.after) << c.before << " + " << c.key;
        EXPECT_EQ(ui.beeps, c.beeps) << c.before << " + " << c.key;
    }
}

TEST_F(ToolSettingsTest, TheDescriptionIsSelectedWholeWhenItGetsTheFocus) {
    auto e = Open(2, 3, "Brass");
    e->show();
    e->activateWindow();
    // Focus changes reach the boxes as events only in an active window, so the test waits for that
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.get()));
    // The focus is moved away and the selection removed, so that a selection seen later must come
    // from the description box gaining the focus.
    e->NibbleCheck->setFocus();
    e->DescriptionCombo->lineEdit()->deselect();
    e->DescriptionCombo->setFocus(Qt::MouseFocusReason);  // a line edit selects on Tab by itself
    // Lets pending events run before the selection is read.
    QApplication::processEvents();
    EXPECT_EQ(e->DescriptionCombo->lineEdit()->selectedText(), "Brass");
    // The feed box keeps its own focus handling.
    e->PercentCombo->lineEdit()->deselect();
    e->PercentCombo->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(e->PercentCombo->lineEdit()->selectedText(), "");
}

TEST_F(ToolSettingsTest, EnterPressesOkAndEscapeCancels) {
    WriteRequest({"5", "Steel", "3"});
    const std::string request = Read(RequestPath());
    auto cancelled = Open(4);
    cancelled->show();
    cancelled->PercentCombo->setEditText("11");
    // Escape drops the changed feed without asking and leaves both the request and the stored set
    // as they were.
    QTest::keyClick(cancelled->PercentCombo->lineEdit(), Qt::Key_Escape);
    EXPECT_EQ(cancelled->result(), QDialog::Rejected);
    EXPECT_FALSE(cancelled->isVisible());
    EXPECT_EQ(Read(RequestPath()), request);
    EXPECT_EQ(Record(3), records[2]);

    auto e = Open(4);
    e->show();
    e->DescriptionCombo->setFocus();
    QTest::keyClick(e->DescriptionCombo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(e->result(), QDialog::Accepted);
    // Ok writes the reply even when nothing was changed, with the same set number in it.
    EXPECT_EQ(Read(RequestPath()), " 5 \r\nSteel\r\n 3 \r\n******\r\n");
}

}  // namespace
}  // namespace tarnivex::test
