#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "fixtures/drawing_builder.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/suite_tree.h"
#include "material/material_file.h"
#include "material/material_lists.h"
#include "material/material_request.h"
#include "material/punch_settings.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// Whole program starts on the usual suite tree, for both material programs.
class MaterialStartTest : public ::testing::TestWithParam<ProgramVariant> {
protected:
    void SetUp() override {
        tree.Standard();
        suite.Variant = GetParam();
        suite.StartDirectory = tree.ProgramDirectory();
    }
    std::string Program(const std::string& name) const { return tree.ProgramDirectory() + name; }
    std::string Material(const std::string& name) const { return tree.DataDirectory() + "Material/PUNCH1/" + name; }

    test::TempDir dir;
    test::SuiteTree tree{dir};
    Suite suite;
    test::ScriptedUi ui;
    MaterialProgramState state;
};

TEST_P(MaterialStartTest, FirstStartMakesTheDefaultFilesWhateverTheMode) {
    test::SuiteTree::WriteLines(Program("Settings.cfg"), {"7", "******"});
    const MaterialStart start = MaterialProgramMain(suite, ui, state);
    EXPECT_EQ(start.Action, MaterialAction::EndProgram);
    EXPECT_EQ(start.ExitStatus, 0);
    EXPECT_EQ(ReadTextLines(Material("Default.mtl")), DefaultMaterialLines(GetParam()));
    EXPECT_EQ(FileSize(Material("Punch.stg")), static_cast<std::int64_t>(SettingsRecordLength(GetParam())));
    EXPECT_EQ(*ReadFileBytes(Program("Settings.cfg")), "7\r\n******\r\n");
    EXPECT_TRUE(ui.messages.empty());
}

// Started by itself, with no request: the program ends at once with status 0 and says nothing,
// as its start's rules have it; it writes no request either.
TEST_P(MaterialStartTest, NoRequestEndsAtOnceWithoutAWord) {
    ASSERT_FALSE(FileExists(Program("Settings.cfg")));
    const MaterialStart start = MaterialProgramMain(suite, ui, state);
    EXPECT_EQ(start.Action, MaterialAction::EndProgram);
    EXPECT_EQ(start.ExitStatus, 0);
    EXPECT_EQ(state.RequestMode, 0);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(FileExists(Program("Settings.cfg")));
}

TEST_P(MaterialStartTest, WindowModesAreHandedToTheirWindows) {
    test::SuiteTree::WriteLines(Program("Settings.cfg"), {" 5 ", "Steel", " 1 ", "******"});
    EXPECT_EQ(MaterialProgramMain(suite, ui, state).Action, MaterialAction::SettingsEditor);
    EXPECT_EQ(state.SettingsMode, 4);
}

TEST_P(MaterialStartTest, ExportTakesTheMaterialFromTheDrawing) {
    test::DrawingBuilder builder;
    builder.Material("Thin");
    StationRecord tool = test::MakeTool("A", 5, 0, 20);
    tool.SettingsIndex = 1;
    builder.AddRaw(test::MakePunch(1, 1, tool));
    builder.Save(Program("Progsplt.drw"));
    ASSERT_TRUE(MakeDirectories(Material("")));
    test::SuiteTree::WriteLines(Material("Thin.mtl"), {"Description : Thin", "Type Code : 0", "Thickness (mm) : 0.5",
                                                       "Weight : 4", "Tensile : 1", "Finish : ", "Tool Library : x",
                                                       "Maximum Nibble Increment (mm) : 3.25",
                                                       "Default Nibble Increment (mm) : 1", "Default Feed Rate (%) : 75",
                                                       "******"});
    test::SuiteTree::WriteLines(Program("Settings.cfg"), {"10", "Brass", "******"});
    const MaterialStart start = MaterialProgramMain(suite, ui, state);
    EXPECT_EQ(start.Action, MaterialAction::EndProgram);
    EXPECT_EQ(state.CurrentMaterial, "Thin");
    // The tree's post-parameter file names the nibble and feed parameters only.
    EXPECT_EQ(ReadTextLines(Program("PnchStg.1")),
              (std::vector<std::string>{"Punch Speed,3.25", "Strip Speed,75", "******"}));
}

