#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "common/nc_text.h"
#include "fixtures/held_turns.h"
#include "fixtures/rival_saves.h"
#include "fixtures/scripted_ui.h"
#include "material/material_request.h"
#include "material/settings_editing.h"
#include "material_fixture.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

using test::MaterialMachine;

std::string Pad(const std::string& name) {
    std::string padded = name;
    padded.resize(kSettingsNameWidth, ' ');
    return padded;
}

// A store of five records: "Default", "Thin" (2), "Thick" (3), an unnamed set of a tool (4)
// and "Soft" (5); the request of a tool in Steel holding record 2.
class SettingsOkTest : public ::testing::Test {
protected:
    SettingsOkTest() {
        PunchSettings unnamed = MaterialMachine::Set("", 0, 30);
        unnamed.RamSpeed = 2;
        PunchSettings thick = MaterialMachine::Set("Thick", -1, 60);
        thick.Switch = {1, -1, 0, 0};
        machine.WriteStore({MaterialMachine::Set("Default"), MaterialMachine::Set("Thin", -1, 40), thick, unnamed,
                            MaterialMachine::Set("Soft", 0, 20)});
        machine.WriteRequest({"5", "Steel", "2"});
    }

    void Mode(std::int16_t mode, std::int32_t index, const std::string& name) {
        state.SettingsMode = mode;
        state.RequestMode = mode == 4 ? 5 : 4;
        state.CurrentMaterial = "Steel";
        state.CurrentSettingsIndex = index;
        state.CurrentSettingsName = name;
    }
    SettingsOk Ok(const std::string& description, const PunchSettings& values, bool changed = false, bool feedFits = true) {
        return ConfirmSettingsOk(machine.suite, ui, state, SettingsControls{description, changed, values, feedFits});
    }
    PunchSettings Record(std::int32_t n) const {
        PunchSettings s;
        ReadSettings(machine.suite, n, s);
        return s;
    }
    std::string Store() const { return ReadFileBytes(SettingsStorePath(machine.suite)).value_or(""); }
    std::string Request() const { return ReadFileBytes(machine.ProgramFile("Settings.cfg")).value_or(""); }
    std::int32_t Count() const { return SettingsCount(machine.suite, "PUNCH1", true); }

    MaterialMachine machine;
    test::ScriptedUi ui;
    MaterialProgramState state;
};

PunchSettings Values(std::int16_t feed, std::int16_t ram = 0) {
    PunchSettings s = MaterialMachine::Set("", -1, feed);
    s.RamSpeed = ram;
    s.Flag = 0;
    return s;
}

TEST_F(SettingsOkTest, NamesThatDifferOnlyInCaseAreTheSameSet) {
    // Adding "default" asks before it overwrites record 1, and the name takes the new case.
    Mode(1, 0, "");
    ui.Answer(MessageAnswer::Yes);
    const SettingsOk added = Ok("  default ", Values(70));
    EXPECT_EQ(added.Outcome, SettingsOkOutcome::Stored);
    EXPECT_EQ(added.Record, 1);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "\"default\" Settings Already Exists !\n\nOverwrite Them ?");
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::No);
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(Record(1).Name, Pad("default"));
    EXPECT_EQ(Record(1).FeedPercent, 70);
    EXPECT_EQ(Record(1).Flag, -1);

    // Editing "Thin" under its own name in another case writes the same record, asking nothing.
    Mode(2, 2, "Thin");
    EXPECT_EQ(Ok("THIN", Values(45)).Record, 2);
    EXPECT_EQ(Record(2).Name, Pad("THIN"));
    EXPECT_EQ(Record(2).FeedPercent, 45);
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(Count(), 5);
}

