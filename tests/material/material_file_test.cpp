#include "material/material_file.h"

#include <gtest/gtest.h>

#include "fixtures/temp_dir.h"

namespace tarnivex {
namespace {

// A material file as the material programs write it: label filled to 29, " : ", value.
std::vector<std::string> ProgramLines(const std::vector<std::string>& values) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::string label(kMaterialLabels[i]);
        label.resize(29, ' ');
        lines.push_back(label + " : " + values[i]);
    }
    lines.push_back("******");
    return lines;
}

const std::vector<std::string> kSteel = {"Steel", "1", "2.00", "15.7", "400", "zinc coated ", "Steel Tools",
                                         "8.00", "2.50", "90", "5", "3", "1", "1", "1", "1", "1", "1",
                                         "0", "0", "0", "-1"};

class MaterialFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        suite.MaterialDirectory = dir / "Material/M/";
        suite.Punching = true;
    }
    void Write(const std::string& name, const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& l : lines) text += l + "\r\n";
        dir.Write("Material/M/" + name + ".mtl", text);
    }
    double Number(const std::string& name, int field, MaterialReadForm form = MaterialReadForm::Common) {
        return std::get<double>(ReadMaterial(suite, name, field, form));
    }
    std::string Text(const std::string& name, int field) {
        return std::get<std::string>(ReadMaterial(suite, name, field));
    }
    test::TempDir dir;
    Suite suite;
};

TEST_F(MaterialFileTest, PunchingMachineReadsTheFirstNineLines) {
    Write("Steel", ProgramLines(kSteel));
    EXPECT_EQ(Text("  Steel ", 0), "Steel");
    EXPECT_EQ(Number("Steel", 1), 1);
    EXPECT_EQ(Number("Steel", 2), 2.0);
    EXPECT_EQ(Number("Steel", 3), 15.7);
    EXPECT_EQ(Number("Steel", 4), 400);
    EXPECT_EQ(Text("Steel", 5), "ZINC COATED");
    EXPECT_EQ(Text("Steel", 11), "Steel Tools");
    EXPECT_EQ(Number("Steel", 12), 8);
    EXPECT_EQ(Number("Steel", 13), 2.5);
    // Profiling fields are not read on a machine that only punches; unknown fields are empty.
    EXPECT_EQ(Number("Steel", 23), 0);
    EXPECT_EQ(Text("Steel", 7), "");
    EXPECT_EQ(Text("Steel", 24), "");
    EXPECT_EQ(Text("Steel", -1), "");
}

TEST_F(MaterialFileTest, NumbersAreRoundedAndUpperCased) {
    // Type code halves go to even; "1.5e1mm" upper-cased reads as 15; no number gives 0.
    Write("A", ProgramLines({"A", "2.5", "1.5e1mm", "", "-.5", "", "Lib", "8", "2"}));
    Write("B", ProgramLines({"B", "3.5", "1.50", "1", "1", "", "Lib", "8", "2"}));
    Write("C", ProgramLines({"C", "99999", "1", "1", "1", "", "Lib", "8", "2"}));
    EXPECT_EQ(Number("A", 1), 2);
    EXPECT_EQ(Number("B", 1), 4);
    EXPECT_EQ(Number("C", 1), 0);  // outside 16 bits
    EXPECT_EQ(Number("A", 2), 15);
    EXPECT_EQ(Number("A", 3), 0);
    EXPECT_EQ(Number("A", 4), -0.5);
    EXPECT_EQ(Number("B", 2), 1.5);
}

// A material file of junk used to be read as far as it gave numbers, and the program started
// without a word. It is now skipped whole: every field lacking, the fault naming the line.
TEST_F(MaterialFileTest, AFileThatIsNotWhatItsFormatSaysIsSkippedNamingTheLine) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::int64_t line;
        std::string cause;
    } cases[] = {
        {"a text for a number", ProgramLines({"J", "0", "1.5", "x", "1", "", "Lib", "8", "2"}), 4,
         "Value Is Not A Number"},
        {"random bytes", {"\x9a\x13\xfe", "\x01\x02", "******"}, 1, "Not A Material Line: It Holds A Control Character"},
        {"a text for the maximum nibble", ProgramLines({"J", "0", "1.5", "1", "1", "", "Lib", "eight", "2"}), 8,
         "Value Is Not A Number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("J", c.lines);
        const MaterialFields fields = ReadMaterialFields(suite, "J");
        EXPECT_EQ(fields.Name, "J");
        EXPECT_EQ(fields.Fault.File, dir / "Material/M/J.mtl");
        EXPECT_EQ(fields.Fault.Line, c.line);
        EXPECT_EQ(fields.Fault.Cause, c.cause);
        EXPECT_TRUE(fields.Values.empty());
        EXPECT_EQ(fields.Lacking.count(2), 1u);
        EXPECT_EQ(fields.Lacking.count(11), 1u);
    }
    // The finish and the tool library are texts; sound files have no fault.
    Write("J", ProgramLines({"J", "0", "1.5", "1", "1", "brushed, oiled", "Lib 2", "8 mm", "2"}));
    EXPECT_TRUE(ReadMaterialFields(suite, "J").Fault);
    EXPECT_EQ(Number("J", 12), 8);
}