// The user made the second machine current while the job ran: the export still takes the
// settings of the job's machine, named in "Program.pth", and leaves the user's choice alone.
TEST_P(MaterialStartTest, ExportServesTheJobsMachineWhicheverIsCurrent) {
    test::DrawingBuilder builder;
    builder.Material("Thin");
    StationRecord tool = test::MakeTool("A", 5, 0, 20);
    tool.SettingsIndex = 1;
    builder.AddRaw(test::MakePunch(1, 1, tool));
    builder.Save(Program("Progsplt.drw"));
    ASSERT_TRUE(MakeDirectories(Material("")));
    test::SuiteTree::WriteLines(Material("Thin.mtl"), {"Description : Thin", "Type Code : 0", "Thickness (mm) : 0.5",
                                                       "Weight : 4", "Tensile : 1", "Finish : ", "Tool Library : x",
                                                       "Maximum Nibble Increment (mm) : 3.25",
                                                       "Default Nibble Increment (mm) : 1", "Default Feed Rate (%) : 75",
                                                       "******"});
    tree.WriteConfig(" 2 ", "Tarnivex");
    const std::string config = ReadFileBytes(Program("Tarnivex.cfg")).value_or("");
    ASSERT_TRUE(MakeDirectories(tree.JobRoot() + "PUNCH1/Tarnivex"));  // the job's folder
    test::SuiteTree::WriteLines(Program("Program.pth"), {tree.JobRoot() + "PUNCH1/Tarnivex/Part", "Part", "Tarnivex",
                                                         "Punch One 20 Station", "******"});
    test::SuiteTree::WriteLines(Program("Settings.cfg"), {"10", "Thin", "******"});
    const MaterialStart start = MaterialProgramMain(suite, ui, state);
    EXPECT_EQ(start.ExitStatus, 0);
    EXPECT_EQ(suite.MachineStem, "PUNCH1");
    EXPECT_EQ(ReadTextLines(Program("PnchStg.1")),
              (std::vector<std::string>{"Punch Speed,3.25", "Strip Speed,75", "******"}));
    EXPECT_EQ(ReadFileBytes(Program("Tarnivex.cfg")).value_or(""), config);

    // A job for a machine the list does not hold: nothing is exported, and the program says so.
    RemoveFile(Program("PnchStg.1"));
    test::SuiteTree::WriteLines(Program("Program.pth"), {tree.JobRoot() + "PUNCH1/Tarnivex/Part", "Part", "Tarnivex",
                                                         "Retired Press", "******"});
    ui.Answer(MessageAnswer::Ok);
    MaterialProgramState again;
    Suite fresh;
    fresh.Variant = GetParam();
    fresh.StartDirectory = tree.ProgramDirectory();
    const MaterialStart refused = MaterialProgramMain(fresh, ui, again);
    EXPECT_NE(refused.ExitStatus, 0);
    EXPECT_FALSE(FileExists(Program("PnchStg.1")));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("\"Retired Press\" Is Not In The List"), std::string::npos) << ui.messages[0].text;
}

// A job file that is there but cannot be read is not taken for a missing one (which would serve
// the current machine): the export stops and says why.
TEST_P(MaterialStartTest, AnUnreadableJobFileStopsTheExportWithTheReason) {
    ASSERT_TRUE(MakeDirectory(Program("Program.pth")));
    test::SuiteTree::WriteLines(Program("Settings.cfg"), {"10", "Thin", "******"});
    ui.Answer(MessageAnswer::Ok);
    const MaterialStart start = MaterialProgramMain(suite, ui, state);
    EXPECT_NE(start.ExitStatus, 0);
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Cannot Read File (Is a directory) :\n\n" + Program("Program.pth") +
                                                    "\n\nThe Program Cannot Continue !"}));
    EXPECT_FALSE(FileExists(Program("PnchStg.1")));
}

