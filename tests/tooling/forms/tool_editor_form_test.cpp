/*
 * Drives the tool editor form against real tool files in a temporary directory and compares the
 * records that Ok writes. The fixture sets up four station types and a tool base, and Open then
 * builds the form for a shape, to add a tool or to edit a stored record. The tests fill the boxes,
 * toggle station entries, click Ok or leave, and read the files back. Form and test share the
 * state object, which carries the remembered station choice and whether the add series goes on.
 * Several tests also check that a refused, failed or cancelled entry leaves the files as they
 * were.
 */
#include "tooling/forms/tool_editor.h"

#include <filesystem>
#include <memory>

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include "platform/qt/qt_text.h"
#include "fixtures/file_size_limit.h"
#include "fixtures/forms_app.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// Station list: 0 "D Station" class 45, 1 "A Station" class 10, 2 "B Station" class 25,
// 3 "E Station" class 15.
void SetStations(StationState& st) {
    struct Type {
        std::int16_t number;
        const char* name;
        std::int16_t typeClass;
    } types[] = {{1, "A Station", 10}, {2, "B Station", 25}, {4, "D Station", 45}, {7, "E Station", 15}};
    for (const Type& t : types) {
        // The slot is the type's own number. The numbers 1, 2, 4 and 7 have gaps, so that a mix-up
        // of type number and list position shows up in the tests.
        StationType& s = st.StationTypes[static_cast<std::size_t>(t.number)];
        s.Number = t.number;
        s.Name = FixedName(t.name);
        s.TypeClass = t.typeClass;
    }
    const std::int16_t order[] = {4, 1, 2, 7};
    // Element 0 holds the count and the type numbers follow in display order. List entry 1 is
    // therefore element 2, which holds type 1, "A Station".
    st.PunchTypeList[0] = 4;
    for (std::size_t i = 0; i < 4; ++i) st.PunchTypeList[i + 1] = order[i];
}

// Serves both as a record to put into a file and as the expected one when a file is read back.
// Each station pair is a type number and its class; slots not given keep their defaults, so the
// comparison also covers that nothing extra was stored.
ToolRecord Stored(char letter, std::array<float, 4> dims, std::vector<StationPair> stations,
                  std::vector<float> angles, std::int32_t settings = 1) {
    ToolRecord t;
    t.ShapeCode = std::string(1, letter);
    t.ShapeName = FixedName(ShapeNameOf(letter));
    t.Dims = dims;
    for (std::size_t i = 0; i < stations.size(); ++i) t.Stations[i] = stations[i];
    for (std::size_t i = 0; i < angles.size(); ++i) t.Angles[i] = angles[i];
    t.SettingsIndex = settings;
    return t;
}

