/*
 * Follows the header values of a program from the machine's definition file to the fields shown,
 * and from the values entered to the two files written. A test writes the definition first and
 * then loads it, which also looks up values stored beside the job's drawing. The loaded fields and
 * values run in parallel, one value for each field in the same order, and both are handed to the
 * writer. The definition reader, the check on entered values and the lookup of stored ones are
 * also tested alone, mostly with tables of cases.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "generator_fixture.h"
#include "program/generator/header_model.h"
#include "platform/visible_text.h"

namespace tarnivex {
namespace {

using test::GeneratorTest;

class HeaderModelTest : public GeneratorTest {
protected:
    // No job dialog runs here, so the program name and job stem are set by hand. The stem has no
    // extension: the job's copy of the values is "Part.usr".
    void SetUp() override {
        GeneratorTest::SetUp();
        ASSERT_TRUE(InitProgramGenerator(suite, generator, ui));
        generator.ProgramName = "Part";
        generator.JobStem = Job("Part");
        SaveDrawing("Part");  // the values go beside the job's drawing
    }
    // The text is written as given, line ends included. A failed assertion leaves only this
    // helper, and the test goes on.
    void Definition(const std::string& text) const { ASSERT_TRUE(ReplaceFile(tree.DataFile("PUNCH1.usr"), text)); }
    // Returns a value, so it can only use EXPECT: after a failed load the test continues with
    // whatever the data holds.
    HeaderFormData Load() {
        HeaderFormData data;
        const Status status = LoadHeaderFormData(suite, generator, data);
        EXPECT_TRUE(status) << status.Text();
        return data;
    }
};

TEST_F(HeaderModelTest, TwoFieldsShownAndWrittenToBothFilesByteForByte) {
    // The prompt is the text between colon and comma with " :" added; the number after the comma
    // is not kept in the field. "N1 ORDER" follows FORMAT and so is no field.
    Definition("ORDER : Order Number, 10\r\nOPERATOR : Operator, 20\r\nFORMAT\r\nN1 ORDER\r\n");
    const HeaderFormData data = Load();
    EXPECT_EQ(data.Fields, (std::vector<HeaderField>{{"ORDER", "Order Number :"}, {"OPERATOR", "Operator :"}}));
    EXPECT_EQ(data.Values, (std::vector<std::string>{"", ""}));  // nothing stored beside the drawing yet
    // Blanks around a value are dropped: " A1 " is written as "A1".
    ASSERT_TRUE(WriteHeaderValues(suite, generator, data.Fields, {" A1 ", "B2"}, ui));
    const std::string expected = "ORDER,A1\r\nOPERATOR,B2\r\n******\r\n";
    EXPECT_EQ(Bytes(Program("Program.usr")), expected);
    EXPECT_EQ(Bytes(Job("Part.usr")), expected);
}

TEST_F(HeaderModelTest, DefinitionLinesAsTheReaderTakesThem) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<HeaderField> fields;
    };
    std::string fourteen;
    std::vector<HeaderField> twelve;
    // Fourteen definitions are made but twelve expected: "K1 : Prompt 1, 1" must give the key "K1"
    // and the prompt "Prompt 1 :", while K13 and K14 are left out.
    for (int i = 1; i <= 14; ++i) {
        fourteen += "K" + std::to_string(i) + " : Prompt " + std::to_string(i) + ", 1\r\n";
        if (i <= 12) twelve.push_back({"K" + std::to_string(i), "Prompt " + std::to_string(i) + " :"});
    }
    fourteen += "FORMAT\r\n";
    // A line is split at its first colon, and the prompt ends at the first comma after that:
    // "B:c:d,e" gives the key "B" and the prompt "c:d :". Without a colon the prompt is empty and
    // only " :" remains.
    const std::vector<Case> cases = {
        {"fourteen fields: the first twelve", fourteen, twelve},
        {"FORMAT first: no fields", "FORMAT\r\nORDER : Order, 1\r\n", {}},
        {"FORMAT anywhere in the line ends the fields", "A : a, 1\r\nB : b FORMATTED, 1\r\nC : c, 1\r\n",
         {{"A", "a :"}}},
        {"\"******\" ends the fields", "A : a, 1\r\n  ******\r\nB : b, 1\r\n", {{"A", "a :"}}},
        {"the end of the file ends the fields", "A : a, 1\r\nB : b, 2", {{"A", "a :"}, {"B", "b :"}}},
        {"no colon: the line is the key", "  ORDER NUMBER  \r\nFORMAT\r\n", {{"ORDER NUMBER", " :"}}},
        {"no comma after the colon: all of it is the prompt", "A x : Order  \r\nB:c:d,e\r\nFORMAT\r\n",
         {{"A x", "Order :"}, {"B", "c:d :"}}},
        {"an empty line is a field without key", "A : a, 1\r\n\r\nFORMAT\r\n", {{"A", "a :"}, {"", " :"}}},
        {"empty file", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Definition(c.text);
        std::vector<HeaderField> fields;
        ASSERT_TRUE(ReadHeaderDefinition(HeaderDefinitionPath(suite), fields));
        EXPECT_EQ(fields, c.fields);
    }
}

// The post takes each value from the first comma of its line in "Program.usr" and may write it
// into a comment: a key from a damaged definition must bring neither a comma nor bytes there.
// What is replaced is said, naming the file and the line.
TEST_F(HeaderModelTest, ADamagedDefinitionsKeysAreWrittenAsAProgramCanCarryThem) {
    Definition(std::string("ORDER : Order Number, 10\r\n") + "\x01\x02,\rX(Y)%\x7f : Junk\x03, 5\r\n" +
               "A, x : Order (max 10), 1\r\nK\xe9Y : Accent, 1\r\nFORMAT\r\n");
    const HeaderFormData data = Load();
    ASSERT_EQ(data.Fields.size(), 4u);
    EXPECT_EQ(data.Fields[0], (HeaderField{"ORDER", "Order Number :"}));
    // Each character that is not allowed becomes one underscore: four for the two control bytes,
    // the comma and the carriage return, then one for each bracket, the percent sign and the last
    // byte. X and Y stay.
    EXPECT_EQ(data.Fields[1].Key, "____X_Y___");
    EXPECT_EQ(data.Fields[2], (HeaderField{"A_ x", "Order (max 10) :"}));  // prompts are only shown
    EXPECT_EQ(data.Fields[3].Key, "K_Y");  // a 7-bit line would carry the accent as another character
    const std::string file = HeaderDefinitionPath(suite);
    const std::string rule =
        " holds \"(\", \")\", \"%\", \",\", control characters or non-ASCII characters: written as ";
    EXPECT_EQ(data.Replaced,
              (std::vector<std::string>{file + ", line 2: the header key \"<01><02>,<0D>X(Y)%<7F>\"" + rule + "\"____X_Y___\"",
                                        file + ", line 3: the header key \"A, x\"" + rule + "\"A_ x\"",
                                        file + ", line 4: the header key \"" + VisibleText("K\xe9Y") + "\"" + rule +
                                            "\"K_Y\""}));
    // The file gets the replaced keys, so each line has its first comma right after the key.
    ASSERT_TRUE(WriteHeaderValues(suite, generator, data.Fields, {"12", "J", "B", "C"}, ui));
    EXPECT_EQ(Bytes(Program("Program.usr")), "ORDER,12\r\n____X_Y___,J\r\nA_ x,B\r\nK_Y,C\r\n******\r\n");

    // A sound definition has nothing to say.
    Definition("ORDER : Order, 1\r\nFORMAT\r\n");
    EXPECT_TRUE(Load().Replaced.empty());
}

// Ok takes no value that would break the program's comment it stands in; the message names the
// field by its prompt and says which characters are not allowed.
TEST_F(HeaderModelTest, OkRefusesAValueTheProgramCouldNotCarry) {
    // The second field has an empty prompt, so its message falls back to "Header Value". For the
    // first, the closing " :" is left out of the message.
    const std::vector<HeaderField> fields = {{"ORDER", "Order Number :"}, {"NOTE", " :"}};
    const std::string rule = "\n\"(\", \")\", \"%\", Control Characters And Non-ASCII "
                             "Characters (Such As Accented Letters) Are Not Allowed.";
    // The index is that of the refused field, counted from 0. Commas, quotes and square brackets
    // are accepted in a value.
    struct Case {
        std::vector<std::string> values;
        std::optional<std::string> message;
        std::size_t index;
    } cases[] = {
        {{"12) M30 (", ""}, "Invalid Order Number !" + rule, 0},
        {{"ORD-1", "50%"}, "Invalid Header Value !" + rule, 1},
        {{"ORD-1", "a\rb"}, "Invalid Header Value !" + rule, 1},
        {{"ORD-1 & Co.", "a, \"b\" [c]"}, std::nullopt, 2},
    };
    for (const Case& c : cases) {
        // Starts at a number that no case expects, so an index left unset on a refusal is noticed.
        std::size_t index = 99;
        EXPECT_EQ(RefusedHeaderValue(fields, c.values, index), c.message) << c.values[0] << " / " << c.values[1];
        if (c.message) {
            EXPECT_EQ(index, c.index);
        }
    }
}

// Without fields both files are still written, each with just the end line.
TEST_F(HeaderModelTest, NoFieldsWritesOnlyTheEndLine) {
    Definition("FORMAT\r\n");
    const HeaderFormData data = Load();
    ASSERT_TRUE(WriteHeaderValues(suite, generator, data.Fields, data.Values, ui));
    EXPECT_EQ(Bytes(Program("Program.usr")), "******\r\n");
    EXPECT_EQ(Bytes(Job("Part.usr")), "******\r\n");
}

TEST_F(HeaderModelTest, MissingDefinitionFailsNamingIt) {
    std::vector<HeaderField> fields;
    const Status status = ReadHeaderDefinition(tree.DataFile("ABSENT.usr"), fields);
    ASSERT_FALSE(status);
    EXPECT_NE(status.Text().find("ABSENT.usr"), std::string::npos);
    // The cause is kept apart from the path; Text() joins the two.
    EXPECT_EQ(status.Cause, "Header Definition Not Found");

    // One that is there but cannot be read is not "Not Found".
    ASSERT_TRUE(MakeDirectory(tree.DataFile("FOLDER.usr")));
    EXPECT_EQ(ReadHeaderDefinition(tree.DataFile("FOLDER.usr"), fields).Text(),
              tree.DataFile("FOLDER.usr") + ": Header Definition Cannot Be Read (Is a directory)");
}

TEST_F(HeaderModelTest, FieldsPrefilledFromTheJobsCopyWithKeysComparedWithCase) {
    Definition("ORDER : Order, 1\r\nOperator : Operator, 1\r\nDATE : Date, 1\r\nNOTE : Note, 1\r\nFORMAT\r\n");
    // The stored order differs from the definition's, so values are found by key: ORDER comes
    // third here but fills the first field, with its blanks dropped.
    dir.Write("jobs/PUNCH1/Tarnivex/Part.usr", "OPERATOR,B2\r\nNOTE,\r\nORDER, A1 \r\n******\r\nDATE,late\r\n");
    const HeaderFormData data = Load();
    // "Operator" differs in case from the stored key; DATE lies after the end line; the empty
    // NOTE keeps the pairs after it in step.
    EXPECT_EQ(data.Values, (std::vector<std::string>{"A1", "", "", ""}));
}

// An empty value and no value are different results: "" means the key was found with nothing after
// it, nullopt that it was not found or has no item following.
TEST_F(HeaderModelTest, StoredValuesReadAsKeyAndValueInTurn) {
    struct Case {
        const char* name;
        std::string text;
        std::string key;
        std::optional<std::string> value;
    };
    // Commas and line ends both separate items, which are then taken in pairs. "A,x,y" followed by
    // "B,2" pairs as A with x and y with B, so B is never seen as a key. The end line counts only
    // where a key is due.
    const std::vector<Case> cases = {
        {"found", "A,1\r\nB,2\r\n******\r\n", "B", "2"},
        {"empty value", "A,\r\nB,2\r\n", "A", ""},
        {"pairs after an empty value", "A,\r\nB,2\r\n", "B", "2"},
        {"an empty line ends the reading", "A,1\r\n\r\nB,2\r\n", "B", std::nullopt},
        {"a value holding \"******\" is a value", "A,******\r\nB,2\r\n", "B", "2"},
        {"an empty key ends the reading", "A,1\r\n,9\r\nB,2\r\n", "B", std::nullopt},
        {"a key that is the last item has no value", "A,1\r\nB", "B", std::nullopt},
        {"the last value is taken", "A,1\r\nB,2", "B", "2"},
        {"a comma in a value shifts the pairs", "A,x,y\r\nB,2\r\n", "B", std::nullopt},
        {"a quoted value loses its quotes", "A,\"q,r\"\r\n", "A", "q,r"},
        {"empty file", "", "A", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("values.usr", c.text);
        EXPECT_EQ(StoredHeaderValue(path, c.key), c.value);
    }
    // An absent file gives the same result as an absent key, since a new job has no stored values
    // yet.
    EXPECT_EQ(StoredHeaderValue(Program("absent.usr"), "A"), std::nullopt);
}

}  // namespace
}  // namespace tarnivex
