/*
 * Checks the request file "Settings.cfg", through which one program asks another for a material or
 * settings window or an export. The first tests take the text apart without any files: into
 * values, and the first value into a mode. The others follow a request through its life:
 * DispatchRequest picks the action and fills the mode fields of MaterialProgramState,
 * ReadMaterialRequest or ReadSettingsRequest adds the names, and WriteSettingsReply writes the
 * answer over the request from that same state.
 */
#include "material/material_request.h"

#include <gtest/gtest.h>

#include "material_fixture.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

using test::MaterialMachine;

TEST(RequestValues, SplitAtCommasAndLineEnds) {
    struct Case { std::string text; std::vector<std::string> values; };
    // Quotes keep both commas and outer spaces, while unquoted values are trimmed. An empty line
    // counts as an empty value, so later values keep their places, but the line end that closes
    // the text adds none. The end mark is returned like any other value.
    const Case cases[] = {
        {" 5 \r\nMild Steel\r\n 3 \r\n******\r\n", {"5", "Mild Steel", "3", "******"}},
        {"10\nSteel\n******", {"10", "Steel", "******"}},
        {"5,  Steel , 2\r\n", {"5", "Steel", "2"}},
        {"2\r\nSteel, Zinc Coated\r\n", {"2", "Steel", "Zinc Coated"}},     // an unquoted comma cuts the name
        {"2\r\n\"Steel, Zinc Coated\"\r\n******\r\n", {"2", "Steel, Zinc Coated", "******"}},
        {"2\r\n  \"  Brass \"  \r\n", {"2", "  Brass "}},
        {"1\r\n\r\n4\r\n", {"1", "", "4"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitRequestValues(c.text), c.values) << c.text;
}

TEST(RequestValues, ModeMustBeAWholeNumber) {
    struct Case { std::string text; std::optional<std::int16_t> mode; };
    // "2.0" passes because its fraction is zero, while "1e1" is refused although it would equal
    // ten. 70000 does not fit 16 bits and gives no value, not a wrapped one. An empty optional
    // keeps "no number" apart from a real 0.
    const Case cases[] = {
        {"10", 10}, {" 5 ", 5}, {"+4", 4}, {"-1", -1}, {"2.0", 2}, {"10.5", std::nullopt}, {"", std::nullopt},
        {"abc", std::nullopt}, {"5x", std::nullopt}, {"1e1", std::nullopt}, {"70000", std::nullopt}, {".", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(RequestModeValue(c.text), c.mode) << c.text;
}

class RequestDispatchTest : public ::testing::TestWithParam<ProgramVariant> {
protected:
    MaterialMachine m{GetParam()};
    MaterialProgramState state;
};

TEST_P(RequestDispatchTest, EachModeIsServedOrEndsTheProgramLeavingTheRequestAlone) {
    struct Case {
        std::string mode;
        MaterialAction action;
        std::int16_t requestMode;
        std::int16_t materialMode;
        std::int16_t settingsMode;
    };
    // Modes 2 and 5 also set a window mode of 4, each in its own field. A whole number that is not
    // served still shows in RequestMode, so "7" gives 7, while text that is no whole number gives
    // 0.
    const Case cases[] = {
        {"1", MaterialAction::MaterialDatabase, 1, 0, 0},
        {"2", MaterialAction::MaterialEditor, 2, 4, 0},
        {"4", MaterialAction::SettingsManager, 4, 0, 0},
        {"5", MaterialAction::SettingsEditor, 5, 0, 4},
        {" 10 ", MaterialAction::Export, 10, 0, 0},
        {"3", MaterialAction::EndProgram, 3, 0, 0},
        {"7", MaterialAction::EndProgram, 7, 0, 0},
        {"6", MaterialAction::EndProgram, 6, 0, 0},
        {"9", MaterialAction::EndProgram, 9, 0, 0},
        {"11", MaterialAction::EndProgram, 11, 0, 0},
        {"0", MaterialAction::EndProgram, 0, 0, 0},
        {"-5", MaterialAction::EndProgram, -5, 0, 0},
        {"five", MaterialAction::EndProgram, 0, 0, 0},
        {"1.5", MaterialAction::EndProgram, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Without a new state the MaterialMode of 4 left by the "2" case would still be there in
        // the "4" case, which expects 0.
        state = MaterialProgramState{};
        m.WriteRequest({c.mode, "Steel", "3", "******"});
        const std::string before = *ReadFileBytes(m.ProgramFile("Settings.cfg"));
        EXPECT_EQ(DispatchRequest(m.suite, state), c.action) << c.mode;
        EXPECT_EQ(state.RequestMode, c.requestMode) << c.mode;
        EXPECT_EQ(state.MaterialMode, c.materialMode) << c.mode;
        EXPECT_EQ(state.SettingsMode, c.settingsMode) << c.mode;
        EXPECT_EQ(*ReadFileBytes(m.ProgramFile("Settings.cfg")), before) << c.mode;
    }
}

TEST_P(RequestDispatchTest, NoRequestEndsTheProgram) {
    // A mode left from before must be cleared when there is no request, or the program would seem
    // to have been asked for 5.
    state.RequestMode = 5;
    EXPECT_EQ(DispatchRequest(m.suite, state), MaterialAction::EndProgram);
    EXPECT_EQ(state.RequestMode, 0);
    // A request file whose name differs in letter case is still the request.
    ASSERT_TRUE(WriteTextLines(m.ProgramFile("SETTINGS.CFG"), {"4", "******"}));
    EXPECT_EQ(DispatchRequest(m.suite, state), MaterialAction::SettingsManager);
}

TEST_P(RequestDispatchTest, MaterialRequestGivesTheTrimmedName) {
    // Only the outer spaces go; the one inside "Stainless 316" belongs to the name.
    m.WriteRequest({"2", "   Stainless 316  ", "******"});
    ReadMaterialRequest(m.suite, state);
    EXPECT_EQ(state.CurrentMaterial, "Stainless 316");
}

TEST_P(RequestDispatchTest, ToolRequestOutsideTheStoreOpensRecordOne) {
    m.WriteStore({MaterialMachine::Set("Default"), MaterialMachine::Set("Slow"), MaterialMachine::Set("Fast")});
    struct Case { std::string number; std::int32_t index; std::string name; };
    // The store holds records 1 to 3. Zero, a negative number, 4 as the first one past the end,
    // and an empty value all fall back to record 1, and the name follows the index that was
    // chosen, not the one asked for.
    for (const Case& c : {Case{" 3 ", 3, "Fast"}, Case{"2", 2, "Slow"}, Case{"0", 1, "Default"},
                          Case{"-2", 1, "Default"}, Case{"4", 1, "Default"}, Case{"", 1, "Default"}}) {
        m.WriteRequest({" 5 ", " Brass ", c.number, "******"});
        ReadSettingsRequest(m.suite, state);
        EXPECT_EQ(state.CurrentMaterial, "Brass");
        EXPECT_EQ(state.CurrentSettingsIndex, c.index) << c.number;
        EXPECT_EQ(state.CurrentSettingsName, c.name) << c.number;
    }
}

TEST_P(RequestDispatchTest, ReplyOfAToolRequest) {
    m.WriteRequest({"5", "Mild Steel", "1", "******"});
    // The order matters: DispatchRequest puts the mode into the state and ReadSettingsRequest the
    // material. The reply repeats both and puts 12 where the request had 1.
    ASSERT_EQ(DispatchRequest(m.suite, state), MaterialAction::SettingsEditor);
    ReadSettingsRequest(m.suite, state);
    ASSERT_TRUE(WriteSettingsReply(m.suite, state, 12));
    EXPECT_EQ(*ReadFileBytes(m.ProgramFile("Settings.cfg")), " 5 \r\nMild Steel\r\n 12 \r\n******\r\n");
    // The reply reads back as a request of the same mode.
    EXPECT_EQ(DispatchRequest(m.suite, state), MaterialAction::SettingsEditor);
}

// A request names its writer on a line after "******", which the values never reach; the reply
// of a tool's request names the same writer, so that the tool library knows it for its own.
TEST_P(RequestDispatchTest, TheWriterOfARequestIsNamedAfterItsEndLineAndKeptByTheReply) {
    const RequestWriter library{4321, 98765};
    // The values are passed without the end mark; WriteRequestValues adds it, and then the
    // writer's two numbers on one line.
    ASSERT_TRUE(WriteRequestValues(m.suite, {"5", "Mild Steel", "1"}, library));
    EXPECT_EQ(*ReadFileBytes(m.ProgramFile("Settings.cfg")), "5\r\nMild Steel\r\n1\r\n******\r\n4321 98765\r\n");
    ASSERT_EQ(DispatchRequest(m.suite, state), MaterialAction::SettingsEditor);
    EXPECT_EQ(state.Requester, library);
    ReadSettingsRequest(m.suite, state);
    EXPECT_EQ(state.CurrentMaterial, "Mild Steel");
    ASSERT_TRUE(WriteSettingsReply(m.suite, state, 12));
    EXPECT_EQ(*ReadFileBytes(m.ProgramFile("Settings.cfg")), " 5 \r\nMild Steel\r\n 12 \r\n******\r\n4321 98765\r\n");

    // Removed by its writer only.
    EXPECT_TRUE(RemoveRequestOf(m.suite, RequestWriter{4321, 1}));
    EXPECT_TRUE(FileExists(m.ProgramFile("Settings.cfg")));
    EXPECT_TRUE(RemoveRequestOf(m.suite, std::nullopt));
    EXPECT_TRUE(FileExists(m.ProgramFile("Settings.cfg")));
    EXPECT_TRUE(RemoveRequestOf(m.suite, library));
    EXPECT_FALSE(FileExists(m.ProgramFile("Settings.cfg")));

    // What follows "******" is a writer only when it is two whole numbers.
    for (const char* text : {"1\r\n******\r\n", "1\r\n******\r\nTarnivex32\r\n", "1\r\n******\r\n12 x\r\n",
                             "1\r\n******\r\n-5 7\r\n", "1\r\n12 34\r\n"})
        EXPECT_EQ(RequestWriterOf(text), std::nullopt) << text;
    // Bare line feeds and spaces around the two numbers are accepted. The parentheses keep the
    // comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(RequestWriterOf("1\n******\n 12 34 \n"), (RequestWriter{12, 34}));
}

// Runs each dispatch test for both variants; the expected values above are the same for the two.
INSTANTIATE_TEST_SUITE_P(BothPrograms, RequestDispatchTest,
                         ::testing::Values(ProgramVariant::Kalvonis, ProgramVariant::Persolde),
                         [](const auto& info) { return info.param == ProgramVariant::Persolde ? "Simple" : "Full"; });

}  // namespace
}  // namespace tarnivex
