/*
 * Checks the material editor's number boxes and what its OK button does. The first tests call the
 * stepping, limit and rounding functions directly. The others set the editor's state and controls,
 * queue replies to the expected messages and run `ConfirmMaterialOk`, then check its outcome, the
 * messages and the files. A refused or declined OK must leave the material files and the finish
 * list as they were.
 */
#include "material/material_editing.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/nc_text.h"
#include "common/text_format.h"
#include "fixtures/damaged_file.h"
#include "fixtures/scripted_ui.h"
#include "material/material_file.h"
#include "material_fixture.h"
#include "platform/files.h"

namespace tarnivex::test {
namespace {

// One step is 0.1, and the result is held between 0 and the upper bound if there is one: 99.95 up
// gives 100.05, which is cut to 100.00. "1.5mm" is read as 1.5 and steps down to 1.40.
TEST(MaterialSteps, UpDownStepsAndBounds) {
    struct Case {
        const char* name;
        std::string text;
        bool up;
        std::optional<double> upper;
        const char* shown;
    } cases[] = {
        {"an empty box steps from 0", "", true, 100.0, "0.10"},
        {"text without a number is 0", "abc", true, std::nullopt, "0.10"},
        {"down stops at 0", "0.05", false, 100.0, "0.00"},
        {"down from 0 stays 0", "0", false, std::nullopt, "0.00"},
        {"up stops at the thickness bound", "99.95", true, 100.0, "100.00"},
        {"at the nibble limit it stays there", "25", true, 25.0, "25.00"},
        {"no upper bound for weights", "7850", true, std::nullopt, "7850.10"},
        {"the leading number of the text", "1.5mm", false, 100.0, "1.40"},
        {"a long run of digits stays finite", std::string(60, '9'), true, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown = StepMaterialValue(c.text, c.up, c.upper);
        // An empty `shown` means the exact text is not checked; only the two rules below apply to
        // that case.
        if (*c.shown) {
            EXPECT_EQ(shown, c.shown);
        }
        // Letters, signs and exponents are ruled out, so "inf", "nan", "-0.00" and "1e+60" would
        // all fail here.
        EXPECT_EQ(shown.find_first_not_of("0123456789."), std::string::npos) << shown;
        // The point stands third from the end, which means two decimals, even for the 60-digit
        // number.
        EXPECT_EQ(shown.substr(shown.size() - 3, 1), ".");
    }
}

TEST(MaterialSteps, LimitsByBox) {
    Suite suite;
    suite.SpecValue[9] = 6.35f;
    EXPECT_EQ(StepLimit(suite, MaterialNumberBox::Thickness), 100.0);
    // The limit is held as a single, and 6.35f widened to a double is not equal to the double
    // 6.35, hence the cast.
    EXPECT_EQ(StepLimit(suite, MaterialNumberBox::MaxNibble), static_cast<double>(6.35f));
    EXPECT_EQ(StepLimit(suite, MaterialNumberBox::DefaultNibble), static_cast<double>(6.35f));
    // An empty optional means no upper bound, which is not the same as a bound of 0.
    EXPECT_FALSE(StepLimit(suite, MaterialNumberBox::Weight));
    EXPECT_FALSE(StepLimit(suite, MaterialNumberBox::TensileStrength));
}

// The result is an optional: an empty text gives 0, while a number too large for a single gives no
// value at all.
TEST(MaterialSteps, BoxValuesToThreeDecimalsWithinTheSingleRange) {
    EXPECT_EQ(MaterialBoxValue("1.234"), 1.234f);
    EXPECT_EQ(MaterialBoxValue("7.8567"), 7.857f);
    // Exact halves go to the even neighbour.
    EXPECT_EQ(MaterialBoxValue("0.0625"), 0.062f);
    // 0.1875 is exactly 187.5 thousandths and goes up to the even 188, while 0.0625 is 62.5 and
    // goes down to 62. Both are exact in binary, so they are true halves.
    EXPECT_EQ(MaterialBoxValue("0.1875"), 0.188f);
    EXPECT_EQ(MaterialBoxValue(""), 0.0f);
    EXPECT_EQ(MaterialBoxValue("340282300000000000000000000000000000000"), 3.402823e38f);
    EXPECT_FALSE(MaterialBoxValue("350000000000000000000000000000000000000"));
    // 400 nines are too large even for a double, so this also covers an overflow while the text is
    // being read.
    EXPECT_FALSE(MaterialBoxValue(std::string(400, '9')));
}

class MaterialOkTest : public ::testing::Test {
protected:
    // The starting state has Brass on disk and valid controls for a new material, Steel, with a
    // finish not yet in the list. EXPECT is used because ASSERT contains a return with a value,
    // which a constructor does not allow.
    MaterialOkTest() {
        machine.suite.FinishListPath = machine.suite.DataDirectory + "Material/Finish.lst";
        EXPECT_TRUE(ReplaceFile(machine.suite.FinishListPath, "Zinc\r\n******\r\n"));
        EXPECT_TRUE(WriteMaterialRecord(machine.suite, Named("Brass")));
        controls.Description = "Steel";
        // The order is that of `MaterialNumberBox`: thickness, weight, tensile strength, maximum
        // nibble, default nibble.
        controls.Numbers = {"1.234", "7.8567", "450", "8", "2"};
        controls.Finish = "Painted";
    }
    static MaterialRecord Named(const std::string& name) {
        MaterialRecord r;
        r.Description = name;
        return r;
    }
    // Uses the members as they stand, so a test changes `state` and `controls` and queues its
    // replies before calling this.
    MaterialOk Ok() { return ConfirmMaterialOk(machine.suite, ui, state, controls); }
    // The text "<missing>" tells a file that is not there from one that is empty.
    std::string File(const std::string& name) const { return ReadFileBytes(machine.MaterialFile(name)).value_or("<missing>"); }

    MaterialMachine machine;
    ScriptedUi ui;
    MaterialProgramState state;
    MaterialControls controls;
};

// The editor opened a damaged material file without a word and showed made-up values, which
// its OK wrote over the file. The file is now read as the checking reader reads it: a damaged
// one is named with its fault, and OK asks before it replaces it.
TEST_F(MaterialOkTest, ADamagedMaterialFileIsNamedAndReplacedOnlyWhenTheUserSaysSo) {
    const std::string path = machine.MaterialFile("Steel.mtl");
    ASSERT_TRUE(WriteMaterialRecord(machine.suite, Named("Steel")));
    // Each kind of damage is made from these sound bytes, so the damage of one round does not add
    // to that of the next.
    const std::string whole = File("Steel.mtl");
    for (const DamagedVariant& v : AllDamage()) {
        SCOPED_TRACE(v.Name);
        ASSERT_TRUE(PutDamaged(path, v.Kind, whole));
        const auto record = LoadMaterialRecord(machine.suite, "Steel");
        // A file read up to its end line and no further: the copies after it are not read.
        if (v.Kind == Damage::Repeated) {
            ASSERT_TRUE(record) << record.Failure().Text();
            EXPECT_EQ(record->Weight, Named("Steel").Weight);
            continue;
        }
        ASSERT_FALSE(record) << "weight " << record->Weight << ", tool library " << record->ToolLibrary;
        EXPECT_EQ(record.Failure().File, path) << record.Failure().Text();
        if (v.Kind == Damage::Folder) continue;  // OK cannot write over a folder either

        // No: the file stays as it is.
        ui.Answer(MessageAnswer::No);
        // Editing Steel under its own name asks nothing when the file is sound, so the question
        // here comes from the damage alone.
        state.MaterialMode = 2;
        state.CurrentMaterial = "Steel";
        EXPECT_EQ(Ok().Outcome, MaterialOkOutcome::Declined);
        ASSERT_FALSE(ui.messages.empty());
        EXPECT_NE(ui.messages.back().text.find(path), std::string::npos) << ui.messages.back().text;
        // Compared with freshly made damaged bytes, so even a partial rewrite after No would show.
        EXPECT_EQ(File("Steel.mtl"), DamagedBytes(v.Kind, whole));
        // Yes: the values shown replace it.
        ui.Answer(MessageAnswer::Yes);
        EXPECT_EQ(Ok().Outcome, MaterialOkOutcome::Written);
        // Reading succeeds again, so the values from the controls have replaced the damaged file
        // as a whole.
        EXPECT_TRUE(LoadMaterialRecord(machine.suite, "Steel"));
    }
}

// A name that is not one plain name is refused in every mode, with the rule it breaks: an
// accented letter and a 33rd character were dropped as they were typed, without a word.
TEST_F(MaterialOkTest, NamesThatAreNotOnePlainNameAreRefusedInEveryModeWithTheRuleTheyBreak) {
    // Each expected text is the message, a line break and the rule. The rules come from the same
    // constants and function the program offers, so a change of wording there needs none here.
    const std::string path = "\n" + std::string(kPathNameRule);
    const std::string nc = "\n" + std::string(kNcTextRule);
    const std::string keys = "\n" + TypedNameRule(true);
    const struct {
        std::string name, why;  // the line after the message, "" none
    } bad[] = {
        {"", ""},
        {"   ", ""},
        {".", path},
        {"..", path},
        {"a/b", path},
        {"Steel*", keys},
        {std::string(33, 'x'), "\nA Name Has At Most 32 Characters."},
        {"Semi;colon", keys},
        // The name keys let brackets through, but the name stands in the programs' comments.
        {"Mild (S235)", nc},
        {"S235)", nc},
        {"(old", nc},
        {"Messing f\xfcr K\xfc" "che lange Bezeichnung", nc},
        {"Messing fuer Kueche lange Bezeichnung", "\nA Name Has At Most 32 Characters."},
    };
    // The table also fixes which rule is named when several are broken. The long name with
    // accented letters has 35 characters but gets the NC text rule; spelt with plain letters it
    // has 37 and gets the length rule.
    for (std::int16_t mode : {1, 2, 4}) {
        state.MaterialMode = mode;
        for (const auto& b : bad) {
            controls.Description = b.name;
            ui.Answer(MessageAnswer::Ok);
            EXPECT_EQ(Ok().Outcome, MaterialOkOutcome::InvalidDescription) << mode << " " << b.name;
            EXPECT_EQ(ui.messages.back().text, "Invalid Material Description !" + b.why) << b.name;
            EXPECT_TRUE(ui.messages.back().beep);
        }
    }
    EXPECT_EQ(ListDirectory(machine.suite.MaterialDirectory).size(), 1u);  // Brass.mtl only
    // The controls hold the new finish "Painted" throughout, so an unchanged list shows that a
    // refused name adds no finish either.
    EXPECT_EQ(ReadFileBytes(machine.suite.FinishListPath).value_or(""), "Zinc\r\n******\r\n");
    // 32 characters of the name keys pass.
    controls.Description = " " + std::string(30, 'x') + "&- ";
    // The length counts after trimming: the text has 34 characters, and without the blank at each
    // end 30 + 2 = 32, just at the limit.
    EXPECT_EQ(Ok().Outcome, MaterialOkOutcome::Written);
}

// A finish typed lost its accented letters and its 49th character as it was typed. It is refused
// with the rule it breaks, and nothing is written; none, or the one the material had, passes.
TEST_F(MaterialOkTest, AFinishTypedIsRefusedWithTheRuleItBreaks) {
    // `had` is the finish the material came with. A finish that breaks the rule passes only if it
    // equals that one: "Geb\xfcrstet" is refused over "Zinc" but written when it was there before.
    const struct {
        std::string had, typed, message;  // the message, "" written
    } cases[] = {
        {"", "Geb\xfcrstet", "Invalid Finish !\n" + TypedNameRule(false)},
        {"", std::string(49, 'z'), "Invalid Finish !\nA Name Has At Most 48 Characters."},
        {"", "Blank;Oiled", "Invalid Finish !\n" + TypedNameRule(false)},
        {"Zinc", "  Geb\xfcrstet ", "Invalid Finish !\n" + TypedNameRule(false)},
        {"", std::string(48, 'z'), ""},
        {"", "Powder (RAL 7035)", ""},
        {"", "   ", ""},
        {"Geb\xfcrstet", "Geb\xfcrstet", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Without the file no overwrite question can come up, and the check at the end of the loop
        // shows that a refused OK did not create it.
        RemoveFile(machine.MaterialFile("Steel.mtl"));
        ui.messages.clear();
        controls.Values.Finish = c.had;
        controls.Finish = c.typed;
        // A reply is queued only where a message is expected, as the cases that pass must show
        // none.
        if (!c.message.empty()) ui.Answer(MessageAnswer::Ok);
        const MaterialOk ok = Ok();
        if (c.message.empty()) {
            EXPECT_EQ(ok.Outcome, MaterialOkOutcome::Written);
            // The finish is stored trimmed, so one of blanks only is written as an empty text.
            EXPECT_EQ(ok.Written.Finish, TrimBlanks(c.typed));
            EXPECT_TRUE(ui.messages.empty());
            continue;
        }
        EXPECT_EQ(ok.Outcome, MaterialOkOutcome::InvalidFinish);
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{c.message});
        EXPECT_FALSE(FileExists(machine.MaterialFile("Steel.mtl")));
    }
}

// A question is due when the typed name finds an existing file and differs from the current
// material's name. The file is found whatever its case, but the names are compared exactly, so
// turning "Brass" into "BRASS" asks.
TEST_F(MaterialOkTest, TheOverwriteQuestionAnsweredBothWays) {
    struct Case {
        const char* name;
        std::int16_t mode;
        std::string current;
        std::string description;
        bool asked;
    } cases[] = {
        {"adding under an existing name", 1, "", "Brass", true},
        {"editing into another material", 2, "Steel", "Brass", true},
        {"editing a material keeping its name", 2, "Brass", "Brass", false},
        {"only the case changed", 2, "Brass", "BRASS", true},
        {"a request's material", 4, "Brass", "Brass", false},
        {"a new name", 1, "", "Iron", false},
    };
    for (const auto& c : cases) {
        for (bool yes : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (yes ? " Yes" : " No"));
            // An earlier round may have overwritten Brass or created Iron. Restoring both keeps
            // the rounds independent, and "Iron" stays a new name in its second round.
            ASSERT_TRUE(WriteMaterialRecord(machine.suite, Named("Brass")));
            RemoveFile(machine.MaterialFile("Iron.mtl"));
            const std::string before = File("Brass.mtl");
            state.MaterialMode = c.mode;
            state.CurrentMaterial = c.current;
            controls.Description = c.description;
            ui.messages.clear();
            if (c.asked) ui.Answer(yes ? MessageAnswer::Yes : MessageAnswer::No);
            const MaterialOk ok = Ok();
            if (c.asked) {
                ASSERT_EQ(ui.messages.size(), 1u);
                // The question quotes the name as typed, so it says "BRASS" although the file is
                // Brass.mtl.
                EXPECT_EQ(ui.messages[0].text, "\"" + c.description + "\" Already Exists !\n\nOverwrite It ?");
                EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
                EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::No);
            } else {
                EXPECT_TRUE(ui.messages.empty());
            }
            // Cases without a question run twice and must be written both times; `yes` matters
            // only where one was asked.
            if (c.asked && !yes) {
                EXPECT_EQ(ok.Outcome, MaterialOkOutcome::Declined);
                EXPECT_EQ(File("Brass.mtl"), before);
            } else {
                EXPECT_EQ(ok.Outcome, MaterialOkOutcome::Written);
                // The box holds "1.234", which is kept to three decimals, but the file's line has
                // two, so 1.23 is read back.
                EXPECT_EQ(ReadMaterialRecord(machine.suite, c.description).Thickness, 1.23f);  // written with two decimals
            }
            // Never two files differing only in case.
            EXPECT_EQ(ListDirectory(machine.suite.MaterialDirectory).size(), FileExists(machine.MaterialFile("Iron.mtl")) ? 2u : 1u);
        }
    }
}

TEST_F(MaterialOkTest, NumbersBeyondTheSingleRangeAreRefusedNamingTheBox) {
    const char* messages[] = {"Invalid Material Thickness !", "Invalid Material Weight !", "Invalid Tensile Strength !",
                              "Invalid Maximum Nibble Increment !", "Invalid Default Nibble Increment !"};
    state.MaterialMode = 1;
    // The index serves for the box and for its message, so `messages` must keep the order of
    // `MaterialNumberBox`.
    for (std::size_t i = 0; i < kMaterialNumberBoxes; ++i) {
        // Only one box of the copy is spoilt, so the box named in the result cannot be mistaken
        // for another. 45 nines are about 1e45, far above the single limit of about 3.4e38.
        MaterialControls huge = controls;
        huge.Numbers[i] = std::string(45, '9');
        ui.Answer(MessageAnswer::Ok);
        const MaterialOk ok = ConfirmMaterialOk(machine.suite, ui, state, huge);
        EXPECT_EQ(ok.Outcome, MaterialOkOutcome::InvalidNumber);
        EXPECT_EQ(ok.Box, static_cast<MaterialNumberBox>(i));
        EXPECT_EQ(ui.messages.back().text, messages[i]);
        EXPECT_TRUE(ui.messages.back().beep);
    }
    // The numbers in `controls` are still valid, so this refusal comes from the feed rate alone.
    controls.FeedFits = false;
    ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(Ok().Outcome, MaterialOkOutcome::InvalidFeed);
    EXPECT_EQ(ui.messages.back().text, "Invalid Feed Rate (%) !");
    // Covers all the refusals above: none of them wrote the material or added "Painted" to the
    // finish list.
    EXPECT_EQ(File("Steel.mtl"), "<missing>");
    EXPECT_EQ(ReadFileBytes(machine.suite.FinishListPath).value_or(""), "Zinc\r\n******\r\n");
}

TEST_F(MaterialOkTest, AFileThatCannotBeWrittenIsNamedWithItsCause) {
    if (geteuid() == 0) {
        // Permissions do not stop root: a folder in the file's place does.
        ASSERT_TRUE(MakeDirectories(machine.MaterialFile("Steel.mtl")));
    } else {
        // Without write permission on the folder no new file can be created in it, though it can
        // still be listed and read.
        ASSERT_EQ(chmod(machine.suite.MaterialDirectory.c_str(), 0555), 0);
    }
    state.MaterialMode = 1;
    ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(Ok().Outcome, MaterialOkOutcome::WriteFailed);
    // Just one message in either setup, so no overwrite question comes before the error.
    ASSERT_EQ(ui.messages.size(), 1u);
    const std::string text = ui.messages[0].text;
    EXPECT_EQ(text.rfind(machine.MaterialFile("Steel.mtl") + ": Cannot Write File (", 0), 0u) << text;
    // The message ends with the cause in brackets. Its wording is left open because it differs
    // between a folder without permission and a folder in the file's place.
    EXPECT_EQ(text.back(), ')');
    // Gives the write permission back, since files in a read-only folder cannot be removed by an
    // ordinary user.
    chmod(machine.suite.MaterialDirectory.c_str(), 0755);
}

}  // namespace
}  // namespace tarnivex::test