class ToolEditorForm : public ::testing::Test {
protected:
    void SetUp() override {
        test::FormsApp();
        suite.ProgramDirectory = dir.Path();
        suite.Material.ToolBase = dir / "Shop.";
        suite.Material.MaterialName = "Default";
        suite.MaterialProgram = "Kalvonis";
        suite.PostParameterSwitch = true;
        SetStations(suite.Stations);
        // Starts as true, so that a test can see whether the form ended the add series.
        state.AddingTools = true;
    }
    // Record 0 means adding; other values count the stored tools from 1, so Open(3, 2) edits the
    // second one. A further call destroys the form before it, and references from an earlier Open
    // must not be used after that.
    ToolEditor& Open(int shape, int editRecord = 0) {
        state.EditRecord = static_cast<std::int16_t>(editRecord);
        form = std::make_unique<ToolEditor>(*ToolEditorShapeFor(shape), suite, state, ui);
        EXPECT_TRUE(form->Form_Load());
        form->show();
        QApplication::processEvents();
        return *form;
    }
    std::vector<std::string> Items() const {
        std::vector<std::string> names;
        for (int i = 0; i < form->StnList->count(); ++i) names.push_back(FromQString(form->StnList->item(i)->text()));
        return names;
    }
    // One digit for each list entry from the top: "0101" means entries 1 and 3 are selected.
    std::string Selection() const {
        std::string s;
        for (int i = 0; i < form->StnList->count(); ++i) s += form->StnList->item(i)->isSelected() ? '1' : '0';
        return s;
    }
    std::vector<std::string> Angles() const {
        std::vector<std::string> texts;
        for (QLineEdit* box : form->AngBox) texts.push_back(FromQString(box->text()));
        return texts;
    }
    // A click on a list entry: its selection toggles.
    void Click(int entry) {
        // The selection is changed on the item without a mouse event; the form reacts to the
        // change of selection itself.
        QListWidgetItem* item = form->StnList->item(entry);
        item->setSelected(!item->isSelected());
    }
    void Type(QLineEdit* box, const std::string& keys) {
        for (char c : keys) {
            // The key code is 0 and just the text is set, so the filters have to go by the
            // character. sendEvent delivers at once and does not take ownership, which is why the
            // event may live on the stack.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar::fromLatin1(c)));
            QApplication::sendEvent(box, &press);
        }
    }
    std::string Bytes(const std::string& ext) const { return dir.Read("Shop." + ext); }

    test::TempDir dir;
    Suite suite;
    ToolLibraryState state;
    test::ScriptedUi ui;
    std::unique_ptr<ToolEditor> form;
};