TEST_F(MaterialFileTest, UnknownOrUnsafeNamesFallBackToDefault) {
    Write("Default", ProgramLines({"Default", "0", "1.5", "1", "1", "", "Full Library", "8", "2"}));
    Write("Steel", ProgramLines(kSteel));
    for (const char* name : {"Brass", "", "   ", "../M/Steel", "Steel/x"}) {
        const auto f = ReadMaterialFields(suite, name);
        EXPECT_EQ(f.Name, "Default") << name;
        EXPECT_EQ(MaterialText(f.Values.at(11)), "Full Library") << name;
        EXPECT_EQ(MaterialNumber(f.Values.at(2)), 1.5) << name;
    }
    // Names are found whatever their letter case.
    EXPECT_EQ(Text("STEEL", 11), "Steel Tools");
}

TEST_F(MaterialFileTest, NoDefaultMaterialGivesZerosAndEmptyTexts) {
    const auto f = ReadMaterialFields(suite, "Steel");
    EXPECT_EQ(f.Name, "Default");
    EXPECT_TRUE(f.File.empty());
    EXPECT_TRUE(f.Values.empty());
    EXPECT_EQ(Number("Steel", 13), 0);
    EXPECT_EQ(Text("Steel", 11), "");
}

TEST_F(MaterialFileTest, ProfilingValuesNeverComeFromTheMaterialProgramsLines) {
    Write("Steel", ProgramLines(kSteel));
    // A file with profiling lines of its own after the punching group.
    Write("Cut", {"Description : Cut", "Type Code : 0", "Thickness (mm) : 3", "Weight : 1", "Tensile : 1",
                  "Finish : ", "Tool Library : Lib", "Maximum : 8", "Default : 2", "Kerf : 0.25",
                  "Gap : 1.5", "Cut Side : -1", "******"});
    // Profile-only: its profiling lines come right after line 6.
    Write("Laser", {"Description : Laser", "Type Code : 0", "Thickness (mm) : 3", "Weight : 1",
                    "Tensile : 1", "Finish : ", "Kerf : 0.2", "Gap : 1", "Cut Side : 1", "******"});

    struct Case {
        const char* material;
        bool punching, profiling;
        double f12, f13, f21, f22, f23;
    } cases[] = {
        // Punch and profile: lines 10 to 12 of the programs' file are feed rate, ram speed and
        // function, not profiling values.
        {"Steel", true, true, 8, 2.5, 0, 0, 0},
        {"Cut", true, true, 8, 2, 0.25, 1.5, -1},
        // Profile only: the punching group is not read, and a programs' file's tool library and
        // nibble lines are not profiling values either.
        {"Steel", false, true, 0, 0, 0, 0, 0},
        {"Laser", false, true, 0, 0, 0.2, 1, 1},
    };
    for (const auto& c : cases) {
        suite.Punching = c.punching;
        suite.Profiling = c.profiling;
        EXPECT_EQ(Number(c.material, 12), c.f12) << c.material << c.punching;
        EXPECT_EQ(Number(c.material, 13), c.f13) << c.material << c.punching;
        EXPECT_EQ(Number(c.material, 21), c.f21) << c.material << c.punching;
        EXPECT_EQ(Number(c.material, 22), c.f22) << c.material << c.punching;
        EXPECT_EQ(Number(c.material, 23), c.f23) << c.material << c.punching;
    }
}

TEST_F(MaterialFileTest, ToolLibraryAndPostFormOnAProfilingMachine) {
    Write("Laser", {"Description : Laser", "Type Code : 0", "Thickness (mm) : 3", "Weight : 1", "Tensile : 1",
                    "Finish : ", "Tool Library : Lib", "Nibble : 3", "Cut Side : -1", "******"});
    suite.Profiling = true;
    constexpr auto form = MaterialReadForm::ToolLibraryAndPost;
    EXPECT_EQ(std::get<std::string>(ReadMaterial(suite, "Laser", 11, form)), "Lib");
    EXPECT_EQ(Number("Laser", 13, form), 3);
    EXPECT_EQ(Number("Laser", 23, form), -1);
    EXPECT_EQ(Number("Laser", 12, form), 0);
    EXPECT_EQ(Number("Laser", 21, form), 0);
    // On a machine that only punches it reads as the common form.
    suite.Profiling = false;
    Write("Steel", ProgramLines(kSteel));
    EXPECT_EQ(Number("Steel", 12, form), 8);
    EXPECT_EQ(Number("Steel", 13, form), 2.5);
}

TEST_F(MaterialFileTest, ShortFileNamesTheFieldsItLacks) {
    Write("Short", {"Description : Short", "Type Code : 0", "Thickness (mm) : 3", "Weight : 1", "Tensile : 1",
                    "Finish : ", "Tool Library : Lib"});
    const auto f = ReadMaterialFields(suite, "Short");
    EXPECT_TRUE(f.Short);
    EXPECT_EQ(f.Lacking, (std::set<int>{12, 13}));
    EXPECT_EQ(MaterialText(f.Values.at(11)), "Lib");
    EXPECT_FALSE(ReadMaterialFields(suite, "Short").Values.count(13));
}

}  // namespace
}  // namespace tarnivex