// A punching-settings store that is there but cannot be used stops the program in every mode
// before anything is written: it is never taken for a missing one and made anew.
TEST_P(MaterialStartTest, AStoreThatCannotBeUsedStopsTheProgramAndIsKept) {
    const std::string store = Material("Punch.stg");
    const std::size_t length = SettingsRecordLength(GetParam());
    std::string sets;
    for (const char* name : {"Default", "Slow", "Fast"}) {
        PunchSettings s;
        s.Flag = -1;
        s.Name = name;
        s.Name.resize(kSettingsNameWidth, ' ');
        sets += EncodeSettings(s, GetParam());
    }
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string where;  // what the message names
        std::string cause;
    };
    const std::string torn = std::to_string(100 / length + 1);
    const Case cases[] = {
        {"a folder", [&] { ASSERT_TRUE(MakeDirectories(store)); }, store,
         "Punching Settings Cannot Be Read (Is a directory)"},
        {"empty", [&] { ASSERT_TRUE(ReplaceFile(store, "")); }, store, "Punching Settings Store Is Empty"},
        {"cut at 100 bytes", [&] { ASSERT_TRUE(ReplaceFile(store, sets.substr(0, 100))); }, store + ", record " + torn,
         "Punching Settings Store Is Cut Short: 100 Bytes Are Not Whole Records Of " + std::to_string(length)},
    };
    for (const Case& c : cases) {
        for (const char* mode : {"1", "10"}) {
            SCOPED_TRACE(std::string(c.name) + ", mode " + mode);
            ASSERT_TRUE(MakeDirectories(Material("")));
            std::filesystem::remove_all(store);
            c.make();
            const std::string before = ReadFileBytes(store).value_or("<folder>");
            test::SuiteTree::WriteLines(Program("Settings.cfg"), {mode, "Default", "******"});
            ui.Answer(MessageAnswer::Ok);
            Suite fresh;
            fresh.Variant = GetParam();
            fresh.StartDirectory = tree.ProgramDirectory();
            MaterialProgramState fresher;
            const MaterialStart start = MaterialProgramMain(fresh, ui, fresher);
            EXPECT_NE(start.ExitStatus, 0);
            EXPECT_EQ(start.Action, MaterialAction::EndProgram);
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_EQ(ui.messages[0].text, c.cause + " :\n\n" + c.where + "\n\nThe Program Cannot Continue !");
            ui.messages.clear();
            EXPECT_EQ(ReadFileBytes(store).value_or("<folder>"), before);
        }
    }
}

// A finish list of junk, cut short or unreadable was offered as far as it could be read (or as
// empty) without a word, and the next finish added wrote it anew from that. The windows that
// offer finishes now name it as they open; the export, which has no use for it, says nothing.
TEST_P(MaterialStartTest, AFinishListThatCannotBeUsedIsNamedByTheWindowsThatOfferFinishes) {
    const std::string finishes = tree.DataDirectory() + "Material/Finish.lst";
    ASSERT_TRUE(MakeDirectories(ParentPath(finishes)));
    const std::string junk = "Anodised\r\nZi\x01nc\r\n******\r\n";
    ASSERT_TRUE(ReplaceFile(finishes, junk));
    const std::string text = "File Skipped :\n\n" + finishes +
                             ", line 2: Not A List Line: It Holds A Control Character\n\nNothing is read from it, and it is left as it is.";
    for (const char* mode : {"1", "2", "10"}) {
        SCOPED_TRACE(std::string("mode ") + mode);
        test::SuiteTree::WriteLines(Program("Settings.cfg"), {mode, "Default", "******"});
        ui.messages.clear();
        const bool told = std::string(mode) != "10";
        if (told) ui.Answer(MessageAnswer::Ok);
        Suite fresh;
        fresh.Variant = GetParam();
        fresh.StartDirectory = tree.ProgramDirectory();
        MaterialProgramState fresher;
        EXPECT_EQ(MaterialProgramMain(fresh, ui, fresher).ExitStatus, 0);
        EXPECT_EQ(ui.Texts(), told ? std::vector<std::string>{text} : std::vector<std::string>{});
    }
    EXPECT_TRUE(FillFinishList(finishes, "", true, 1).Items.empty());
    EXPECT_EQ(UpdateFinishList(finishes, "Brushed", 1).Text(),
              finishes + ", line 2: Not A List Line: It Holds A Control Character");
    EXPECT_EQ(ReadFileBytes(finishes).value_or(""), junk);
}

TEST_P(MaterialStartTest, FailedStartIsReportedWithAnExitStatus) {
    RemoveFile(Program("Tarnivex.cfg"));
    ui.Answer(MessageAnswer::Ok);
    const MaterialStart start = MaterialProgramMain(suite, ui, state);
    EXPECT_NE(start.ExitStatus, 0);
    EXPECT_EQ(start.Action, MaterialAction::EndProgram);
    EXPECT_EQ(ui.messages.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, MaterialStartTest,
                         ::testing::Values(ProgramVariant::Kalvonis, ProgramVariant::Persolde),
                         [](const auto& info) { return info.param == ProgramVariant::Persolde ? "Simple" : "Full"; });

}  // namespace
}  // namespace tarnivex