TEST_F(ToolEditorForm, AddSquareShowsItsControlsRemembersStationsAndSwitchesTheAngleFrame) {
    // The flags go by list position, not by type number: 0 is the top entry, whose type number is
    // 4.
    state.StnLidx[0] = true;  // "D Station", class 45
    ToolEditor& f = Open(2);
    EXPECT_EQ(FromQString(f.objectName()), "ToolB");
    EXPECT_EQ(FromQString(f.windowTitle()), "Add Square");
    EXPECT_EQ(FromQString(f.DimFrame->title()), "Tool Dimensions");
    ASSERT_EQ(f.DimBox.size(), 1u);
    EXPECT_EQ(FromQString(f.Prompt[0]->text()), "Tool Width :");
    EXPECT_EQ(FromQString(f.DimBox[0]->text()), "");
    EXPECT_EQ(FromQString(f.StnFrame->title()), "Stations");
    EXPECT_EQ(Items(), (std::vector<std::string>{"D Station", "A Station", "B Station", "E Station"}));
    EXPECT_EQ(Selection(), "1000");
    ASSERT_NE(f.AngFrame, nullptr);
    EXPECT_EQ(FromQString(f.AngFrame->title()), "Angles");
    // The frame is on although class 45 alone is selected. The same selection reached by clicks,
    // further down, switches it off.
    EXPECT_TRUE(f.AngFrame->isEnabled());
    EXPECT_EQ(Angles(), std::vector<std::string>(6));  // selected by the load: no click
    EXPECT_TRUE(f.ParamPanel->isVisible());
    EXPECT_EQ(FromQString(f.ToolSettings->text()), "Settings");
    EXPECT_TRUE(f.InptOk->isDefault());
    EXPECT_EQ(FromQString(f.InptOk->text()), "Ok");
    EXPECT_EQ(FromQString(f.InptCncl->text()), "Cancel");
    EXPECT_EQ(f.SettingsIndex(), 1);

    Click(1);  // class 10: angles wanted, the defaults fill the empty boxes
    EXPECT_TRUE(f.AngFrame->isEnabled());
    EXPECT_EQ(Angles(), (std::vector<std::string>{"0", "45", "", "", "", ""}));
    f.AngBox[0]->setText("30");
    Click(3);  // a typed first box stays
    EXPECT_EQ(Angles(), (std::vector<std::string>{"30", "45", "", "", "", ""}));
    // Entries 1 and 3 are both taken away again, which leaves the remembered "D Station" as the
    // only selection.
    Click(1);
    Click(3);  // class 45 alone: off and emptied
    EXPECT_FALSE(f.AngFrame->isEnabled());
    EXPECT_EQ(Angles(), std::vector<std::string>(6));
    Click(3);
    EXPECT_EQ(Angles(), (std::vector<std::string>{"0", "45", "", "", "", ""}));

    // Keys: a letter beeps and is dropped; an expression goes in.
    Type(f.DimBox[0], "2x*(3+4)");
    // The dropped "x" leaves 2*(3+4), which Ok works out to the 14 found in the file below.
    EXPECT_EQ(FromQString(f.DimBox[0]->text()), "2*(3+4)");
    EXPECT_EQ(ui.beeps, 1);
    Type(f.AngBox[2], "-9*0.5");
    // The star is not accepted in an angle box, so "-9*0.5" turns into -90.5 and not into a
    // product.
    EXPECT_EQ(FromQString(f.AngBox[2]->text()), "-90.5");
    EXPECT_EQ(ui.beeps, 2);

    f.InptOk->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(state.AddingTools);  // the add series goes on
    const auto file = ReadToolFile(suite.Material.ToolBase + "B").value();
    ASSERT_EQ(file.size(), 1u);
    // The width 14 is stored for both sides of the square. The angle -90.5 is brought into the
    // full circle: 360 - 90.5 = 269.5. The stations are list entries 0 and 3, stored as type
    // number and class.
    EXPECT_EQ(file[0], Stored('B', {14, 14, 0, 0}, {{4, 45}, {7, 15}}, {0, 45, 269.5f}));
    // Ok remembers the selection by list position, for the next tool of the series.
    EXPECT_TRUE(state.StnLidx[0]);
    EXPECT_FALSE(state.StnLidx[1]);
    EXPECT_FALSE(state.StnLidx[2]);
    EXPECT_TRUE(state.StnLidx[3]);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ToolEditorForm, EditRadiusedSquareShowsTheToolAndARefusedOkWritesNothing) {
    ASSERT_TRUE(WriteToolFile(suite.Material.ToolBase + "C",
                              {Stored('C', {8, 8, 0, 1}, {{2, 25}}, {}),
                               Stored('C', {12.7f, 12.7f, 0, 2.54f}, {{1, 10}, {7, 15}}, {0, 22.5f}, 6),
                               Stored('C', {20, 20, 0, 3}, {{2, 25}}, {})}));
    ASSERT_TRUE(WriteDefaultToolRecord(suite.Material.ToolBase + "dft", 1, DefaultToolRecord{}));
    // The file keeps millimetres while the form shows inches: 12.7 / 25.4 = 0.5 and 2.54 / 25.4 =
    // 0.1.
    suite.InchDisplay = true;
    ToolEditor& f = Open(3, 2);
    EXPECT_EQ(FromQString(f.windowTitle()), "Edit Radiused Square");
    ASSERT_EQ(f.DimBox.size(), 2u);
    EXPECT_EQ(FromQString(f.Prompt[0]->text()), "Tool Width :");
    EXPECT_EQ(FromQString(f.Prompt[1]->text()), "Corner Radius :");
    EXPECT_EQ(FromQString(f.DimBox[0]->text()), "0.5");
    EXPECT_EQ(FromQString(f.DimBox[1]->text()), "0.1");
    // The stored types 1 and 7 are found at list positions 1 and 3.
    EXPECT_EQ(Selection(), "0101");
    EXPECT_TRUE(f.AngFrame->isEnabled());
    EXPECT_EQ(Angles(), (std::vector<std::string>{"0", "22.5", "", "", "", ""}));
    EXPECT_EQ(f.SettingsIndex(), 6);

    // A refused OK: the message, the form open with its entries, every file as it was.
    const std::string shapeBefore = Bytes("C"), defaultsBefore = Bytes("dft");
    // 0.25 is exactly half of the width 0.5, and that is already refused. The same radius is
    // accepted below once the width is 1.
    f.DimBox[1]->setText("0.25");
    ui.Answer(MessageAnswer::Ok);
    f.InptOk->click();
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Invalid Tool Dimension(s) !"});
    EXPECT_EQ(ui.beeps, 1);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(FromQString(f.DimBox[1]->text()), "0.25");
    EXPECT_EQ(Bytes("C"), shapeBefore);
    EXPECT_EQ(Bytes("dft"), defaultsBefore);

    // The tool grows past the 20 mm one and keeps its settings index.
    f.DimBox[0]->setText("1");
    f.InptOk->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    const auto file = ReadToolFile(suite.Material.ToolBase + "C").value();
    ASSERT_EQ(file.size(), 3u);
    EXPECT_EQ(file[1].Dims[0], 20);
    EXPECT_EQ(file[2], Stored('C', {25.4f, 25.4f, 0, 6.35f}, {{1, 10}, {7, 15}}, {0, 22.5f}, 6));
    EXPECT_EQ(Bytes("dft"), defaultsBefore);  // no fix-up for rounded squares
}

