// The simple material program's windows: the reduced material editor with its "Bends" button
// and the reduced punching-settings editor, on a machine that "Machine.lst" gives to Persolde.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "common/nc_text.h"
#include "platform/qt/qt_text.h"
#include "material/forms/material_database.h"
#include "material/forms/material_program.h"
#include "material/forms/material_settings.h"
#include "material/forms/settings_manager.h"
#include "material/forms/tool_settings.h"
#include "material/forms/up_down.h"
#include "material/material_file.h"
#include "material_forms_fixture.h"
#include "platform/files.h"

namespace tarnivex::test {
namespace {

using Names = std::vector<std::string>;

// For an editable combo box currentText() is the text in its line edit, so this also returns what
// was typed or set with setEditText, not just entries of the list.
std::string Text(const QComboBox* box) { return FromQString(box->currentText()); }
std::string Text(const QLineEdit* box) { return FromQString(box->text()); }

// The widgets of `expected` in the order the focus chain reaches them from the first.
std::vector<QWidget*> TabChain(const std::vector<QWidget*>& expected) {
    // The walk starts at the first widget and keeps those that are in the expected list, skipping
    // inner widgets such as line edits. A widget missing from the chain makes the result shorter,
    // and a wrong order makes it differ, so callers compare the result with the very list they
    // passed in. The list must not be empty, because front() is read at once.
    std::vector<QWidget*> chain{expected.front()};
    // Qt's focus chain is a ring. Coming back to the first widget ends the walk even when some
    // expected widget was never met.
    for (QWidget* w = expected.front()->nextInFocusChain(); chain.size() < expected.size() && w != expected.front();
         w = w->nextInFocusChain())
        if (std::find(expected.begin(), expected.end(), w) != expected.end()) chain.push_back(w);
    return chain;
}

// Texts of every widget of a kind in the window.
template <typename T>
Names Captions(const QWidget* window) {
    // findChildren searches the whole widget tree, so widgets nested in frames count too. The
    // texts are sorted to make the result independent of creation order; expected lists must
    // therefore be written in sorted order.
    Names out;
    for (const T* w : window->findChildren<T*>()) out.push_back(FromQString(w->text()));
    std::sort(out.begin(), out.end());
    return out;
}

// Store records are numbered from 1 while the vector counts from 0, so Record(3) corresponds to
// records[2]. The tests below rely on the numbers and values set up here.
class SimpleProgramTest : public MaterialFormsTest {
protected:
    // The machine list, the variant and the records are all prepared before StartProgram. The
    // first assertion then confirms that the program picked its name from this setup; if it did
    // not, the tests would run against the wrong windows.
    void SetUp() override {
        tree.WriteMachineList({"1, \"Punch One 20 Station\", PUNCH1, Persolde, Brevlon",
                               "2, \"Combi One Punch And Laser\", COMBI1, Kalvonis, Brevlon", "******"});
        suite.Variant = ProgramVariant::Persolde;
        // A feed of -999 stands for the entry "Default" in the feed list, and -1 in AllowNibbling
        // is a checked box.
        PunchSettings defaults = Set("Default", -999);
        defaults.AllowNibbling = -1;
        PunchSettings brass = Set("Brass", 250);
        brass.AllowNibbling = -1;
        // 1 "Default", 2 "thin", 3 "Brass", 4 unnamed, 5 "alu".
        records = {defaults, Set("thin", 40), brass, Set("", 30), Set("alu", 60)};
        StartProgram();
        ASSERT_EQ(suite.MaterialProgram, "Persolde");
        ASSERT_TRUE(ReplaceFile(tree.DataDirectory() + "Material/Finish.lst", "Zinc\r\n******\r\n"));
    }
    std::string MaterialPath(const std::string& name) const { return suite.MaterialDirectory + name + ".mtl"; }
    std::string ProgramFile(const std::string& name) const { return tree.ProgramDirectory() + name; }
    // create_symlink throws if the link already exists, so call this at most once in a test.
    void InstallBends() const { std::filesystem::create_symlink(FAKE_BENDS_PATH, ProgramFile("Tarnibnd")); }
    // Mode and current material go into the shared state before the editor is built, because
    // Form_Load fills the window from them. Passing another Ui sends this editor's messages and
    // waits there, which keeps them apart from those collected in the fixture's ui.
    std::unique_ptr<MaterialSettings> OpenMaterial(std::int16_t mode, const std::string& current = "", Ui* with = nullptr) {
        state.MaterialMode = mode;
        state.CurrentMaterial = current;
        auto editor = std::make_unique<MaterialSettings>(suite, state, with ? *with : ui);
        editor->Form_Load();
        return editor;
    }
    // Mode 4 is the editor opened for a tool request, whose first line is "5", so RequestMode is
    // set to 5 to match. The other modes get 4, the settings manager's request.
    std::unique_ptr<ToolSettings> OpenSettings(std::int16_t mode, std::int32_t index = 0, const std::string& name = "") {
        state.SettingsMode = mode;
        state.RequestMode = mode == 4 ? 5 : 4;
        state.CurrentSettingsIndex = index;
        state.CurrentSettingsName = name;
        auto editor = std::make_unique<ToolSettings>(suite, state, ui, ToolSettingsLayoutOf(suite.Variant));
        editor->Form_Load();
        return editor;
    }
    // A stored record takes 38 bytes, so five records make 190 bytes. The division drops a partial
    // record at the end, which is why tests also compare the exact byte size.
    std::size_t StoreRecords() const { return Read(StorePath()).size() / 38; }
};

TEST_F(SimpleProgramTest, TheMaterialEditorHasOnlyItsOwnControlsInTheirTabOrder) {
    auto e = OpenMaterial(1);
    EXPECT_EQ(e->windowTitle(), "Material Settings");
    const char* labels[] = {"Material Description",       "Finish",
                            "Material Thickness (mm) : ", "Material Weight (kg/m\xB2) : ",
                            "Tensile Strength (N/mm\xB2) : ", "Tool Library",
                            "Maximum Nibble Increment : ", "Default Nibble Increment : ",
                            "Default Feed Rate (%) : "};
    // The byte B2 is the superscript two in the single-byte text that FromQString produces, so the
    // comparison is made in that encoding and not in UTF-8.
    for (std::size_t n = 0; n < 9; ++n) EXPECT_EQ(FromQString(e->Label[n]->text()), labels[n]) << n;
    // No type, ram speed, press modes, M-codes or switches: nine labels, four lists, three buttons.
    EXPECT_EQ(e->findChildren<QLabel*>().size(), 9);
    EXPECT_EQ(e->findChildren<QComboBox*>().size(), 4);
    EXPECT_TRUE(e->findChildren<QRadioButton*>().isEmpty());
    EXPECT_TRUE(e->findChildren<QCheckBox*>().isEmpty());
    EXPECT_EQ(Captions<QPushButton>(e.get()), (Names{"Bends", "Cancel", "Ok"}));
    // Controls that this program's layout leaves out stay null pointers. Code shared with the
    // fuller layouts has to test them before use.
    EXPECT_EQ(e->MaterialTypeList, nullptr);
    EXPECT_EQ(e->RamSpeedList, nullptr);
    EXPECT_EQ(e->PressModeGroup, nullptr);
    EXPECT_TRUE(e->MaterialOk->isDefault());
    EXPECT_FALSE(e->BendsButton->isDefault());
    EXPECT_TRUE(e->PercentCombo->isEditable());
    EXPECT_EQ(Items(e->PercentCombo), (Names{"10", "20", "30", "40", "50", "60", "70", "80", "90", "100"}));

    // The default material of this program.
    EXPECT_EQ(Text(e->MaterialBox[1]), "1.50");
    EXPECT_EQ(Text(e->NibbleBox[1]), "6.00");
    EXPECT_EQ(Text(e->NibbleBox[2]), "2.00");
    EXPECT_EQ(Text(e->PercentCombo), "100");
    EXPECT_EQ(Text(e->ToolLibrary), "Full Library");

    EXPECT_EQ(TabChain({e->DescriptionCombo, e->FinishCombo, e->MaterialBox[1], e->MaterialBox[2], e->MaterialBox[3],
                        e->ToolLibrary, e->NibbleBox[1], e->NibbleBox[2], e->PercentCombo, e->BendsButton,
                        e->MaterialOk, e->MaterialCncl}),
              (std::vector<QWidget*>{e->DescriptionCombo, e->FinishCombo, e->MaterialBox[1], e->MaterialBox[2],
                                     e->MaterialBox[3], e->ToolLibrary, e->NibbleBox[1], e->NibbleBox[2],
                                     e->PercentCombo, e->BendsButton, e->MaterialOk, e->MaterialCncl}));
    // The up-down buttons take no focus; the locked name box is no tab stop.
    EXPECT_EQ(e->MUpDown[1]->Up->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(e->DescriptionBox->focusPolicy() & Qt::TabFocus);

    // "Bends" follows the bend-allowance program's presence at load.
    EXPECT_FALSE(e->BendsButton->isEnabled());
    // The first editor was loaded before the link existed. A second one is opened afterwards
    // because the button's state is settled in Form_Load.
    InstallBends();
    EXPECT_TRUE(OpenMaterial(1)->BendsButton->isEnabled());
}

TEST_F(SimpleProgramTest, TheSettingsEditorHasOnlyItsOwnControlsInTheirTabOrder) {
    auto e = OpenSettings(2, 3, "Brass");
    EXPECT_EQ(e->windowTitle(), "Tool Settings");
    EXPECT_EQ(e->Label[0]->text(), "Settings Description");
    EXPECT_EQ(e->Label[1]->text(), "Feed Rate (%) : ");
    // The label array has room for more captions than this layout uses; the entry after the last
    // one in use stays null.
    EXPECT_EQ(e->Label[2], nullptr);
    EXPECT_EQ(e->NibbleCheck->text(), "Allow Nibbling :");
    EXPECT_EQ(Captions<QLabel>(e.get()), (Names{"Feed Rate (%) : ", "Settings Description"}));
    EXPECT_EQ(Captions<QPushButton>(e.get()), (Names{"Cancel", "Ok"}));
    EXPECT_EQ(e->findChildren<QComboBox*>().size(), 2);
    EXPECT_EQ(e->findChildren<QCheckBox*>().size(), 1);
    EXPECT_TRUE(e->findChildren<QRadioButton*>().isEmpty());
    EXPECT_EQ(e->SwitchFrame, nullptr);
    EXPECT_EQ(e->PressModeFrame, nullptr);
    EXPECT_TRUE(e->SettingsOk->isDefault());
    EXPECT_EQ(Items(e->PercentCombo), (Names{"Default", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100"}));
    EXPECT_EQ(TabChain({e->DescriptionCombo, e->NibbleCheck, e->PercentCombo, e->SettingsOk, e->SettingsCncl}),
              (std::vector<QWidget*>{e->DescriptionCombo, e->NibbleCheck, e->PercentCombo, e->SettingsOk, e->SettingsCncl}));

    EXPECT_EQ(Text(e->DescriptionCombo), "Brass");
    EXPECT_TRUE(e->NibbleCheck->isChecked());
    // 250 is not among the list's entries. The stored feed still appears because the box is
    // editable and shows it as plain text.
    EXPECT_EQ(Text(e->PercentCombo), "250");
    e->SettingsOk->click();
    EXPECT_EQ(e->result(), QDialog::Accepted);
    // Pressing Ok without a change writes the same values back to record 3. The unchanged store
    // size shows that the named set was saved in place and not appended as a sixth record.
    EXPECT_EQ(Record(3), records[2]);
    EXPECT_EQ(StoreRecords(), 5u);
    EXPECT_EQ(Read(StorePath()).size(), 5u * 38);
}

// Both feed boxes: digits only, the whole text selected when the box gets the focus.
TEST_F(SimpleProgramTest, BothFeedBoxesTakeDigitsOnlyAndSelectTheirTextOnFocus) {
    auto material = OpenMaterial(2, "Default");
    auto settings = OpenSettings(2, 5, "alu");
    for (QDialog* window : std::initializer_list<QDialog*>{material.get(), settings.get()}) {
        QComboBox* feed = window == material.get() ? material->PercentCombo : settings->PercentCombo;
        SCOPED_TRACE(FromQString(window->windowTitle()));
        window->show();
        window->activateWindow();
        // Focus events reach a widget only in the active window, so without this wait the
        // select-on-focus check could fail for reasons unrelated to the editors.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        feed->setFocus(Qt::MouseFocusReason);  // a line edit selects on Tab by itself
        QApplication::processEvents();
        EXPECT_EQ(feed->lineEdit()->selectedText(), feed->currentText());
        // Without this check the comparison above would also pass with an empty box, where nothing
        // is selected and nothing is shown.
        EXPECT_FALSE(feed->currentText().isEmpty());

        feed->clearEditText();
        ui.beeps = 0;
        // The letter, the point and the minus sign are each refused with one beep, which makes
        // three, and the digits 7 and 5 remain as "75".
        QTest::keyClicks(feed, "7a.5-");
        EXPECT_EQ(Text(feed), "75");
        EXPECT_EQ(ui.beeps, 3);
        // Backspace must pass the digit filter: it deletes the 5 without a beep, so the count
        // stays at three.
        QTest::keyClick(feed, Qt::Key_Backspace);
        EXPECT_EQ(Text(feed), "7");
        EXPECT_EQ(ui.beeps, 3);
        window->hide();
    }
}

TEST_F(SimpleProgramTest, DefaultIsChosenFromTheListAndAFeedBeyondSixteenBitsIsRefused) {
    auto e = OpenSettings(2, 5, "alu");
    Choose(e->PercentCombo, "Default");
    e->SettingsOk->click();
    // The word "Default" is stored as -999, and opening the record again turns that number back
    // into the word.
    EXPECT_EQ(Record(5).FeedPercent, -999);
    EXPECT_EQ(Text(OpenSettings(2, 5, "alu")->PercentCombo), "Default");

    // Digits alone can still make a number beyond 16 bits: refused in both editors.
    const std::string store = Read(StorePath());
    auto settings = OpenSettings(2, 5, "alu");
    // setEditText does not go through the key filter, and the filter would accept these digits
    // anyway. The range is therefore checked on Ok: the window stays unaccepted and the store
    // keeps its bytes.
    settings->PercentCombo->setEditText("99999");
    ui.Answer(MessageAnswer::Ok);
    settings->SettingsOk->click();
    EXPECT_NE(settings->result(), QDialog::Accepted);
    EXPECT_EQ(Read(StorePath()), store);

    auto material = OpenMaterial(1);
    material->DescriptionCombo->setEditText("Copper");
    // 32768 is the first value beyond a signed 16-bit number, whose largest is 32767, so this
    // tests the exact edge. The refusal must come before the material file is created.
    material->PercentCombo->setEditText("32768");
    ui.Answer(MessageAnswer::Ok);
    material->MaterialOk->click();
    EXPECT_NE(material->result(), QDialog::Accepted);
    EXPECT_FALSE(FileExists(MaterialPath("Copper")));
    EXPECT_EQ(ui.Texts(), (Names{"Invalid Feed Rate (%) !", "Invalid Feed Rate (%) !"}));
    for (const auto& m : ui.messages) EXPECT_TRUE(m.beep);
}

TEST_F(SimpleProgramTest, AMaterialFileInTheLongLayoutIsRewrittenInTenLinesWithTypeZero) {
    MaterialRecord brass;
    brass.Description = "Brass";
    brass.TypeCode = 2;
    brass.Thickness = 0.8f;
    brass.Weight = 8.5f;
    brass.TensileStrength = 340;
    brass.Finish = "Polished";
    brass.MaxNibble = 5;
    brass.DefaultNibble = 1.5f;
    brass.DefaultFeed = 80;
    brass.RamSpeed = 3;
    brass.Function = 5;
    brass.FullStroke = -1;
    // Written for the other variant, the file has 23 lines, including fields this editor has no
    // controls for. It must still open here with the values that both layouts share.
    ASSERT_TRUE(WriteTextLines(MaterialPath("Brass"), MaterialFileLines(brass, ProgramVariant::Kalvonis)));
    ASSERT_EQ(ReadTextLines(MaterialPath("Brass"))->size(), 23u);

    auto e = OpenMaterial(2, "Brass");
    EXPECT_EQ(Items(e->DescriptionCombo), (Names{"Default", "Brass"}));
    EXPECT_EQ(Text(e->DescriptionCombo), "Brass");
    EXPECT_EQ(Text(e->MaterialBox[1]), "0.80");
    EXPECT_EQ(Text(e->MaterialBox[2]), "8.50");
    EXPECT_EQ(Text(e->MaterialBox[3]), "340.00");
    EXPECT_EQ(Text(e->FinishCombo), "Polished");
    EXPECT_EQ(Text(e->NibbleBox[1]), "5.00");
    EXPECT_EQ(Text(e->NibbleBox[2]), "1.50");
    EXPECT_EQ(Text(e->PercentCombo), "80");
    EXPECT_EQ(Text(e->ToolLibrary), "Full Library");
    e->MaterialOk->click();
    EXPECT_EQ(e->result(), QDialog::Accepted);
    EXPECT_TRUE(ui.messages.empty());
    // Saving drops what the short layout lacks, so ram speed, function and full stroke disappear
    // and type code 2 becomes 0. Number formats differ by field: thickness and nibble increments
    // keep two decimals, while the weight shown as "8.50" is written as 8.5 and the strength shown
    // as "340.00" as 340.
    EXPECT_EQ(Read(MaterialPath("Brass")), JoinTextLines({
        "Description                   : Brass",
        "Type Code                     : 0",
        "Thickness (mm)                : 0.80",
        "Weight (kg/m2)                : 8.5",
        "Tensile Strength (N/mm2)      : 340",
        "Finish                        : Polished",
        "Tool Library                  : Full Library",
        "Maximum Nibble Increment (mm) : 5.00",
        "Default Nibble Increment (mm) : 1.50",
        "Default Feed Rate (%)         : 80",
        "******",
    }));
}

TEST_F(SimpleProgramTest, UnnamedSetsStoredFromToolModeShareOneRecord) {
    struct Case {
        const char* name;
        const char* index;  // the tool's record in the request
        bool nibbling;
        const char* feed;
        const char* reply;  // the record number replied
        std::size_t records;
    } cases[] = {
        {"a new unnamed set is appended", "2", true, "45", " 6 ", 6},
        {"the same values from another tool take that record", "3", true, "45", " 6 ", 6},
        {"the unnamed set already stored is found", "1", false, "30", " 4 ", 6},
        {"other values are appended", "6", false, "45", " 7 ", 7},
    };
    // The cases build on each other and must keep their order. The store starts with five records;
    // the first case appends number 6, the second finds it by its values, the third finds the old
    // unnamed record 4, and the fourth differs from record 6 just in nibbling and becomes number
    // 7.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The third line is the record the tool used so far. The reply may name another one, since
        // an unnamed set is looked up by its values and the tool is pointed at the match.
        WriteRequest({"5", "Steel", c.index});
        auto e = OpenSettings(4);
        e->DescriptionCombo->setEditText("");
        e->NibbleCheck->setChecked(c.nibbling);
        e->PercentCombo->setEditText(c.feed);
        e->SettingsOk->click();
        EXPECT_EQ(e->result(), QDialog::Accepted);
        // The first two lines keep their meaning, though the mode comes back with a space on both
        // sides, and the third line carries the record number chosen. The caller learns from it
        // which record its tool now uses.
        EXPECT_EQ(Read(RequestPath()), std::string(" 5 \r\nSteel\r\n") + c.reply + "\r\n******\r\n");
        EXPECT_EQ(Read(StorePath()).size(), c.records * 38);
    }
    EXPECT_TRUE(ui.messages.empty());
    PunchSettings shared = Set("", 45);
    shared.AllowNibbling = -1;
    // The last case came from a tool on record 6 yet left that record alone, because other tools
    // may share it. Record 4 is likewise unchanged after being matched.
    EXPECT_EQ(Record(6), shared);
    EXPECT_EQ(Record(7), Set("", 45));
    EXPECT_EQ(Record(4), records[3]);
}

TEST_F(SimpleProgramTest, BendsWithAnEmptyNameDoesNothing) {
    InstallBends();
    auto e = OpenMaterial(1);
    ASSERT_TRUE(e->BendsButton->isEnabled());
    // A name of blanks counts as empty after trimming. The click then returns before any message,
    // request file or program start.
    e->DescriptionCombo->setEditText("   ");
    e->BendsButton->click();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(FileExists(ProgramFile("Bends.cfg")));
    EXPECT_FALSE(FileExists(ProgramFile("FakeBends.log")));
}

TEST_F(SimpleProgramTest, BendsStartsTheProgramOnTheValuesShownAndLeavesThemUnsaved) {
    InstallBends();
    WriteRequest({"2", "Iron"});
    MaterialRecord brass;
    brass.Description = "Brass";
    brass.Thickness = 3;
    ASSERT_TRUE(WriteMaterialRecord(suite, brass));
    struct Case {
        const char* name;
        std::int16_t mode;
        const char* current;
        const char* typed;      // the name typed, nullptr: as opened
        const char* thickness;  // the thickness box's text
        const char* line2;      // line 2 of the request
    } cases[] = {
        {"a new material without a file", 1, "", " Copper ", "1.50", "\"Copper\",1.5"},
        {"an edited material, the box as shown", 2, "Brass", nullptr, " 0.5 mm", "\"Brass\",.5"},
        {"a request's material, a box without a number", 4, "", nullptr, "abc", "\"Iron\",0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is compared as a whole below, so lines from the previous case must not remain in
        // it.
        RemoveFile(ProgramFile("FakeBends.log"));
        const auto before = ListDirectory(suite.MaterialDirectory);
        const std::string brassFile = Read(MaterialPath("Brass"));
        // Declared before the editor so that it outlives it: locals are destroyed in reverse
        // order, and the editor holds on to this Ui while it waits.
        ScriptedUi waiting;
        auto e = OpenMaterial(c.mode, c.current, &waiting);
        e->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(e.get()));
        if (c.typed) e->DescriptionCombo->setEditText(c.typed);
        e->MaterialBox[1]->setText(c.thickness);
        // Weight and feed are changed as well, although the request does not carry them. They show
        // later that the click neither reloads the window nor saves it.
        e->MaterialBox[2]->setText("7.77");
        e->PercentCombo->setEditText("70");
        int waits = 0;
        // The hook runs while the click below is still waiting for the program. The checks are
        // made on the first wait only; later waits just let the program finish.
        waiting.beforeWait = [&] {
            if (waits++ > 0) return;
            EXPECT_TRUE(e->WaitingForBends());
            EXPECT_FALSE(e->MaterialOk->isEnabled());
            EXPECT_FALSE(e->BendsButton->isEnabled());
            EXPECT_FALSE(e->MaterialCncl->isEnabled());
            EXPECT_TRUE(FileExists(ProgramFile("Bends.cfg")));
            // A close, Esc or Enter meanwhile is ignored.
            EXPECT_FALSE(e->close());
            // reject() is the route Esc takes in a dialog, and Return would press the default
            // button Ok. Either could end the editor while BendsButton_Click is still running on
            // it, so both must have no effect.
            e->reject();
            QTest::keyClick(e->MaterialBox[2], Qt::Key_Return);
            EXPECT_TRUE(e->isVisible());
        };
        e->BendsButton->click();
        EXPECT_GT(waits, 0);
        // The fake program logs the request it was given: machine, material, then "1" and the end
        // mark. The name is trimmed and the thickness is read from the start of the box's text, so
        // "1.50" gives 1.5, " 0.5 mm" gives .5 without a leading zero, and "abc" gives 0.
        EXPECT_EQ(Read(ProgramFile("FakeBends.log")), "start\n"
                                                      "request 1,\"Punch One 20 Station\",\"PUNCH1\"\n"
                                                      "request " + std::string(c.line2) + "\n"
                                                      "request 1\n"
                                                      "request ******\n"
                                                      "end\n");
        EXPECT_FALSE(FileExists(ProgramFile("Bends.cfg")));
        EXPECT_FALSE(e->WaitingForBends());
        EXPECT_TRUE(e->MaterialOk->isEnabled());
        EXPECT_TRUE(e->BendsButton->isEnabled());
        EXPECT_TRUE(e->MaterialCncl->isEnabled());
        // Disabling a button takes the focus away from it, so the focus has to be put back once
        // the buttons are enabled again.
        EXPECT_EQ(e->focusWidget(), e->BendsButton);
        EXPECT_TRUE(e->isVisible());
        // The values stay as shown and nothing was stored.
        EXPECT_EQ(Text(e->MaterialBox[1]), c.thickness);
        EXPECT_EQ(Text(e->MaterialBox[2]), "7.77");
        EXPECT_EQ(Text(e->PercentCombo), "70");
        EXPECT_EQ(ListDirectory(suite.MaterialDirectory).size(), before.size());
        EXPECT_EQ(Read(MaterialPath("Brass")), brassFile);
        EXPECT_TRUE(waiting.messages.empty());
        e->MaterialCncl->click();
        EXPECT_FALSE(e->isVisible());
    }
}

TEST_F(SimpleProgramTest, BendsRefusesWhatCannotBeRequested) {
    auto e = OpenMaterial(1);
    e->DescriptionCombo->setEditText("Copper");
    // Without the program: the message, nothing written.
    ui.Answer(MessageAnswer::Ok);
    // The handler is called directly because click() does nothing on a disabled button, and this
    // editor was loaded without the program. The handler makes its own check for the program and
    // reports the absence.
    e->BendsButton_Click();
    EXPECT_EQ(ui.Texts(), Names{"Bend Allowance Tables are Unavailable !"});

    InstallBends();
    // A new editor is needed, since the button is enabled while loading.
    e = OpenMaterial(1);
    // A pasted name that is no plain name, a thickness beyond the Single range.
    const std::string path = "Invalid Material Description !\n" + std::string(kPathNameRule);
    // The first two names would lead out of the material directory if used in a path. Sixty nines
    // are about 1e60, far above the largest Single of about 3.4e38.
    struct Case {
        std::string name;
        std::string thickness;
        std::string message;
    } cases[] = {
        {"../Punch", "1", path},
        {"..", "1", path},
        {"Copper", std::string(60, '9'), "Invalid Material Thickness !"},
    };
    for (const auto& c : cases) {
        e->DescriptionCombo->setEditText(ToQString(c.name));
        e->MaterialBox[1]->setText(ToQString(c.thickness));
        ui.Answer(MessageAnswer::Ok);
        e->BendsButton->click();
        EXPECT_EQ(ui.Texts().back(), c.message) << c.name;
    }
    // One message from the missing program and one from each of the three cases.
    EXPECT_EQ(ui.messages.size(), 4u);
    for (const auto& m : ui.messages) EXPECT_TRUE(m.beep);
    EXPECT_FALSE(FileExists(ProgramFile("Bends.cfg")));
    EXPECT_FALSE(FileExists(ProgramFile("FakeBends.log")));
    EXPECT_TRUE(e->BendsButton->isEnabled());
}

TEST_F(SimpleProgramTest, AFailedStartOfTheBendProgramIsShownWithItsCause) {
    // An executable "Tarnibnd" that the system cannot run.
    ASSERT_TRUE(ReplaceFile(ProgramFile("Tarnibnd"), std::string("\x7f" "ELF garbage", 12)));
    // With the execute permission set, the file passes as an installed program and the button is
    // enabled, so the failure arises at the start itself.
    ASSERT_EQ(chmod(ProgramFile("Tarnibnd").c_str(), 0755), 0);
    auto e = OpenMaterial(1);
    e->DescriptionCombo->setEditText("Copper");
    ui.Answer(MessageAnswer::Ok);
    e->BendsButton->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    const std::string text = ui.messages[0].text;
    // rfind with position 0 tests whether the text begins with this heading. The cause after it
    // comes from the system and may vary, so the next check asks just that something follows.
    EXPECT_EQ(text.rfind("Tarnibnd.exe Could Not Be Started !\n\n", 0), 0u) << text;
    EXPECT_GT(text.size(), std::string("Tarnibnd.exe Could Not Be Started !\n\n").size());
    EXPECT_TRUE(ui.messages[0].beep);
    // A failed start must leave nothing behind: the request file is gone and the window is usable
    // again, as after a normal run.
    EXPECT_FALSE(FileExists(ProgramFile("Bends.cfg")));
    EXPECT_TRUE(e->MaterialOk->isEnabled());
    EXPECT_TRUE(e->BendsButton->isEnabled());
    EXPECT_FALSE(e->WaitingForBends());
}

// What Persolde's main runs, on requests as the callers write them.
class SimpleProgramRunTest : public SimpleProgramTest {
protected:
    // This returns only after the window has closed, so the action for the window has to be
    // registered with OnWindow beforehand.
    int Run() { return RunMaterialProgram(suite, ui, state, true); }
};

enum class Close { Ok, Cancel, CloseBox };

TEST_F(SimpleProgramRunTest, TheWindowsOfBothMainRequestsRunUntilClosedAndTakeTheRequestAway) {
    for (const char* mode : {"1", "4"}) {
        for (bool byCloseBox : {false, true}) {
            SCOPED_TRACE(std::string(mode) + (byCloseBox ? " close box" : " Exit"));
            WriteRequest({mode});
            if (std::string(mode) == "1") {
                // close() returns a bool and trigger() returns nothing; the cast gives both
                // branches of the conditional the same type.
                OnWindow<MaterialDatabase>([byCloseBox](MaterialDatabase& w) { byCloseBox ? (void)w.close() : w.Exit->trigger(); });
            } else {
                OnWindow<SettingsManager>([byCloseBox](SettingsManager& w) { byCloseBox ? (void)w.close() : w.Exit->trigger(); });
            }
            EXPECT_EQ(Run(), 0);
            // These two requests are used up by the run, whichever way the window is closed.
            // Requests for a single material or tool stay in place for the caller to read.
            EXPECT_FALSE(FileExists(RequestPath()));
        }
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(SimpleProgramRunTest, AMaterialRequestIsEditedAndTheRequestLeftForItsCaller) {
    for (Close how : {Close::Ok, Close::Cancel, Close::CloseBox}) {
        SCOPED_TRACE(static_cast<int>(how));
        // The Ok round comes first and creates this file. Without the removal, the later rounds
        // would find it and fail their check that nothing was saved.
        RemoveFile(MaterialPath("Copper"));
        WriteRequest({"2", " Copper "});
        const std::string request = Read(RequestPath());
        OnWindow<MaterialSettings>([how, this](MaterialSettings& editor) {
            // Request "2" opens the editor in mode 4, where the name belongs to the caller: it is
            // trimmed and shown in the locked box in place of the combo box.
            EXPECT_EQ(state.MaterialMode, 4);
            EXPECT_TRUE(editor.DescriptionBox->isVisible());
            EXPECT_FALSE(editor.DescriptionCombo->isVisible());
            EXPECT_EQ(Text(editor.DescriptionBox), "Copper");
            editor.MaterialBox[1]->setText("2");
            editor.PercentCombo->setEditText("60");
            if (how == Close::Ok) editor.MaterialOk->click();
            else if (how == Close::Cancel) editor.MaterialCncl->click();
            else editor.close();
        });
        EXPECT_EQ(Run(), 0);
        // The request stays byte for byte the same even after Ok, including the blanks around the
        // name.
        EXPECT_EQ(Read(RequestPath()), request);
        if (how == Close::Ok) {
            const auto lines = ReadTextLines(MaterialPath("Copper"));
            ASSERT_TRUE(lines);
            EXPECT_EQ(*lines, (Names{
                "Description                   : Copper",
                "Type Code                     : 0",
                "Thickness (mm)                : 2.00",
                "Weight (kg/m2)                : 1",
                "Tensile Strength (N/mm2)      : 1",
                "Finish                        : ",
                "Tool Library                  : Full Library",
                "Maximum Nibble Increment (mm) : 6.00",
                "Default Nibble Increment (mm) : 2.00",
                "Default Feed Rate (%)         : 60",
                "******",
            }));
        } else {
            EXPECT_FALSE(FileExists(MaterialPath("Copper")));
        }
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(SimpleProgramRunTest, AToolRequestIsAnsweredOnOkAndLeftAsSentOtherwise) {
    for (Close how : {Close::Ok, Close::Cancel, Close::CloseBox}) {
        SCOPED_TRACE(static_cast<int>(how));
        // The Ok round changes "thin", so the store is written afresh to give each round the same
        // starting point.
        WriteStore(records);
        WriteRequest({"5", "Steel", "2"});
        const std::string request = Read(RequestPath());
        const std::string store = Read(StorePath());
        OnWindow<ToolSettings>([how, this](ToolSettings& editor) {
            EXPECT_EQ(state.SettingsMode, 4);
            EXPECT_EQ(Text(editor.DescriptionCombo), "thin");
            editor.NibbleCheck->setChecked(true);
            if (how == Close::Ok) {
                // The answer is queued before the click because the question is asked while the
                // click is being handled.
                ui.Answer(MessageAnswer::Yes);  // the set is shared
                editor.SettingsOk->click();
            } else if (how == Close::Cancel) {
                editor.SettingsCncl->click();
            } else {
                editor.close();
            }
        });
        EXPECT_EQ(Run(), 0);
        if (how == Close::Ok) {
            // The set has a name, so Yes overwrites record 2 in place. The reply repeats that
            // number and the store keeps its five records.
            EXPECT_EQ(Read(RequestPath()), " 5 \r\nSteel\r\n 2 \r\n******\r\n");
            PunchSettings thin = records[1];
            thin.AllowNibbling = -1;
            EXPECT_EQ(Record(2), thin);
            EXPECT_EQ(Read(StorePath()).size(), 5u * 38);
        } else {
            EXPECT_EQ(Read(RequestPath()), request);
            EXPECT_EQ(Read(StorePath()), store);
        }
    }
    // One question across the three rounds: Cancel and the close box drop the changed check mark
    // without asking.
    EXPECT_EQ(ui.Texts(), (Names{"Changes to \"thin\" Settings\nWill Affect All Tools/Drawings That Share Them !\n\nOverwrite Them ?"}));
}

}  // namespace
}  // namespace tarnivex::test