TEST_F(SettingsOkTest, RenamingAppendsAndTakingAnotherSetsNameOverwritesItAfterTheQuestion) {
    Mode(2, 2, "Thin");
    const SettingsOk renamed = Ok("Thinner", Values(50));
    EXPECT_EQ(renamed.Record, 6);
    EXPECT_EQ(Record(6).Name, Pad("Thinner"));
    EXPECT_EQ(Record(2), MaterialMachine::Set("Thin", -1, 40));  // the opened set stays
    EXPECT_TRUE(ui.messages.empty());

    const std::string before = Store();
    ui.Answer(MessageAnswer::No);
    EXPECT_EQ(Ok("thick", Values(55)).Outcome, SettingsOkOutcome::Declined);
    EXPECT_EQ(Store(), before);

    ui.Answer(MessageAnswer::Yes);
    EXPECT_EQ(Ok("thick", Values(55)).Record, 3);
    EXPECT_EQ(ui.Texts().back(), "\"thick\" Settings Already Exists !\n\nOverwrite Them ?");
    EXPECT_EQ(Record(3).FeedPercent, 55);
    EXPECT_EQ(Record(3).Name, Pad("thick"));
    EXPECT_EQ(Record(2), MaterialMachine::Set("Thin", -1, 40));
}

TEST_F(SettingsOkTest, ToolModeAsksOnlyWhenASharedSetChangedAndRepliesTheRecord) {
    Mode(4, 2, "Thin");
    // Unchanged: no question, the same record rewritten and returned.
    const PunchSettings same = Record(2);
    EXPECT_EQ(Ok("Thin", same, false).Record, 2);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(Request(), " 5 \r\nSteel\r\n 2 \r\n******\r\n");

    // Changed: the shared-set question; No writes nothing.
    machine.WriteRequest({"5", "Steel", "2"});
    const std::string store = Store(), request = Request();
    ui.Answer(MessageAnswer::No);
    EXPECT_EQ(Ok("Thin", Values(80), true).Outcome, SettingsOkOutcome::Declined);
    EXPECT_EQ(ui.Texts().back(),
              "Changes to \"Thin\" Settings\nWill Affect All Tools/Drawings That Share Them !\n\nOverwrite Them ?");
    EXPECT_EQ(Store(), store);
    EXPECT_EQ(Request(), request);

    ui.Answer(MessageAnswer::Yes);
    EXPECT_EQ(Ok("Thin", Values(80), true).Record, 2);
    EXPECT_EQ(Record(2).FeedPercent, 80);

    // Another set's name asks the existing-name question, a new name is appended.
    ui.Answer(MessageAnswer::Yes);
    EXPECT_EQ(Ok("Soft", Values(25), true).Record, 5);
    EXPECT_EQ(ui.Texts().back(), "\"Soft\" Settings Already Exists !\n\nOverwrite Them ?");
    const std::size_t asked = ui.messages.size();
    EXPECT_EQ(Ok("Brand New", Values(25), true).Record, 6);
    EXPECT_EQ(ui.messages.size(), asked);
    EXPECT_EQ(Request(), " 5 \r\nSteel\r\n 6 \r\n******\r\n");
}