TEST_F(ToolEditorForm, DiameterEditorsSelectAOneEntryListInBothModesAndHaveNoAngles) {
    StationState& st = suite.Stations;
    // The count is cut to 1, so the list shows type 2 alone and the entries after it no longer
    // count.
    st.PunchTypeList[0] = 1;
    st.PunchTypeList[1] = 2;  // "B Station", class 25
    // Station type 9 is not in the list. The stored tool therefore matches no entry, and a
    // selection in edit mode can only come from the rule for a list of one.
    ASSERT_TRUE(WriteToolFile(suite.Material.ToolBase + "A", {Stored('A', {6.35f, 6.35f, 0, 0}, {{9, 10}}, {0})}));
    // Shapes 1 and 21 are the two editors with a diameter; 21 is the router. The last pass leaves
    // the router open in edit mode, and the checks after the loop use that form.
    for (int shape : {1, 21}) {
        for (int edit : {0, 1}) {
            ToolEditor& f = Open(shape, edit);
            EXPECT_EQ(f.AngFrame, nullptr);
            EXPECT_EQ(Selection(), "1") << shape << " " << edit;
            EXPECT_EQ(FromQString(f.Prompt[0]->text()), "Diameter :");
            EXPECT_EQ(FromQString(f.DimBox[0]->text()), edit ? "6.35" : "");
        }
    }
    EXPECT_EQ(FromQString(form->windowTitle()), "Edit Router");
    // The selected entry is enough for OK; the router editor writes into "A".
    form->DimBox[0]->setText("3");
    form->InptOk->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    const auto file = ReadToolFile(suite.Material.ToolBase + "A").value();
    ASSERT_EQ(file.size(), 1u);
    // The record is replaced and not added to: the station {9, 10} gives way to the selected {2,
    // 25}, and the diameter 3 goes into the first two dimensions.
    EXPECT_EQ(file[0], Stored('A', {3, 3, 0, 0}, {{2, 25}}, {0}));
    EXPECT_TRUE(ui.messages.empty());

    // A square editor selects it only when adding.
    ASSERT_TRUE(WriteToolFile(suite.Material.ToolBase + "B", {Stored('B', {5, 5, 0, 0}, {{9, 10}}, {0})}));
    // Again the stored station 9 matches nothing, but here the single entry stays unselected.
    Open(2, 1);
    EXPECT_EQ(Selection(), "0");
    Open(2, 0);
    EXPECT_EQ(Selection(), "1");
    EXPECT_FALSE(form->AngFrame->isEnabled());
}

