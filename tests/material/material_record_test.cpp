/*
 * Checks how material records travel between ".mtl" text files and MaterialRecord in two program
 * variants: Persolde, whose files have ten value lines, and Kalvonis, whose files have twenty-two.
 * Some tests write lines and compare what ReadMaterialRecord makes of them with set values or
 * DefaultMaterialRecord; others write a record and check the lines it leaves. The last two run
 * CreateDefaultFiles and look at the bytes of the settings store. The parameterised tests run once
 * for each variant on a machine built for it, and expectations branch on Simple() where the
 * layouts differ.
 */
#include <gtest/gtest.h>

#include "material/material_file.h"
#include "material/material_request.h"
#include "material/punch_settings.h"
#include "fixtures/damaged_file.h"
#include "material_fixture.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

using test::MaterialMachine;

// Value lines of the full layout, label filled to 29, as the editor writes them.
std::vector<std::string> Lines(const std::vector<std::string>& values) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < values.size(); ++i) lines.push_back(MaterialLine(i + 1, values[i]));
    lines.push_back("******");
    return lines;
}

// One value for each of the 22 lines of the full layout, in file order. Ram speed 4 and function 3
// differ from the defaults 6 and 1, so a line that was not read shows up. The first value is
// "Brass" while the tests store the file under other names, which shows where Description comes
// from.
const std::vector<std::string> kCopper = {"Brass", "1", "2.00", "8.9", "220", "Polished", "Soft Tools", "7.00",
                                          "2.50", "80", "4", "3", "1", "2", "3", "4", "5", "6", "1", "0", "-1", "0"};

TEST(MaterialLayout, DefaultFilesOfBothPrograms) {
    // The expected lines are typed out in full, not built with MaterialLine, so a wrong label or a
    // wrong fill in that function cannot cancel itself out here.
    const std::vector<std::string> simple = {
        "Description                   : Default",
        "Type Code                     : 0",
        "Thickness (mm)                : 1.5",
        "Weight (kg/m2)                : 1",
        "Tensile Strength (N/mm2)      : 1",
        "Finish                        : ",
        "Tool Library                  : Full Library",
        "Maximum Nibble Increment (mm) : 6",
        "Default Nibble Increment (mm) : 2",
        "Default Feed Rate (%)         : 100",
        "******",
    };
    EXPECT_EQ(DefaultMaterialLines(ProgramVariant::Persolde), simple);
    std::vector<std::string> full = simple;
    full[7] = "Maximum Nibble Increment (mm) : 8";
    full.pop_back();
    for (const char* line : {"Default Ram Speed             : 6", "Default Function (1-7)        : 1",
                             "Default Nibbling M-Code       : 1", "Default Punching M-Code       : 1",
                             "Default Slitting M-Code       : 1", "Default Knockout M-Code       : 1",
                             "Default Marking M-Code        : 1", "Default Forming M-Code        : 1",
                             "Full Stroke as Default        : 0", "Ignore Pressure as Default    : 0",
                             "Post Punch Delay as Default   : 0", "Air Blow as Default           : 0", "******"})
        full.push_back(line);
    EXPECT_EQ(DefaultMaterialLines(ProgramVariant::Kalvonis), full);
}

class MaterialRecordTest : public ::testing::TestWithParam<ProgramVariant> {
protected:
    bool Simple() const { return GetParam() == ProgramVariant::Persolde; }
    // Takes the name without ".mtl". A failed ASSERT_TRUE leaves only this helper: the test is
    // marked as failed but runs on after the call.
    void Write(const std::string& name, const std::vector<std::string>& lines) const {
        ASSERT_TRUE(WriteTextLines(m.MaterialFile(name + ".mtl"), lines));
    }
    // GoogleTest sets the parameter before it builds the fixture, so GetParam() may be used in
    // this initialiser.
    MaterialMachine m{GetParam()};
};