TEST_F(SettingsOkTest, AnUnnamedToolSetReusesAnEqualUnnamedRecordOrIsAppended) {
    Mode(4, 2, "Thin");
    PunchSettings values = Values(30, 2);
    values.AllowNibbling = 0;
    EXPECT_EQ(Ok("   ", values, true).Record, 4);  // equal to record 4 in all values
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(Count(), 5);
    EXPECT_EQ(Request(), " 5 \r\nSteel\r\n 4 \r\n******\r\n");

    values.Switch[3] = 1;
    EXPECT_EQ(Ok("", values, true).Record, 6);
    EXPECT_EQ(Record(6).Name, Pad(""));
    EXPECT_EQ(Record(6).Switch[3], 1);
    EXPECT_EQ(Record(4).Switch[3], 0);

    // An unnamed set of the tool's own (blank) name is no shared set: no question.
    Mode(4, 4, "");
    EXPECT_EQ(Ok("", values, true).Record, 6);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(SettingsOkTest, InvalidDescriptionsAndFeedsAreRefusedAndNothingIsWritten) {
    const std::string store = Store(), request = Request();
    // A description is refused with the rule it breaks (an accented letter and a 33rd character
    // were dropped as they were typed); only an empty one gets the message alone.
    const std::string longer = "Invalid Settings Description !\nA Name Has At Most 32 Characters.";
    const std::string keys = "Invalid Settings Description !\n" + TypedNameRule(false);
    struct Case {
        std::int16_t mode;
        std::string description;
        bool feedFits;
        std::string message;
    } cases[] = {
        {1, "", true, "Invalid Settings Description !"},
        {2, "    ", true, "Invalid Settings Description !"},
        {4, std::string(33, 'A'), true, longer},
        {2, "Thirty two plus " + std::string(17, 'x'), true, longer},
        {1, "pasted/slash", true, keys},
        {4, "tab\tinside", true, keys},
        {1, "caf\xe9", true, keys},
        {2, "Stanzen f\xfcr K\xfc" "che", true, keys},
        {4, "Thin", false, "Invalid Feed Rate (%) !"},
        {1, "Fresh", false, "Invalid Feed Rate (%) !"},
    };
    for (const auto& c : cases) {
        Mode(c.mode, 2, "Thin");
        ui.messages.clear();
        ui.Answer(MessageAnswer::Ok);
        const SettingsOk ok = Ok(c.description, Values(50), true, c.feedFits);
        EXPECT_EQ(ok.Outcome, c.feedFits ? SettingsOkOutcome::InvalidDescription : SettingsOkOutcome::InvalidFeed)
            << c.description;
        ASSERT_EQ(ui.messages.size(), 1u) << c.description;
        EXPECT_EQ(ui.messages[0].text, c.message);
        EXPECT_TRUE(ui.messages[0].beep);
        EXPECT_EQ(ui.messages[0].buttons, MessageButtons::Ok);
    }
    EXPECT_EQ(Store(), store);
    EXPECT_EQ(Request(), request);

    // 32 characters of the name set, blanks around them, pass.
    Mode(1, 0, "");
    ui.messages.clear();
    const std::string longest = "A&()+-._ z9" + std::string(21, 'q');
    EXPECT_EQ(Ok("  " + longest + "  ", Values(50)).Record, 6);
    EXPECT_EQ(Record(6).Name, longest);
}

TEST_F(SettingsOkTest, AStoreThatCannotBeWrittenIsNamedAndTheRequestStaysAsSent) {
    // The store's name is taken by a folder: nothing can be written there.
    ASSERT_TRUE(RemoveFile(SettingsStorePath(machine.suite)));
    ASSERT_TRUE(MakeDirectories(SettingsStorePath(machine.suite)));
    const std::string request = Request();
    Mode(4, 1, "Default");
    ui.Answer(MessageAnswer::Ok);
    const SettingsOk ok = Ok("New Set", Values(50), true);
    EXPECT_EQ(ok.Outcome, SettingsOkOutcome::WriteFailed);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text.rfind(SettingsStorePath(machine.suite) + ": Cannot Write File (", 0), 0u)
        << ui.messages[0].text;
    EXPECT_EQ(Request(), request);
}

// A failure to store a set or to reply to the tool library was told while the store's turn was
// held: every other program saving a set waited until the user closed the box.
TEST_F(SettingsOkTest, NoMessageIsShownWhileTheStoresTurnIsHeld) {
    const std::string store = SettingsStorePath(machine.suite);
    struct Case {
        const char* what;
        std::string folderInPlaceOf;
        const char* told;
    } cases[] = {
        {"the store cannot be written", store, ": Cannot Write File ("},
        {"the reply cannot be written", machine.ProgramFile("Settings.cfg"), ": Cannot Write File ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(RemoveFile(c.folderInPlaceOf));
        ASSERT_TRUE(MakeDirectories(c.folderInPlaceOf));
        ASSERT_TRUE(ReplaceFile(c.folderInPlaceOf + "/held", "a file in the folder"));
        std::vector<std::string> heldAt;
        ui.onMessage = [&](const Message& message) {
            if (test::HoldsATurn()) heldAt.push_back(message.text);
        };
        Mode(4, 1, "Default");
        ui.messages.clear();
        ui.Answer(MessageAnswer::Ok);
        EXPECT_EQ(Ok("New Set", Values(50), true).Outcome, SettingsOkOutcome::WriteFailed);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text.rfind(c.folderInPlaceOf + c.told, 0), 0u) << ui.messages[0].text;
        EXPECT_EQ(heldAt, std::vector<std::string>{});
        std::filesystem::remove_all(c.folderInPlaceOf);
        machine.WriteStore({MaterialMachine::Set("Default")});
        machine.WriteRequest({"5", "Steel", "2"});
    }
}