TEST_F(ToolEditorForm, CancelEscapeAndTheFrameEndTheAddSeriesAndWriteNothing) {
    for (int way = 0; way < 3; ++way) {
        state.AddingTools = true;
        ToolEditor& f = Open(1);
        // A diameter and a station make the entry complete, so that the missing file at the end is
        // due to the way the form was left and not to an entry that would be refused anyway.
        f.DimBox[0]->setText("10");
        f.StnList->item(1)->setSelected(true);
        if (way == 0) f.InptCncl->click();
        if (way == 1) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&f, &escape);
        }
        if (way == 2) f.close();
        QApplication::processEvents();
        EXPECT_FALSE(state.AddingTools) << way;
        EXPECT_EQ(f.result(), QDialog::Rejected) << way;
        EXPECT_FALSE(f.isVisible()) << way;
    }
    EXPECT_FALSE(FileExists(suite.Material.ToolBase + "A"));
    // The station selected on the form was not remembered either, since that happens at Ok.
    EXPECT_EQ(state.StnLidx, decltype(state.StnLidx){});
}

TEST_F(ToolEditorForm, NoStationSelectedIsRefusedAndTheSettingsPanelFollowsTheMachine) {
    suite.PostParameterSwitch = false;
    // The remembered flag makes the form open with entry 2 selected. The click below takes that
    // away, so the flag is still set when Ok finds no station.
    state.StnLidx[2] = true;
    ToolEditor& f = Open(1);
    EXPECT_FALSE(f.ParamPanel->isVisible());
    Click(2);
    f.DimBox[0]->setText("10");
    ui.Answer(MessageAnswer::Ok);
    f.InptOk->click();
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Station Type Must Be Selected !"});
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(state.StnLidx, decltype(state.StnLidx){});  // cleared for the entries looked at
    EXPECT_FALSE(FileExists(suite.Material.ToolBase + "A"));
}

TEST_F(ToolEditorForm, AFailedRebuildNamesTheFileKeepsTheFormOpenAndLeavesTheFiles) {
    ASSERT_TRUE(WriteToolFile(suite.Material.ToolBase + "A", {Stored('A', {10, 10, 0, 0}, {{1, 10}}, {0})}));
    // This default tool points at tool 1 of shape A, the 10 mm one. A 5 mm tool sorts in front of
    // it and turns it into tool 2, so Ok has to rewrite the default tools along with the shape
    // file.
    DefaultToolRecord nibbling;
    nibbling.ToolNumber = 1;
    nibbling.ShapeCode = "A";
    for (int r = 1; r <= 4; ++r)
        ASSERT_TRUE(WriteDefaultToolRecord(suite.Material.ToolBase + "dft", r, r == 4 ? nibbling : DefaultToolRecord{}));
    const std::string shapeBefore = Bytes("A"), defaultsBefore = Bytes("dft");
    ToolEditor& f = Open(1);
    f.DimBox[0]->setText("5");
    Click(1);
    ui.Answer(MessageAnswer::Ok);
    {
        // The limit ends with this block, so the checks and the second try run without it. The
        // four records of the default tools are too long for it, while the two tools of the shape
        // file fit.
        test::FileSizeLimit limit(2 * kToolRecordLength + 2);  // the shape file fits, the default tools do not
        f.InptOk->click();
    }
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find(suite.Material.ToolBase + "dft"), std::string::npos) << ui.messages[0].text;
    EXPECT_TRUE(f.isVisible());
    // The shape file could have been written, yet it must stay as it was. With the new tool in it
    // and the old default tools, record 4 would point at the 5 mm tool.
    EXPECT_EQ(Bytes("A"), shapeBefore);
    EXPECT_EQ(Bytes("dft"), defaultsBefore);
    // Tried again without the limit, it goes through.
    f.InptOk->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    // Index 3 is record 4, which now follows the 10 mm tool to its new number.
    EXPECT_EQ(ReadDefaultTools(suite.Material.ToolBase + "dft").value()[3].ToolNumber, 2);
}

