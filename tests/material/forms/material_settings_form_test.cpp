/*
 * Checks the material editor: how it fills its boxes, what it accepts and what Ok writes to the
 * material's .mtl file and the finish list. The tests of the editor alone get it from Open, which
 * loads it without showing it, and call its handlers or click its buttons directly; those of
 * typing and focus show it first. The stand-alone ones go through RunMaterialProgram with a
 * request file. SetUp runs the start-up before it puts down its own finish list and the material
 * "Brass", and answers to message boxes are queued in ui before the click that asks.
 */
#include <QButtonGroup>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "common/nc_text.h"
#include "fixtures/forms_app.h"
#include "platform/qt/qt_text.h"
#include "material/forms/material_program.h"
#include "material/forms/material_settings.h"
#include "material/forms/up_down.h"
#include "material/material_file.h"
#include "material/press_lists.h"
#include "material_forms_fixture.h"
#include "platform/files.h"

namespace tarnivex::test {
namespace {

std::string Text(const QComboBox* box) { return FromQString(box->currentText()); }
std::string Text(const QLineEdit* box) { return FromQString(box->text()); }

class MaterialSettingsTest : public MaterialFormsTest {
protected:
    void SetUp() override {
        StartProgram();
        // Written after the start-up, so that this list is the one in force. Upper case sorts
        // before lower case, which the later checks of the list's order rely on.
        ASSERT_TRUE(ReplaceFile(FinishPath(), "Zinc\r\nanodised\r\n******\r\n"));
        MaterialRecord brass;
        brass.Description = "Brass";
        brass.TypeCode = 2;
        brass.Thickness = 0.5f;
        brass.Weight = 8.5f;
        brass.Finish = "Polished";
        brass.RamSpeed = 3;
        brass.Function = 5;
        // List n of the editor shows MCode[n - 2]: the 3 at index 2 appears in MCodeList[4] as
        // M508, the 20 at index 5 in MCodeList[7] as M529.
        brass.MCode = {1, 2, 3, 5, 10, 20};
        brass.FullStroke = -1;
        // No library of this name is set up, so the editor has to cope with a material that points
        // to nothing.
        brass.ToolLibrary = "Gone";
        ASSERT_TRUE(WriteMaterialRecord(suite, brass));
    }
    std::string MaterialPath(const std::string& name) const { return suite.MaterialDirectory + name + ".mtl"; }
    std::string FinishPath() const { return tree.DataDirectory() + "Material/Finish.lst"; }
    // MaterialMode must be set before Form_Load, which fills the boxes by it: 1 starts a new
    // material, 2 edits `current`. The window is loaded but stays hidden, so a test that needs
    // focus or key presses shows it itself.
    std::unique_ptr<MaterialSettings> Open(std::int16_t mode, const std::string& current = "") {
        state.MaterialMode = mode;
        state.CurrentMaterial = current;
        auto editor = std::make_unique<MaterialSettings>(suite, state, ui);
        editor->Form_Load();
        return editor;
    }
};

TEST_F(MaterialSettingsTest, AddingStartsFromDefaultWithAnEmptyName) {
    auto e = Open(1);
    EXPECT_EQ(e->windowTitle(), "Material Settings");
    EXPECT_EQ(FromQString(e->MaterialLabel[1]->text()), "Material Thickness (mm) : ");
    // FromQString gives the program's one-byte text, in which the superscript two is the byte B2.
    EXPECT_EQ(FromQString(e->MaterialLabel[2]->text()), "Material Weight (kg/m\xB2) : ");
    EXPECT_EQ(FromQString(e->MaterialLabel[3]->text()), "Tensile Strength (N/mm\xB2) : ");
    EXPECT_EQ(Items(e->DescriptionCombo), std::vector<std::string>{"Brass"});
    EXPECT_EQ(Text(e->DescriptionCombo), "");
    // isVisibleTo asks whether the box would show with its window; isVisible would be false for
    // everything in a window not yet shown.
    EXPECT_FALSE(e->DescriptionBox->isVisibleTo(e.get()));
    EXPECT_EQ(Items(e->MaterialTypeList), (std::vector<std::string>{"0: Mild Steel", "1: Stainless Steel", "2: Aluminium"}));
    EXPECT_EQ(e->MaterialTypeList->currentIndex(), 0);
    EXPECT_EQ(Items(e->FinishCombo), (std::vector<std::string>{"Zinc", "anodised"}));
    EXPECT_EQ(Text(e->FinishCombo), "");
    EXPECT_EQ(Text(e->MaterialBox[1]), "1.50");
    EXPECT_EQ(Text(e->MaterialBox[2]), "1.00");
    EXPECT_EQ(Text(e->MaterialBox[3]), "1.00");
    EXPECT_EQ(Text(e->NibbleBox[1]), "8.00");
    EXPECT_EQ(Text(e->NibbleBox[2]), "2.00");
    EXPECT_EQ(Text(e->ToolLibrary), "Full Library");
    EXPECT_EQ(Text(e->PercentCombo), "100");
    EXPECT_EQ(Text(e->RamSpeedList), "M686");
    EXPECT_TRUE(e->PressModeOption[1]->isChecked());
    EXPECT_EQ(Items(e->MCodeList[5]).size(), 10u);
    for (int n = 2; n <= 7; ++n) EXPECT_EQ(e->MCodeList[static_cast<std::size_t>(n)]->currentIndex(), 0) << n;
    for (int k = 1; k <= 4; ++k) EXPECT_FALSE(e->SwitchCheck[static_cast<std::size_t>(k)]->isChecked()) << k;
}

TEST_F(MaterialSettingsTest, EditingShowsTheMaterialAndAMissingLibraryAsNone) {
    auto e = Open(2, "Brass");
    EXPECT_EQ(Items(e->DescriptionCombo), (std::vector<std::string>{"Default", "Brass"}));
    EXPECT_EQ(e->DescriptionCombo->currentIndex(), 1);
    EXPECT_EQ(Text(e->MaterialTypeList), "2: Aluminium");
    // A finish the list lacks still shows.
    EXPECT_EQ(Text(e->FinishCombo), "Polished");
    EXPECT_EQ(Text(e->MaterialBox[1]), "0.50");
    EXPECT_EQ(Text(e->MaterialBox[2]), "8.50");
    EXPECT_EQ(Text(e->RamSpeedList), "M683");
    EXPECT_TRUE(e->PressModeOption[5]->isChecked());
    EXPECT_EQ(Text(e->MCodeList[4]), "M508");
    EXPECT_EQ(Text(e->MCodeList[5]), "M570");
    EXPECT_EQ(Text(e->MCodeList[6]), "M569");
    EXPECT_EQ(Text(e->MCodeList[7]), "M529");
    EXPECT_TRUE(e->SwitchCheck[1]->isChecked());
    // The library "Gone" is not in the list, so nothing is selected, and Ok below saves an empty
    // name in its place.
    EXPECT_EQ(e->ToolLibrary->currentIndex(), -1);
    EXPECT_EQ(Items(e->ToolLibrary), std::vector<std::string>{"Full Library"});

    // Ok closes the editor, sets the mode back to 0 and writes the material; reading the file
    // again shows that the codes and the finish came through unchanged.
    e->MaterialOk->click();
    EXPECT_EQ(e->result(), QDialog::Accepted);
    EXPECT_EQ(state.MaterialMode, 0);
    const MaterialRecord written = ReadMaterialRecord(suite, "Brass");
    EXPECT_EQ(written.ToolLibrary, "");
    EXPECT_EQ(written.MCode, (std::array<std::int16_t, 6>{1, 2, 3, 5, 10, 20}));
    EXPECT_EQ(written.Finish, "Polished");
    // The finish joined the list, sorted in.
    EXPECT_EQ(Read(FinishPath()), "Polished\r\nZinc\r\nanodised\r\n******\r\n");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(MaterialSettingsTest, TheFileAsWrittenLineForLine) {
    ASSERT_TRUE(ReplaceFile(suite.DataDirectory + "Tools/PUNCH1/Thin Sheet.lkp", "******\r\n"));
    auto e = Open(1);
    // The blanks around the name are dropped: the file is Steel.mtl and its first line says
    // "Steel".
    e->DescriptionCombo->setEditText(" Steel ");
    Choose(e->MaterialTypeList, "1: Stainless Steel");
    e->FinishCombo->setEditText("Painted");
    // The boxes take more places than the file keeps: 1.234 is written as 1.23 and 7.8567 is
    // rounded to 7.857, while the 8 typed for the nibble increment comes out as 8.00.
    e->MaterialBox[1]->setText("1.234");
    e->MaterialBox[2]->setText("7.8567");
    e->MaterialBox[3]->setText("450");
    Choose(e->ToolLibrary, "Full Library");
    e->NibbleBox[1]->setText("8");
    e->NibbleBox[2]->setText("2.5");
    e->PercentCombo->setEditText("55");
    Choose(e->RamSpeedList, "M683");
    e->PressModeOption[5]->setChecked(true);
    Choose(e->MCodeList[5], "M570");
    // Switches 1 and 3 are the first and third of the last four values; a ticked one is stored as
    // -1, a clear one as 0.
    e->SwitchCheck[1]->setChecked(true);
    e->SwitchCheck[3]->setChecked(true);
    e->MaterialOk->click();
    EXPECT_EQ(e->result(), QDialog::Accepted);
    EXPECT_EQ(Read(MaterialPath("Steel")), JoinTextLines({
        "Description                   : Steel",
        "Type Code                     : 1",
        "Thickness (mm)                : 1.23",
        "Weight (kg/m2)                : 7.857",
        "Tensile Strength (N/mm2)      : 450",
        "Finish                        : Painted",
        "Tool Library                  : Full Library",
        "Maximum Nibble Increment (mm) : 8.00",
        "Default Nibble Increment (mm) : 2.50",
        "Default Feed Rate (%)         : 55",
        "Default Ram Speed             : 3",
        "Default Function (1-7)        : 5",
        "Default Nibbling M-Code       : 1",
        "Default Punching M-Code       : 1",
        "Default Slitting M-Code       : 1",
        "Default Knockout M-Code       : 5",
        "Default Marking M-Code        : 1",
        "Default Forming M-Code        : 1",
        "Full Stroke as Default        : -1",
        "Ignore Pressure as Default    : 0",
        "Post Punch Delay as Default   : -1",
        "Air Blow as Default           : 0",
        "******",
    }));
    EXPECT_EQ(Read(FinishPath()), "Painted\r\nZinc\r\nanodised\r\n******\r\n");
}

// A step is 0.1 and the result is then held to the box's bounds. 99.95 would become 100.05 and
// stops at 100.00, 0.05 stops at 0.00 rather than going negative, and 30 in a nibble box falls
// back to 25.00. An empty box counts as 0, and the weight may pass 100, going from 150 to 150.10.
TEST_F(MaterialSettingsTest, UpDownStepsAndBounds) {
    auto e = Open(1);
    struct Case {
        const char* name;
        int box;        // 1 to 3 MaterialBox, 4 and 5 NibbleBox 1 and 2
        std::string text;
        bool up;
        const char* shown;
    } cases[] = {
        {"empty thickness up", 1, "", true, "0.10"},
        {"thickness down to 0", 1, "0.05", false, "0.00"},
        {"thickness up to 100", 1, "99.95", true, "100.00"},
        {"weight has no bound", 2, "150", true, "150.10"},
        {"tensile strength down", 3, "0.3", false, "0.20"},
        {"maximum nibble at the machine's limit", 4, "25", true, "25.00"},
        {"default nibble beyond the limit comes back to it", 5, "30", true, "25.00"},
        {"default nibble down", 5, "1", false, "0.90"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit* box = c.box <= 3 ? e->MaterialBox[static_cast<std::size_t>(c.box)] : e->NibbleBox[static_cast<std::size_t>(c.box - 3)];
        box->setText(ToQString(c.text));
        // Table numbers 4 and 5 stand for NibbleBox 1 and 2, so 3 is taken off: box 5 with `up`
        // calls NUpDown_UpClick(2).
        if (c.box <= 3) c.up ? e->MUpDown_UpClick(c.box) : e->MUpDown_DownClick(c.box);
        else c.up ? e->NUpDown_UpClick(c.box - 3) : e->NUpDown_DownClick(c.box - 3);
        EXPECT_EQ(Text(box), c.shown);
    }
    // The buttons beside a box call the same steps.
    e->MaterialBox[1]->setText("1.5");
    e->MUpDown[1]->Up->click();
    EXPECT_EQ(Text(e->MaterialBox[1]), "1.60");
    e->NibbleBox[2]->setText("2");
    e->NUpDown[2]->Down->click();
    EXPECT_EQ(Text(e->NibbleBox[2]), "1.90");
}

TEST_F(MaterialSettingsTest, NumberBoxesTakeDigitsAndPointsOnly) {
    auto e = Open(1);
    e->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(e.get()));
    e->MaterialBox[1]->setFocus();
    QCoreApplication::processEvents();  // the focus handler's selection first
    e->MaterialBox[1]->clear();
    // The a and the - are refused with a beep apiece, which leaves 1.5 and a count of 2.
    QTest::keyClicks(e->MaterialBox[1], "1a.-5");
    EXPECT_EQ(Text(e->MaterialBox[1]), "1.5");
    EXPECT_EQ(ui.beeps, 2);
    // The name box keeps out signs no name holds; a 33rd character goes in, to be refused at Ok.
    e->DescriptionCombo->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClicks(e->DescriptionCombo, "Mild/Steel");
    EXPECT_EQ(Text(e->DescriptionCombo), "MildSteel");
    // The count runs on from the 2 above: the slash adds one.
    EXPECT_EQ(ui.beeps, 3);
    e->DescriptionCombo->setEditText(ToQString(std::string(32, 'x')));
    // With the text still selected, the typed y would replace the 32 characters instead of
    // becoming the 33rd.
    e->DescriptionCombo->lineEdit()->deselect();
    QTest::keyClicks(e->DescriptionCombo, "y");
    EXPECT_EQ(Text(e->DescriptionCombo), std::string(32, 'x') + "y");
    EXPECT_EQ(ui.beeps, 3);
}

// In Add New Material, "Messing für Küche lange Bezeichnung" was saved as "Messing fr Kche lange
// Bezeichnun": the accented letters vanished as they were typed and the name was cut at 32
// characters without a word. So did a finish's. What is typed stays in the box, and Ok refuses it
// with the rule it breaks; nothing is written.
TEST_F(MaterialSettingsTest, ANameTypedIsKeptAndRefusedWithTheRuleItBreaks) {
    // The first name has 35 characters, some of them accented, and gets kNcTextRule rather than
    // the length message, so the characters are checked before the length. The second, at 37 plain
    // characters, gets the length message. A finish may have 48 characters, so 49 is the first
    // length refused.
    const struct {
        bool finish;
        QString typed;
        std::string message;
    } cases[] = {
        {false, QString::fromUtf8("Messing f\u00fcr K\u00fcche lange Bezeichnung"),
         "Invalid Material Description !\n" + std::string(kNcTextRule)},
        {false, QString::fromUtf8("Messing fuer Kueche lange Bezeichnung"),
         "Invalid Material Description !\nA Name Has At Most 32 Characters."},
        {false, QString::fromUtf8("Stahl \u2126"), "Invalid Material Description !\n" + TypedNameRule(true)},
        {true, QString::fromUtf8("Geb\u00fcrstet"), "Invalid Finish !\n" + TypedNameRule(false)},
        {true, QString(49, QChar('z')), "Invalid Finish !\nA Name Has At Most 48 Characters."},
    };
    const std::size_t materials = ListDirectory(suite.MaterialDirectory).size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        auto e = Open(1);
        e->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(e.get()));
        e->MaterialBox[1]->setText("3");
        // A finish case needs a valid, unused name, so that the finish is the one thing Ok can
        // object to.
        e->DescriptionCombo->setEditText(c.finish ? "Brass 2" : "");
        QComboBox* box = c.finish ? e->FinishCombo : e->DescriptionCombo;
        box->setFocus();
        QCoreApplication::processEvents();
        // Emptied after the focus handler has run, so that the keys build the text from nothing;
        // the beeps are reset because ui is shared by the cases.
        box->setEditText("");
        ui.beeps = 0;
        test::TypeKeys(box->lineEdit(), c.typed);
        EXPECT_EQ(box->currentText(), c.typed);
        EXPECT_EQ(ui.beeps, 0);
        ui.Answer(MessageAnswer::Ok);
        e->MaterialOk->click();
        EXPECT_EQ(ui.Texts().back(), c.message);
        EXPECT_NE(e->result(), QDialog::Accepted);
        // The focus goes back to the faulty field; it may be reported as the combo box or as the
        // line edit inside it.
        EXPECT_TRUE(e->focusWidget() == box || e->focusWidget() == box->lineEdit());
        EXPECT_EQ(ListDirectory(suite.MaterialDirectory).size(), materials);
    }
}

TEST_F(MaterialSettingsTest, NameChecksAndTheOverwriteQuestionKeepTheWindowOpen) {
    auto e = Open(1);
    const std::string brass = Read(MaterialPath("Brass"));
    e->MaterialBox[1]->setText("3");
    const std::string path = "Invalid Material Description !\n" + std::string(kPathNameRule);
    // setEditText bypasses the key filter, so Ok alone has to catch the slash. Blank names get the
    // plain message, names that would act as a path get kPathNameRule as well.
    for (const auto& [name, message] : std::vector<std::pair<std::string, std::string>>{
             {"", "Invalid Material Description !"}, {"  ", "Invalid Material Description !"}, {"..", path}, {"Brass/Steel", path}}) {
        e->DescriptionCombo->setEditText(ToQString(name));
        ui.Answer(MessageAnswer::Ok);
        e->MaterialOk->click();
        EXPECT_EQ(ui.Texts().back(), message) << name;
        EXPECT_NE(e->result(), QDialog::Accepted);
    }
    Choose(e->DescriptionCombo, "Brass");
    // A name already taken is asked about rather than refused. After No the file is the same to
    // the byte and the mode stays 1, so the user can go on editing.
    ui.Answer(MessageAnswer::No);
    e->MaterialOk->click();
    EXPECT_EQ(ui.Texts().back(), "\"Brass\" Already Exists !\n\nOverwrite It ?");
    EXPECT_NE(e->result(), QDialog::Accepted);
    EXPECT_EQ(Read(MaterialPath("Brass")), brass);
    EXPECT_EQ(state.MaterialMode, 1);

    ui.Answer(MessageAnswer::Yes);
    e->MaterialOk->click();
    EXPECT_EQ(e->result(), QDialog::Accepted);
    EXPECT_EQ(ReadMaterialRecord(suite, "Brass").Thickness, 3.0f);
    EXPECT_EQ(state.MaterialMode, 0);
    // Four refused names and two overwrite questions.
    EXPECT_EQ(ui.messages.size(), 6u);
}

TEST_F(MaterialSettingsTest, AStandAloneStartEndsAfterOkAndAfterCancelLeavingTheRequest) {
    struct Case {
        const char* name;
        std::string material;
        bool ok;
        const char* written;  // the thickness line, "" for no file
    } cases[] = {
        {"OK on an existing material", "Brass", true, "Thickness (mm)                : 2.00"},
        {"OK on a material without a file", "Iron", true, "Thickness (mm)                : 2.00"},
        {"Cancel on a material without a file", "Copper", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The name goes out with a blank on either side, and the editor must show it without them.
        WriteRequest({"2", " " + c.material + " "});
        const std::string request = Read(RequestPath());
        OnWindow<MaterialSettings>([&c, this](MaterialSettings& editor) {
            EXPECT_EQ(state.MaterialMode, 4);
            EXPECT_FALSE(editor.DescriptionCombo->isVisible());
            EXPECT_TRUE(editor.DescriptionBox->isVisible());
            EXPECT_TRUE(editor.DescriptionBox->isReadOnly());
            EXPECT_EQ(FromQString(editor.DescriptionBox->text()), c.material);
            editor.MaterialBox[1]->setText("2");
            c.ok ? editor.MaterialOk->click() : editor.MaterialCncl->click();
        });
        EXPECT_EQ(RunMaterialProgram(suite, ui, state, true), 0);
        // Ok and Cancel alike leave the request as it was sent; nothing is answered through it.
        EXPECT_EQ(Read(RequestPath()), request);
        const auto lines = ReadTextLines(MaterialPath(c.material));
        if (*c.written) {
            ASSERT_TRUE(lines);
            EXPECT_EQ(lines->at(0), "Description                   : " + c.material);
            EXPECT_EQ(lines->at(2), c.written);
        } else {
            EXPECT_FALSE(lines);
        }
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(MaterialSettingsTest, AStandAloneRequestForABadNameWritesNothing) {
    WriteRequest({"2", "../Punch"});
    const auto before = ListDirectory(suite.MaterialDirectory);
    OnWindow<MaterialSettings>([this](MaterialSettings& editor) {
        ui.Answer(MessageAnswer::Ok);
        editor.MaterialOk->click();
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Invalid Material Description !\n" + std::string(kPathNameRule)});
        EXPECT_TRUE(editor.isVisible());
        // The refusal keeps the window open, so it must be cancelled for RunMaterialProgram to
        // return.
        editor.MaterialCncl->click();
    });
    EXPECT_EQ(RunMaterialProgram(suite, ui, state, true), 0);
    EXPECT_EQ(ListDirectory(suite.MaterialDirectory).size(), before.size());
    // The count covers MaterialDirectory alone; this looks where the ".." could have led.
    EXPECT_FALSE(FileExists(tree.DataDirectory() + "Material/Punch.mtl"));
}

}  // namespace
}  // namespace tarnivex::test