TEST_F(SettingsOkTest, DeletingBlanksTheChosenNamesAndKeepsTheirValues) {
    EXPECT_EQ(DeleteSettingsQuestion(1, "Thin"), "Delete \"Thin\" ?");
    EXPECT_EQ(DeleteSettingsQuestion(2, "Thin"), "Delete 2 Settings ?");

    const std::string before = Store();
    ui.Answer(MessageAnswer::No);
    EXPECT_FALSE(ConfirmDeleteSettings(machine.suite, ui, {{"Thick", 3}, {"Thin", 2}}, "Thick"));
    EXPECT_EQ(Store(), before);

    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    const PunchSettings thick = Record(3);
    EXPECT_TRUE(ConfirmDeleteSettings(machine.suite, ui, {{"Thick", 3}, {"Thin", 2}}, "Thick"));
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Delete 2 Settings ?", "Delete 2 Settings ?",
                                                    "2 Settings Records Deleted !"}));
    // The values stay; the flag 0 says the set is deleted, which a blank name alone did not.
    PunchSettings blanked = thick;
    blanked.Name = Pad("");
    blanked.Flag = 0;
    EXPECT_EQ(Record(3), blanked);
    EXPECT_TRUE(IsDeletedSet(Record(2)));
    EXPECT_EQ(Record(2).Name, Pad(""));
    EXPECT_EQ(Record(2).FeedPercent, 40);
    EXPECT_EQ(Count(), 5);
    EXPECT_EQ(SettingsCount(machine.suite, "PUNCH1", false), 2);

    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    EXPECT_TRUE(ConfirmDeleteSettings(machine.suite, ui, {{"Soft", 5}}, "Soft"));
    EXPECT_EQ(ui.Texts()[3], "Delete \"Soft\" ?");
    EXPECT_EQ(ui.Texts()[4], "1 Settings Record Deleted !");
}

// Two editors adding a set at once, meeting at the replace: both chose the record after the
// last; the second stores its set behind the first instead of over it, and both are kept.
TEST_F(SettingsOkTest, TwoSetsAddedAtOnceAreBothKept) {
    Mode(1, 0, "");
    const test::RivalEnds ends =
        test::RunRivalSaves([&] { return Ok("Set Two", Values(50)).Outcome == SettingsOkOutcome::Stored ? 0 : 1; },
                            [&] { return Ok("Set Three", Values(60)).Outcome == SettingsOkOutcome::Stored ? 0 : 1; });
    EXPECT_EQ(ends.First, ProcessEnd{});
    EXPECT_EQ(ends.Second, ProcessEnd{});
    EXPECT_EQ(Count(), 7);
    const std::int32_t two = SettingsIndex(machine.suite, "Set Two");
    const std::int32_t three = SettingsIndex(machine.suite, "Set Three");
    EXPECT_GT(two, 5);
    EXPECT_GT(three, 5);
    EXPECT_NE(two, three);
    EXPECT_EQ(Record(two).FeedPercent, 50);
    EXPECT_EQ(Record(three).FeedPercent, 60);
    EXPECT_EQ(Record(5).Name, Pad("Soft"));
}

}  // namespace
}  // namespace tarnivex