TEST_F(ToolEditorForm, SettingsHandsTheIndexToTheMaterialProgramAndOkStoresTheAnswer) {
    std::filesystem::create_symlink(FAKE_MATERIAL_PATH, dir / "Kalvonis");
    dir.WriteLines("FakeMaterial.cfg", {"confirm 4", "wait 150"});
    ASSERT_TRUE(WriteToolFile(suite.Material.ToolBase + "B", {Stored('B', {5, 5, 0, 0}, {{1, 10}}, {0}, 0)}));
    // The callback set below refers to locals of this test. A ui of its own goes away with them,
    // whereas the fixture's ui lives longer.
    test::ScriptedUi watch;
    state.EditRecord = 1;
    ToolEditor f(*ToolEditorShapeFor(2), suite, state, watch);
    ASSERT_TRUE(f.Form_Load());
    f.show();
    std::vector<bool> seen;  // whether the form was enabled, at every wait for the material program
    watch.beforeWait = [&] { seen.push_back(f.isEnabled()); };
    f.ToolSettings->click();
    EXPECT_EQ(f.SettingsIndex(), 4);
    // Without a single wait the loop below would check nothing and still pass.
    ASSERT_FALSE(seen.empty());
    for (bool enabled : seen) EXPECT_FALSE(enabled);
    EXPECT_TRUE(f.isEnabled());
    EXPECT_EQ(f.focusWidget(), f.ToolSettings);
    EXPECT_FALSE(FileExists(dir / "Settings.cfg"));
    // The stored index 0 went out as 1.
    EXPECT_NE(dir.Read("FakeMaterial.log").find("request 1\n"), std::string::npos);
    // Nothing reaches the shape file before OK.
    EXPECT_EQ(ReadToolFile(suite.Material.ToolBase + "B").value()[0].SettingsIndex, 0);
    // The answer 4 was held in the form until now; Ok puts it into the record.
    f.InptOk->click();
    EXPECT_EQ(ReadToolFile(suite.Material.ToolBase + "B").value()[0].SettingsIndex, 4);

    // Without the program the message comes and the index stays.
    std::filesystem::remove(dir / "Kalvonis");
    ToolEditor g(*ToolEditorShapeFor(2), suite, state, watch);
    ASSERT_TRUE(g.Form_Load());
    watch.Answer(MessageAnswer::Ok);
    g.ToolSettings->click();
    EXPECT_EQ(watch.Texts(), std::vector<std::string>{"Tool Settings are Unavailable !"});
    // The 4 comes from the file that the first form saved, and the failed start does not change
    // it.
    EXPECT_EQ(g.SettingsIndex(), 4);
    EXPECT_FALSE(FileExists(dir / "Settings.cfg"));
}

TEST_F(ToolEditorForm, ADimensionBoxSelectsItsTextOnFocus) {
    ToolEditor& f = Open(3);
    f.DimBox[1]->setText("12.5");
    f.DimBox_GotFocus(1);
    // The event loop runs before the check, so that a selection made after the focus handler
    // returns counts too.
    QApplication::processEvents();
    EXPECT_EQ(FromQString(f.DimBox[1]->selectedText()), "12.5");
    f.DimBox_GotFocus(0);  // empty: nothing to select
    QApplication::processEvents();
    EXPECT_EQ(FromQString(f.DimBox[0]->selectedText()), "");
    // Backspace and Enter always pass the filters.
    EXPECT_EQ(f.DimBox_KeyPress(0, 8), 8);
    EXPECT_EQ(f.AngBox_KeyPress(0, 13), 13);
    // The star is dropped for angles although dimension boxes take it, because an angle is a plain
    // number while a dimension may be an expression.
    EXPECT_EQ(f.AngBox_KeyPress(0, '*'), 0);
    EXPECT_EQ(f.DimBox_KeyPress(0, '^'), '^');
}

}  // namespace
}  // namespace tarnivex
