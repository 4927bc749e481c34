#include "material/settings_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "drawing/drawing_file.h"
#include "fixtures/drawing_builder.h"
#include "material_fixture.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

using test::MaterialMachine;

const std::vector<std::string> kParameterNames = {
    "Post Parameters Available (Yes / No)         : Yes",
    "Post Parameter Names",
    "Nibble Pitch : V1", "Feed : V2", "Ram : S1", "Function : M1",
    "Stroke : P1", "Pressure : P2", "Delay : P3", "Air : P4",
    "******",
};

// A material whose every punching default differs from the defaults of a material without a file.
MaterialRecord Steel() {
    MaterialRecord r;
    r.Description = "Steel";
    r.MaxNibble = 7.5f;
    r.DefaultFeed = 90;
    r.RamSpeed = 5;
    r.Function = 3;
    r.MCode = {1, 2, 3, 4, 5, 20};
    r.FullStroke = -1;
    r.AirBlow = 0;
    return r;
}

PunchSettings Settings(std::int16_t nibbling, std::int16_t feed, std::int16_t ram, std::int16_t function,
                       std::array<std::int16_t, 6> mcode = {}, std::array<std::int16_t, 4> switches = {}) {
    PunchSettings s = MaterialMachine::Set("S", nibbling, feed);
    s.RamSpeed = ram;
    s.Function = function;
    s.MCode = mcode;
    s.Switch = switches;
    return s;
}

TEST(PressFunction, CodeFromSetOrMaterial) {
    MaterialRecord material = Steel();
    struct Case { PunchSettings set; std::int16_t code; const char* what; };
    const Case cases[] = {
        {Settings(0, 0, 0, 0), 21, "the material's function 3 with its punching choice 2"},
        {Settings(0, 0, 0, 7), 79, "forming with the material's choice 20"},
        {Settings(0, 0, 0, 7, {0, 0, 0, 0, 0, 3}), 62, "forming with the set's choice 3"},
        {Settings(0, 0, 0, 2, {2}), 0, "nibbling has one choice only"},
        {Settings(0, 0, 0, 2, {1}), 10, "nibbling"},
        {Settings(0, 0, 0, 4, {0, 0, 4}), 33, "slitting, last choice"},
        {Settings(0, 0, 0, 4, {0, 0, 5}), 0, "slitting beyond its four choices"},
        {Settings(0, 0, 0, 5, {0, 0, 0, 10}), 49, "knockout"},
        {Settings(0, 0, 0, 6, {0, 0, 0, 0, 1}), 50, "marking"},
        {Settings(0, 0, 0, 1), 0, "no function"},
        {Settings(0, 0, 0, 8), 0, "beyond forming"},
        {Settings(0, 0, 0, -3), 0, "negative function"},
        {Settings(0, 0, 0, 3, {0, -1}), 21, "a negative choice takes the material's"},
    };
    for (const Case& c : cases) EXPECT_EQ(PressFunctionCode(c.set, material), c.code) << c.what;
    material.Function = 3;
    material.MCode[1] = 0;
    EXPECT_EQ(PressFunctionCode(Settings(0, 0, 0, 0), material), 0) << "material choice 0";
    material.Function = 9;
    EXPECT_EQ(PressFunctionCode(Settings(0, 0, 0, 0), material), 0) << "material function out of range";
}