TEST_P(MaterialRecordTest, MissingMaterialGivesTheProgramsDefaults) {
    // No "Brass" file has been written. The record comes back with an empty Description, not with
    // the name that was asked for.
    const MaterialRecord r = ReadMaterialRecord(m.suite, "Brass");
    EXPECT_EQ(r.Description, "");
    EXPECT_EQ(r.MaxNibble, Simple() ? 6.0f : 8.0f);
    EXPECT_EQ(r.Thickness, 1.5f);
    EXPECT_EQ(r.DefaultNibble, 2.0f);
    EXPECT_EQ(r.DefaultFeed, 100);
    EXPECT_EQ(r.ToolLibrary, "Full Library");
    EXPECT_EQ(r.RamSpeed, 6);
    EXPECT_EQ(r.Function, 1);
    EXPECT_EQ(r, DefaultMaterialRecord(GetParam()));
}

TEST_P(MaterialRecordTest, ReadsTheValuesOfItsLayout) {
    Write("Copper", Lines(kCopper));
    // The spaces around the name are dropped before the file is looked up, so this finds
    // "Copper.mtl".
    const MaterialRecord r = ReadMaterialRecord(m.suite, "  Copper ");
    EXPECT_EQ(r.Description, "Copper");  // the file's name, not its first line
    EXPECT_EQ(r.TypeCode, 1);
    EXPECT_EQ(r.Thickness, 2.0f);
    EXPECT_EQ(r.Weight, 8.9f);
    EXPECT_EQ(r.TensileStrength, 220.0f);
    EXPECT_EQ(r.Finish, "Polished");
    EXPECT_EQ(r.ToolLibrary, "Soft Tools");
    EXPECT_EQ(r.MaxNibble, 7.0f);
    EXPECT_EQ(r.DefaultNibble, 2.5f);
    EXPECT_EQ(r.DefaultFeed, 80);
    const MaterialRecord defaults = DefaultMaterialRecord(GetParam());
    if (Simple()) {
        // Lines after the tenth are not read: a full file reads as its first ten values.
        EXPECT_EQ(r.RamSpeed, defaults.RamSpeed);
        EXPECT_EQ(r.MCode, defaults.MCode);
        EXPECT_EQ(r.FullStroke, 0);
    } else {
        EXPECT_EQ(r.RamSpeed, 4);
        EXPECT_EQ(r.Function, 3);
        // The extra parentheses keep the commas of the type and of the list from being taken as
        // separators of macro arguments.
        EXPECT_EQ(r.MCode, (std::array<std::int16_t, 6>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(r.FullStroke, -1);  // 1 reads as on
        EXPECT_EQ(r.IgnorePressure, 0);
        EXPECT_EQ(r.PostPunchDelay, -1);
        EXPECT_EQ(r.AirBlow, 0);
    }
}

TEST_P(MaterialRecordTest, WholeNumbersRoundHalvesToEvenAndKeepTheirRanges) {
    // One changed line and the field it ends up in. The line counts from 1 as in the file, the
    // member pointer lets one loop check different fields, and each variant has its own expected
    // value.
    struct Case {
        std::size_t line;
        std::string value;
        std::int16_t MaterialRecord::*field;
        std::int16_t full;
        std::int16_t simple;
    };
    const Case cases[] = {
        {10, "2.5", &MaterialRecord::DefaultFeed, 2, 2},
        {10, "3.5", &MaterialRecord::DefaultFeed, 4, 4},
        {10, "-20", &MaterialRecord::DefaultFeed, -20, -20},
        {10, "99999", &MaterialRecord::DefaultFeed, 0, 0},  // beyond an Integer reads as no number
        {2, "3", &MaterialRecord::TypeCode, 0, 3},
        {2, "2", &MaterialRecord::TypeCode, 2, 2},
        {2, "abc", &MaterialRecord::TypeCode, 0, 0},
        {11, "9", &MaterialRecord::RamSpeed, 6, 6},
        {11, "0", &MaterialRecord::RamSpeed, 6, 6},
        {11, "1", &MaterialRecord::RamSpeed, 1, 6},
        {12, "0", &MaterialRecord::Function, 1, 1},
        {12, "7", &MaterialRecord::Function, 7, 1},
        {12, "8", &MaterialRecord::Function, 1, 1},
        {19, "1", &MaterialRecord::FullStroke, -1, 0},
        {19, "-3", &MaterialRecord::FullStroke, -1, 0},
        {22, "0", &MaterialRecord::AirBlow, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> values = DefaultMaterialLines(ProgramVariant::Kalvonis);
        values[c.line - 1] = MaterialLine(c.line, c.value);
        Write("Test", values);
        const MaterialRecord r = ReadMaterialRecord(m.suite, "Test");
        EXPECT_EQ(r.*c.field, Simple() ? c.simple : c.full) << "line " << c.line << " \"" << c.value << "\"";
    }
}

TEST_P(MaterialRecordTest, ShortFileTakesTheDefaultsForWhatItLacks) {
    // Three value lines and no "******": the end of the file ends the values just as the mark
    // would.
    Write("Short", {MaterialLine(1, "Short"), MaterialLine(2, "1"), MaterialLine(3, "3.00")});
    const MaterialRecord r = ReadMaterialRecord(m.suite, "Short");
    MaterialRecord expected = DefaultMaterialRecord(GetParam());
    expected.Description = "Short";
    expected.TypeCode = 1;
    expected.Thickness = 3.0f;
    EXPECT_EQ(r, expected);
    // The simple program's own ten lines, read by the full program.
    Write("Ten", DefaultMaterialLines(ProgramVariant::Persolde));
    // The full program's own default is 8, so 6 shows that the value came from the file, while the
    // ram speed, which the ten lines do not hold, comes from the defaults.
    EXPECT_EQ(ReadMaterialRecord(m.suite, "Ten").MaxNibble, 6.0f);
    EXPECT_EQ(ReadMaterialRecord(m.suite, "Ten").RamSpeed, 6);
}

TEST_P(MaterialRecordTest, BothNumberFormsReadAlike) {
    Write("A", DefaultMaterialLines(GetParam()));
    MaterialRecord b = DefaultMaterialRecord(GetParam());
    b.Description = "B";
    ASSERT_TRUE(WriteMaterialRecord(m.suite, b));
    // File A holds "1.5" from the default lines and B holds "1.50" from the record writer. This
    // makes sure that the two forms really differ before the records are compared.
    EXPECT_EQ(ReadTextLines(m.MaterialFile("B.mtl"))->at(2), "Thickness (mm)                : 1.50");
    MaterialRecord a = ReadMaterialRecord(m.suite, "A");
    // Description follows the file name, so it has to be made equal or the two records would
    // differ by that alone.
    a.Description = "B";
    EXPECT_EQ(a, ReadMaterialRecord(m.suite, "B"));
}

TEST_P(MaterialRecordTest, EditorFormOfTheValues) {
    // The values are picked for their written form: 0.5 stands as "0.5" in the tensile strength
    // but as "0.50" in a nibble increment, and 12.345 has more decimals than its line keeps.
    MaterialRecord r = DefaultMaterialRecord(GetParam());
    r.Description = "Zinc";
    r.TypeCode = 2;
    r.Thickness = 2.25f;
    r.Weight = 7.85f;
    r.TensileStrength = 0.5f;
    r.MaxNibble = 0.5f;
    r.DefaultNibble = 12.345f;
    r.DefaultFeed = -999;
    r.FullStroke = -1;
    ASSERT_TRUE(WriteMaterialRecord(m.suite, r));
    const auto lines = *ReadTextLines(m.MaterialFile("Zinc.mtl"));
    // Ten or twenty-two values and the end mark. It is an ASSERT because the lines are indexed
    // below.
    ASSERT_EQ(lines.size(), Simple() ? 11u : 23u);
    EXPECT_EQ(lines[0], "Description                   : Zinc");
    EXPECT_EQ(lines[1], Simple() ? "Type Code                     : 0" : "Type Code                     : 2");
    EXPECT_EQ(lines[2], "Thickness (mm)                : 2.25");
    EXPECT_EQ(lines[3], "Weight (kg/m2)                : 7.85");
    EXPECT_EQ(lines[4], "Tensile Strength (N/mm2)      : 0.5");
    EXPECT_EQ(lines[5], "Finish                        : ");
    EXPECT_EQ(lines[7], "Maximum Nibble Increment (mm) : 0.50");
    EXPECT_EQ(lines[8], "Default Nibble Increment (mm) : 12.34");
    EXPECT_EQ(lines[9], "Default Feed Rate (%)         : -999");
    EXPECT_EQ(lines.back(), "******");
    if (!Simple()) {
        EXPECT_EQ(lines[18], "Full Stroke as Default        : -1");
    }
    // The end mark is itself closed by a line end, which the list of lines would not show.
    EXPECT_EQ(*ReadFileBytes(m.MaterialFile("Zinc.mtl")).value_or("").rbegin(), '\n');

    // Read back: what was written comes back (the simple program keeps no type and no switches).
    MaterialRecord expected = r;
    // The third decimal was lost in writing, so 12.345 cannot come back: the file says 12.34.
    expected.DefaultNibble = 12.34f;
    if (Simple()) {
        expected.TypeCode = 0;
        expected.FullStroke = 0;
    }
    EXPECT_EQ(ReadMaterialRecord(m.suite, "Zinc"), expected);
}

TEST_P(MaterialRecordTest, SimpleProgramRewritesAFullFileWithTenLines) {
    Write("Alu", Lines(kCopper));
    MaterialRecord r = ReadMaterialRecord(m.suite, "Alu");
    r.TypeCode = 0;  // the simple editor has no type
    ASSERT_TRUE(WriteMaterialRecord(m.suite, r));
    const auto lines = *ReadTextLines(m.MaterialFile("Alu.mtl"));
    EXPECT_EQ(lines.size(), Simple() ? 11u : 23u);
    EXPECT_EQ(lines[1], "Type Code                     : 0");
}

TEST_P(MaterialRecordTest, NameThatIsNotAPlainFileNameIsNeitherReadNorWritten) {
    // A real file with values unlike the defaults is put outside the machine's own material
    // folder. Reading through "../" would show those values, and writing through it would change
    // the lines compared at the end.
    ASSERT_TRUE(WriteTextLines(m.suite.DataDirectory + "Material/Outside.mtl", Lines(kCopper)));
    const MaterialRecord r = ReadMaterialRecord(m.suite, "../Outside");
    EXPECT_EQ(r, DefaultMaterialRecord(GetParam()));
    MaterialRecord bad = DefaultMaterialRecord(GetParam());
    // A step to the parent folder, a subfolder, an empty name, a drive prefix and a wildcard: each
    // must make the write fail, not be turned into some other name.
    for (const char* name : {"../Outside", "a/b", "", "C:Steel", "*"}) {
        bad.Description = name;
        EXPECT_FALSE(WriteMaterialRecord(m.suite, bad)) << name;
    }
    EXPECT_EQ(ReadTextLines(m.suite.DataDirectory + "Material/Outside.mtl"), Lines(kCopper));
}

TEST_P(MaterialRecordTest, StartUpCreatesTheDefaultFilesOfTheProgram) {
    ASSERT_TRUE(CreateDefaultFiles(m.suite));
    EXPECT_EQ(ReadTextLines(m.MaterialFile("Default.mtl")), DefaultMaterialLines(GetParam()));
    const std::string store = *ReadFileBytes(SettingsStorePath(m.suite));
    ASSERT_EQ(store.size(), SettingsRecordLength(GetParam()));
    // The name takes 32 characters, "Default" and 25 spaces. The lengths are passed with the raw
    // bytes, and the rest of the record is zero up to the variant's record length.
    std::string expected = std::string("\xff\xff", 2) + "Default" + std::string(25, ' ') + std::string("\xff\xff\x19\xfc", 4);
    expected.resize(store.size(), '\0');
    EXPECT_EQ(store, expected);

    // Existing files are kept; record 1 only gets its name back.
    ASSERT_TRUE(WriteTextLines(m.MaterialFile("Default.mtl"), Lines(kCopper)));
    // The name differs from "Default" in letter case only, and the feed and nibbling values are
    // not the usual ones, so the checks below can tell a renamed record from one made anew.
    PunchSettings first = MaterialMachine::Set("default", 0, 70);
    first.RamSpeed = 2;
    m.WriteStore({first, MaterialMachine::Set("Two")});
    ASSERT_TRUE(CreateDefaultFiles(m.suite));
    EXPECT_EQ(ReadTextLines(m.MaterialFile("Default.mtl")), Lines(kCopper));
    PunchSettings back;
    ReadSettings(m.suite, 1, back);
    EXPECT_EQ(back.Name, "Default" + std::string(25, ' '));
    EXPECT_EQ(back.FeedPercent, 70);
    EXPECT_EQ(back.AllowNibbling, 0);
    // The simple program's record does not keep the ram speed, so the 2 set above reads back as 0
    // there.
    EXPECT_EQ(back.RamSpeed, Simple() ? 0 : 2);
    EXPECT_EQ(SettingsName(m.suite, 2), "Two");
}

// A store of zeros was taken for an empty one and its first record named "Default" over it,
// without a word. A store that is there is now read as the checking reader reads it: a damaged
// one stops the start, naming it, and nothing is written into it.
TEST_P(MaterialRecordTest, StartUpKeepsADamagedStoreAndNamesIt) {
    // Record 1 already bears its proper name, so the start has no reason of its own to write into
    // the store.
    PunchSettings first = MaterialMachine::Set("Default", -1, 70);
    m.WriteStore({first, MaterialMachine::Set("Two"), MaterialMachine::Set("Three")});
    const std::string path = SettingsStorePath(m.suite);
    const std::string whole = *ReadFileBytes(path);
    for (const test::DamagedVariant& v : test::AllDamage()) {
        SCOPED_TRACE(v.Name);
        // Each variant is made from the undamaged bytes in whole, so damage does not add up from
        // one round to the next.
        ASSERT_TRUE(test::PutDamaged(path, v.Kind, whole));
        const Status started = CreateDefaultFiles(m.suite);
        // A folder has no bytes to read, and "<gone>" keeps a store that was removed apart from
        // one that is empty.
        const std::string after = v.Kind == test::Damage::Folder ? "" : ReadFileBytes(path).value_or("<gone>");
        // Whole records repeated are whole records: a store of many sets, the first "Default";
        // junk in a later record is that record's damage, which the export of that set refuses.
        // Either way the start writes nothing into the store.
        if (v.Kind == test::Damage::Repeated || v.Kind == test::Damage::JunkInMiddle) {
            EXPECT_TRUE(started.Ok) << started.Text();
            EXPECT_EQ(after, test::DamagedBytes(v.Kind, whole));
            continue;
        }
        ASSERT_FALSE(started.Ok);
        EXPECT_EQ(started.File, path) << started.Text();
        // For a folder only the failure and the path it names are checked.
        if (v.Kind != test::Damage::Folder) {
            EXPECT_EQ(after, test::DamagedBytes(v.Kind, whole));
        }
    }
}

// The last argument names the runs "Simple" and "Full" in place of the index GoogleTest would use.
INSTANTIATE_TEST_SUITE_P(BothPrograms, MaterialRecordTest,
                         ::testing::Values(ProgramVariant::Kalvonis, ProgramVariant::Persolde),
                         [](const auto& info) { return info.param == ProgramVariant::Persolde ? "Simple" : "Full"; });

}  // namespace
}  // namespace tarnivex