TEST(ExportLines, ValuesResolvedAgainstTheMaterial) {
    const MaterialRecord material = Steel();
    struct Case { PunchSettings set; std::vector<std::string> lines; const char* what; };
    const Case cases[] = {
        {Settings(-1, -999, 0, 0),
         {"V1,7.50", "V2,90", "S1,5", "M1,21", "P1,-1", "P2,0", "P3,0", "P4,0", "******"},
         "every value from the material"},
        {Settings(0, 40, 3, 2, {1}, {-1, 1, 1, -1}),
         {"V1,0.00", "V2,40", "S1,3", "M1,10", "P1,0", "P2,-1", "P3,-1", "P4,0", "******"},
         "every value from the set"},
        {Settings(-1, -1, 9, 0, {}, {5, -7, 0, 0}),
         {"V1,7.50", "V2,90", "S1,6", "M1,21", "P1,-1", "P2,0", "P3,0", "P4,0", "******"},
         "a negative feed is the material's; a ram speed beyond 6 becomes 6"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PunchSettingsExportLines(c.set, material, kParameterNames, ProgramVariant::Kalvonis), c.lines) << c.what;

    MaterialRecord slow = material;
    slow.RamSpeed = 0;  // a material value out of range still gives a speed the press knows
    EXPECT_EQ(PunchSettingsExportLines(Settings(0, 0, 0, 0), slow, kParameterNames, ProgramVariant::Kalvonis)[2], "S1,6");
}

TEST(ExportLines, MissingParametersAreLeftOut) {
    const MaterialRecord material = Steel();
    std::vector<std::string> names = kParameterNames;
    names[3] = "******";       // no feed parameter
    names[6] = "Stroke :  ";   // an empty name
    EXPECT_EQ(PunchSettingsExportLines(Settings(-1, 50, 2, 0), material, names, ProgramVariant::Kalvonis),
              (std::vector<std::string>{"V1,7.50", "S1,2", "M1,21", "P2,0", "P3,0", "P4,0", "******"}));
    // A short file: the lines it lacks are parameters the machine does not have.
    const std::vector<std::string> shortNames(kParameterNames.begin(), kParameterNames.begin() + 5);
    EXPECT_EQ(PunchSettingsExportLines(Settings(-1, 50, 2, 0), material, shortNames, ProgramVariant::Kalvonis),
              (std::vector<std::string>{"V1,7.50", "V2,50", "S1,2", "******"}));
    EXPECT_EQ(PunchSettingsExportLines(Settings(-1, 50, 2, 0), material, {}, ProgramVariant::Kalvonis),
              (std::vector<std::string>{"******"}));
}

TEST(ExportLines, SimpleProgramExportsNibblingAndFeedOnly) {
    MaterialRecord material = Steel();
    material.MaxNibble = 6.0f;
    material.DefaultFeed = 100;
    EXPECT_EQ(PunchSettingsExportLines(Settings(-1, -999, 3, 3), material, kParameterNames, ProgramVariant::Persolde),
              (std::vector<std::string>{"V1,6.00", "V2,100", "******"}));
    std::vector<std::string> names = kParameterNames;
    names[2] = "******";
    EXPECT_EQ(PunchSettingsExportLines(Settings(0, 30, 0, 0), material, names, ProgramVariant::Persolde),
              (std::vector<std::string>{"V2,30", "******"}));
}

// The job road: a drawing whose tools use three settings records.
class DrawingExportTest : public ::testing::TestWithParam<ProgramVariant> {
protected:
    void SetUp() override {
        m.WriteParameterNames(kParameterNames);
        // 1 Default, 2 material values, 3 unused, 4 fixed values, 5 a tool's unnamed set, 6 a set
        // deleted in the settings manager (flag 0, no name, its values left).
        PunchSettings fixed = Settings(0, 40, 3, 7, {0, 0, 0, 0, 0, 3}, {1, -1, 0, 1});
        fixed.Name = "Fixed";
        PunchSettings deleted = MaterialMachine::Set("", 0, 120);
        deleted.Flag = 0;
        m.WriteStore({MaterialMachine::Set("Default"), MaterialMachine::Set("From Material"),
                      MaterialMachine::Set("Unused", 0, 10), fixed, MaterialMachine::Set("", 0, 25), deleted});
    }
    bool Simple() const { return GetParam() == ProgramVariant::Persolde; }

    StationRecord Tool(std::int32_t settings, bool defined = true) const {
        StationRecord tool = test::MakeTool("A", 10, 0, 20);
        tool.SettingsIndex = settings;
        tool.Defined = defined ? 1 : 0;
        return tool;
    }
    void WriteDrawing(const std::string& material, const std::vector<DrawingEntity>& entities) const {
        test::DrawingBuilder builder;
        builder.Material(material);
        for (const auto& e : entities) builder.AddRaw(e);
        builder.Save(m.ProgramFile("Progsplt.drw"));
    }
    DrawingEntity Punch(std::int32_t settings, std::int32_t second = 0) const {
        DrawingEntity e = test::MakePunch(10, 10, Tool(settings));
        if (second) e.Tool2 = Tool(second);
        return e;
    }
    std::vector<std::string> ExportFiles() const {
        std::vector<std::string> names;
        for (const auto& e : ListDirectory(m.suite.ProgramDirectory))
            if (e.name.rfind("PnchStg.", 0) == 0) names.push_back(e.name);
        return names;
    }
    std::vector<std::string> Lines(const std::string& name) const {
        return ReadTextLines(m.ProgramFile(name)).value_or(std::vector<std::string>{"(missing)"});
    }
    void WriteSteel() const {
        MaterialRecord steel = Steel();
        if (Simple()) steel.TypeCode = 0;
        ASSERT_TRUE(WriteMaterialRecord(m.suite, steel));
    }

    MaterialMachine m{GetParam()};
    MaterialProgramState state;
};

TEST_P(DrawingExportTest, EveryUsedRecordIsExportedOnce) {
    WriteSteel();
    DrawingEntity unusedTool = Punch(3);
    unusedTool.Tool.Defined = 0;  // an empty slot's record number is not a use
    WriteDrawing("  Steel ", {Punch(2), Punch(4, 5), unusedTool, Punch(5), Punch(2, 4)});
    // A record past the header's count is not part of the drawing.
    {
        DrawingFile file;
        ASSERT_TRUE(file.Open(m.ProgramFile("Progsplt.drw"), DrawingFile::Mode::ReadWrite));
        ASSERT_TRUE(file.Write(7, Punch(3)));
        ASSERT_TRUE(file.Close());
    }
    ASSERT_TRUE(UpdateDrawingSettings(m.suite, state));

    EXPECT_EQ(state.CurrentMaterial, "Steel");
    EXPECT_EQ(ExportFiles(), (std::vector<std::string>{"PnchStg.2", "PnchStg.4", "PnchStg.5"}));
    if (Simple()) {
        EXPECT_EQ(Lines("PnchStg.2"), (std::vector<std::string>{"V1,7.50", "V2,90", "******"}));
        EXPECT_EQ(Lines("PnchStg.4"), (std::vector<std::string>{"V1,0.00", "V2,40", "******"}));
        EXPECT_EQ(Lines("PnchStg.5"), (std::vector<std::string>{"V1,0.00", "V2,25", "******"}));
    } else {
        EXPECT_EQ(Lines("PnchStg.2"), (std::vector<std::string>{"V1,7.50", "V2,90", "S1,5", "M1,21", "P1,-1", "P2,0",
                                                                "P3,0", "P4,0", "******"}));
        EXPECT_EQ(Lines("PnchStg.4"), (std::vector<std::string>{"V1,0.00", "V2,40", "S1,3", "M1,62", "P1,-1", "P2,0",
                                                                "P3,0", "P4,-1", "******"}));
        EXPECT_EQ(Lines("PnchStg.5"), (std::vector<std::string>{"V1,0.00", "V2,25", "S1,5", "M1,21", "P1,-1", "P2,0",
                                                                "P3,0", "P4,0", "******"}));
    }
    EXPECT_EQ(*ReadFileBytes(m.ProgramFile("PnchStg.2")).value_or("").rbegin(), '\n');
}

TEST_P(DrawingExportTest, ExistingExportIsKept) {
    WriteSteel();
    const std::string earlier = "V1,1.00\r\n******\r\n";
    ASSERT_TRUE(ReplaceFile(m.ProgramFile("PnchStg.2"), earlier));
    WriteDrawing("Steel", {Punch(2), Punch(4)});
    ASSERT_TRUE(UpdateDrawingSettings(m.suite, state));
    EXPECT_EQ(*ReadFileBytes(m.ProgramFile("PnchStg.2")), earlier);
    EXPECT_EQ(ExportFiles(), (std::vector<std::string>{"PnchStg.2", "PnchStg.4"}));
}

// A folder of an export's name was taken for the export, and the post then found none. Now the
// export stops there, naming it, and leaves the folder as it is.
TEST_P(DrawingExportTest, AFolderWhereAnExportGoesStopsTheExportNamingIt) {
    WriteSteel();
    ASSERT_TRUE(MakeDirectory(m.ProgramFile("PnchStg.4")));
    WriteDrawing("Steel", {Punch(2), Punch(4)});
    const Status exported = UpdateDrawingSettings(m.suite, state);
    ASSERT_FALSE(exported);
    EXPECT_EQ(exported.Text(), m.ProgramFile("PnchStg.4") + ": A Folder Stands Where The Punching Settings Export Goes");
    EXPECT_TRUE(DirectoryExists(m.ProgramFile("PnchStg.4")));
}

// A tool without a set (0) takes set 1, under both numbers, where the post looks for it.
TEST_P(DrawingExportTest, AToolWithoutASetExportsDefaultUnderBothNumbers) {
    WriteSteel();
    WriteDrawing("Steel", {Punch(0)});
    ASSERT_TRUE(UpdateDrawingSettings(m.suite, state));
    EXPECT_EQ(ExportFiles(), (std::vector<std::string>{"PnchStg.0", "PnchStg.1"}));
    const auto first = Lines("PnchStg.1");
    EXPECT_EQ(first.front(), "V1,7.50");  // record 1: nibbling allowed, the material's feed
    EXPECT_EQ(first[1], "V2,90");
    EXPECT_EQ(Lines("PnchStg.0"), first);
}

// A set beyond the store was exported with set 1's values under its number, and a deleted set
// with the values it kept: the post gave the tool a feed of another set, without a word. Now
// the export stops at it naming the store and the set; the sets before it stay exported.
TEST_P(DrawingExportTest, ASetTheStoreLacksOrHoldsDeletedStopsTheExport) {
    WriteSteel();
    const std::string store = SettingsStorePath(m.suite);
    const struct {
        const char* what;
        std::int32_t set;
        std::string text;
    } cases[] = {
        {"beyond the store", 9, store + ": The Store Lacks Punching Settings Set 9: It Holds 6 Sets"},
        {"just beyond it", 7, store + ": The Store Lacks Punching Settings Set 7: It Holds 6 Sets"},
        {"deleted", 6, store + ", record 6: Punching Settings Set 6 Was Deleted: Its Values Are No Set Any More"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& f : ExportFiles()) ASSERT_TRUE(RemoveFile(m.ProgramFile(f)));
        WriteDrawing("Steel", {Punch(2), Punch(c.set), Punch(4)});
        const Status exported = UpdateDrawingSettings(m.suite, state);
        ASSERT_FALSE(exported);
        EXPECT_EQ(exported.Text(), c.text);
        EXPECT_EQ(ExportFiles(), std::vector<std::string>{"PnchStg.2"});
    }
    // A store of one set lacks every other.
    m.WriteStore({MaterialMachine::Set("Default")});
    for (const auto& f : ExportFiles()) ASSERT_TRUE(RemoveFile(m.ProgramFile(f)));
    WriteDrawing("Steel", {Punch(2)});
    EXPECT_EQ(UpdateDrawingSettings(m.suite, state).Text(), store + ": The Store Lacks Punching Settings Set 2: It Holds 1 Set");
    EXPECT_TRUE(ExportFiles().empty());
}

TEST_P(DrawingExportTest, MaterialWithoutFileOrWithABadNameUsesTheDefaults) {
    // A file outside the material folder that a path-like name would reach.
    ASSERT_TRUE(WriteTextLines(m.suite.DataDirectory + "Material/Steel.mtl", MaterialFileLines(Steel(), GetParam())));
    const std::string defaultNibble = Simple() ? "V1,6.00" : "V1,8.00";
    for (const std::string& name : {std::string("Brass"), std::string("../Steel"), std::string("")}) {
        for (const auto& f : ExportFiles()) RemoveFile(m.ProgramFile(f));
        WriteDrawing(name, {Punch(2)});
        ASSERT_TRUE(UpdateDrawingSettings(m.suite, state));
        const auto lines = Lines("PnchStg.2");
        ASSERT_GE(lines.size(), 2u) << name;
        EXPECT_EQ(lines[0], defaultNibble) << name;
        EXPECT_EQ(lines[1], "V2,100") << name;
    }
}

// Random bytes in a set the drawing uses: no export is better than a feed made of them.
TEST_P(DrawingExportTest, ASetThatHoldsNoSetStopsTheExportNamingItsRecord) {
    WriteSteel();
    const std::string store = SettingsStorePath(m.suite);
    std::string bytes = *ReadFileBytes(store);
    const std::size_t length = SettingsRecordLength(GetParam());
    bytes.replace(3 * length, length, std::string(length, '\x6B'));  // record 4
    ASSERT_TRUE(ReplaceFile(store, bytes));
    WriteDrawing("Steel", {Punch(2), Punch(4)});
    const Status exported = UpdateDrawingSettings(m.suite, state);
    ASSERT_FALSE(exported);
    EXPECT_EQ(exported.Text(), store + ", record 4: Damaged Punching Settings: Flag Is 27499, Not -1 Or 0");
    EXPECT_EQ(ExportFiles(), std::vector<std::string>{"PnchStg.2"});
}

// Sets made before such values were refused (a ram speed of 7, a choice beyond its function's
// group) stopped the job; each value has its export: a ram speed outside 1 to 6 is 6, a function
// outside 1 to 7 or a choice beyond its group gives code 0, a switch is on above 0, off below.
TEST_P(DrawingExportTest, ValuesOutsideTheirListsExportTheirResults) {
    WriteSteel();
    PunchSettings fast = Settings(0, 60, 7, 3, {0, 3}, {5, -4, 0, 2});  // punching has two choices
    fast.Name = "Fast";
    PunchSettings odd = Settings(-1, 70, -2, 9, {4, 0, 0, 0, 0, 21}, {0, 0, -9, 0});
    odd.Name = "Odd";
    m.WriteStore({MaterialMachine::Set("Default"), fast, odd});
    WriteDrawing("Steel", {Punch(2), Punch(3)});
    const Status exported = UpdateDrawingSettings(m.suite, state);
    ASSERT_TRUE(exported) << exported.Text();
    EXPECT_EQ(ExportFiles(), (std::vector<std::string>{"PnchStg.2", "PnchStg.3"}));
    if (Simple()) {
        EXPECT_EQ(Lines("PnchStg.2"), (std::vector<std::string>{"V1,0.00", "V2,60", "******"}));
        EXPECT_EQ(Lines("PnchStg.3"), (std::vector<std::string>{"V1,7.50", "V2,70", "******"}));
    } else {
        EXPECT_EQ(Lines("PnchStg.2"), (std::vector<std::string>{"V1,0.00", "V2,60", "S1,6", "M1,0", "P1,-1", "P2,0",
                                                                "P3,0", "P4,-1", "******"}));
        EXPECT_EQ(Lines("PnchStg.3"), (std::vector<std::string>{"V1,7.50", "V2,70", "S1,6", "M1,0", "P1,-1", "P2,0",
                                                                "P3,0", "P4,0", "******"}));
    }
}

// A post-parameter file of random bytes named no parameter the post processor knows, and every
// punch lost its feed without a word.
TEST_P(DrawingExportTest, AParameterFileThatIsNotWhatItsFormatSaysStopsTheExport) {
    WriteSteel();
    WriteDrawing("Steel", {Punch(2)});
    const std::string prm = m.suite.DataPrefix + "prm";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string text;
    };
    const auto withLine = [&](std::size_t index, const std::string& line) {
        std::vector<std::string> lines = kParameterNames;
        lines[index] = line;
        m.WriteParameterNames(lines);
    };
    const Case cases[] = {
        {"random bytes in a name", [&] { withLine(3, std::string("Feed : V\x01\x9C\x02", 11)); },
         prm + ", line 4: Not A Post Parameter Line: It Holds A Control Character"},
        {"a name holding a comma", [&] { withLine(4, "Ram : S1,S2"); },
         prm + ", line 5: Not A Post Parameter Name: It Holds A Comma"},
        {"cut short", [&] { m.WriteParameterNames({kParameterNames.begin(), kParameterNames.begin() + 6}); },
         prm + ", line 7: Post Parameter File Is Cut Short: It Has No End Line \"******\""},
        {"a folder", [&] { ASSERT_TRUE(MakeDirectory(prm)); }, prm + ": Post Parameters Cannot Be Read (Is a directory)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(prm);
        c.make();
        const Status exported = UpdateDrawingSettings(m.suite, state);
        EXPECT_EQ(exported.Text(), c.text);
        EXPECT_TRUE(ExportFiles().empty());
    }
    std::filesystem::remove_all(prm);
    m.WriteParameterNames(kParameterNames);
    EXPECT_TRUE(UpdateDrawingSettings(m.suite, state));
    EXPECT_EQ(ExportFiles(), std::vector<std::string>{"PnchStg.2"});
}

// The drawing's material of junk gave the export numbers made of it (or the defaults, for one
// that could not be read): the export now stops naming it.
TEST_P(DrawingExportTest, AMaterialFileThatIsNotWhatItsFormatSaysStopsTheExport) {
    std::vector<std::string> lines = MaterialFileLines(Steel(), GetParam());
    lines[9] = "Default Feed Rate (%)         : fast";
    ASSERT_TRUE(WriteTextLines(m.suite.MaterialDirectory + "Steel.mtl", lines));
    WriteDrawing("Steel", {Punch(2)});
    EXPECT_EQ(UpdateDrawingSettings(m.suite, state).Text(),
              m.suite.MaterialDirectory + "Steel.mtl, line 10: Value Is Not A Number");
    EXPECT_TRUE(ExportFiles().empty());
}

TEST_P(DrawingExportTest, NoWorkingDrawingExportsNothing) {
    ASSERT_TRUE(UpdateDrawingSettings(m.suite, state));
    EXPECT_TRUE(ExportFiles().empty());
    ASSERT_TRUE(ReplaceFile(m.ProgramFile("Progsplt.drw"), std::string(100, 'x')));  // not whole records
    ASSERT_TRUE(UpdateDrawingSettings(m.suite, state));
    EXPECT_TRUE(ExportFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, DrawingExportTest,
                         ::testing::Values(ProgramVariant::Kalvonis, ProgramVariant::Persolde),
                         [](const auto& info) { return info.param == ProgramVariant::Persolde ? "Simple" : "Full"; });

}  // namespace
}  // namespace tarnivex
