#include "program/post/emitters/cutting_stage.h"

#include <gtest/gtest.h>

#include <functional>

#include "fixtures/temp_dir.h"
#include "language_fixture.h"
#include "platform/files.h"
#include "program/post/state/post_abort.h"

namespace tarnivex {
namespace {

using Lines = std::vector<std::string>;

// Each stage word's block names the word and the register that tells its state.
const Lines kStageDefinition = {
    "CANNED_PIERCESUB_INIT=TRUE", "PIERCE INIT", "******", "CANNED_PIERCESUB_SET=TRUE", "PIERCE SET [M159]", "******",
    "CANNED_PIERCESUB_END=TRUE",  "PIERCE END", "******", "CANNED_LEADSUB_INIT=TRUE",  "LEAD INIT",         "******",
    "CANNED_LEADSUB_SET=TRUE",    "LEAD SET [M197]", "******", "CANNED_PATHSUB_INIT=TRUE", "PATH INIT",   "******",
    "CANNED_PATHSUB_SET=TRUE",    "PATH SET", "******", "CANNED_SPECIAL_INIT=TRUE",  "SPECIAL INIT",      "******",
    "CANNED_SPECIAL_SET=TRUE",    "SPECIAL SET", "******", "CANNED_CUTSUB_INIT=TRUE",   "CUT INIT",          "******",
    "CANNED_CUTSUB_SET=TRUE",     "CUT SET [P40]", "******", "CANNED_SAFETY=TRUE",        "SAFETY",            "******",
    "END"};
const Lines kStageWords = {"M159 [M159][CONV=M159=][FORMAT=D0]", "M197 [M197][CONV=M197=][FORMAT=D0]",
                           "P40 [P40][CONV=P40=][FORMAT=D1]"};

// A program folder for the settings files and a post definition in memory.
struct Stages {
    Stages() {
        suite.ProgramDirectory = dir.Path();
        const auto definition = DefinitionText::FromLines("/data/Data/TEST.pst", kStageDefinition);
        interpreter.SetDefinition(std::make_unique<MemoryDefinition>(definition, "/data/Data/TEST.pst"));
        const std::string names[3] = {"/prog/Program.sb1", "/prog/Program.sb2", "/prog/Program.sb3"};
        interpreter.SetNestingCopies(definition, names);
        interpreter.SetWordFile(WordFile::FromLines("/data/Data/TEST.wrd", kStageWords));
    }
    // The block lines written since the last call, on the stage file's channel.
    Lines Written() {
        Lines out = output.Tagged(OutputChannel::Secondary);
        const Lines main = output.Tagged(OutputChannel::Program);
        out.insert(out.end(), main.begin(), main.end());
        output.Clear();
        return out;
    }
    std::int32_t Call(std::int32_t number, const std::string& letter) {
        CuttingStageSettings(c, number, letter);
        return number;
    }
    std::string StopOf(const std::function<void()>& body) {
        try {
            body();
        } catch (const PostAborted& stop) {
            return stop.what();
        }
        return "<no stop>";
    }

    test::TempDir dir;
    Suite suite;
    PostRun run;
    test::RecordingOutput output;
    PostInterpreter interpreter{run.Banks, output};
    PostContext c{suite, run, interpreter, 2, {}};
};

TEST(CuttingStage, TheLineFormatExampleAndItsEdges) {
    Stages s;
    s.dir.WriteLines("PnchStg.3", {"P40,1.5", "S3,FAST,2", "Q7,skipped", "V200, 2.5e1", "M12,-45", "S40,", "******",
                                   "P41,after the end"});
    EXPECT_EQ(s.Call(3, "A"), 3);
    const RegisterBanks& r = s.run.Banks;
    EXPECT_EQ(r.P[40], 1.5f);
    EXPECT_EQ(r.S[3], "FAST,2");  // everything after the first comma
    EXPECT_EQ(r.VNumber[200], 25.0f);
    EXPECT_EQ(r.M[12], -45.0f);
    EXPECT_EQ(r.S[40], "");
    EXPECT_EQ(r.P[41], 0.0f);
    EXPECT_EQ(r.P[6], 1.0f);
    EXPECT_EQ(r.P[8], 3.0f);
    EXPECT_EQ(s.run.Profile.SettingsNumber, 3);
    EXPECT_TRUE(s.Written().empty());  // punching settings have no blocks
}

TEST(CuttingStage, TheSameSettingsTwiceAreReadOnce) {
    Stages s;
    s.dir.WriteLines("PnchStg.3", {"P40,1.5", "******"});
    s.Call(3, "A");
    s.dir.WriteLines("PnchStg.3", {"P40,9", "******"});  // not read again
    s.run.Banks.P[8] = 77;
    s.Call(3, "B");
    EXPECT_EQ(s.run.Banks.P[40], 1.5f);
    EXPECT_EQ(s.run.Banks.P[6], 0.0f);
    EXPECT_EQ(s.run.Banks.P[8], 77.0f);

    // The definition forces a reload with P(8) = -999.
    s.run.Banks.P[8] = -999;
    s.Call(3, "A");
    EXPECT_EQ(s.run.Banks.P[40], 9.0f);
    EXPECT_EQ(s.run.Banks.P[6], 1.0f);
    EXPECT_EQ(s.run.Banks.P[8], 3.0f);

    // Another number is another file.
    s.dir.WriteLines("PnchStg.4", {"P40,4", "******"});
    s.Call(4, "A");
    EXPECT_EQ(s.run.Banks.P[40], 4.0f);
}

TEST(CuttingStage, AProfileWithoutANumberKeepsTheSettingsLoadedLast) {
    Stages s;
    s.dir.WriteLines("PrflStg.7", {"P40,7", "******"});
    s.dir.WriteLines("PrflStg.0", {"P40,0.5", "******"});  // never looked for
    EXPECT_EQ(s.Call(7, "P"), 7);
    EXPECT_EQ(s.run.Profile.LoadedLetter, "P");
    s.run.Banks.P[40] = 1;
    EXPECT_EQ(s.Call(0, "P"), 7);  // the caller's number becomes the one loaded last
    EXPECT_EQ(s.run.Banks.P[6], 0.0f);
    EXPECT_EQ(s.run.Banks.P[40], 1.0f);
    EXPECT_EQ(s.Call(-3, "P"), 7);
}

TEST(CuttingStage, AStageWithNumberZeroIsTheSettingsOfAFreshRun) {
    // A run starts with number 0 and no letter loaded: stage "Y" with number 0 finds them unchanged.
    Stages s;
    s.dir.WriteLines("MtrlStg.1", {"P40,4", "******"});
    s.Call(0, "Y");
    EXPECT_EQ(s.run.Banks.P[40], 0.0f);
    EXPECT_EQ(s.run.Banks.P[6], 0.0f);
}

TEST(CuttingStage, MissingFilesArePassedOver) {
    for (const char* letter : {"A", "P", "Z", "Y", "X", "W"}) {
        SCOPED_TRACE(letter);
        Stages s;
        s.run.Banks.P[6] = 5;
        s.run.Profile.SettingsNumber = 2;
        s.run.Profile.LoadedLetter = "Q";
        s.Call(3, letter);
        EXPECT_EQ(s.run.Banks.P[6], 5.0f);
        EXPECT_EQ(s.run.Banks.P[8], 3.0f);
        EXPECT_EQ(s.run.Profile.SettingsNumber, 2);
        EXPECT_EQ(s.run.Profile.LoadedLetter, "Q");
    }
}

// A settings file that is there but cannot be read (a folder in its place) is not passed over
// as a missing one: the run stops naming it, with the system's reason.
TEST(CuttingStage, UnreadableFilesStopWithTheSystemsReason) {
    const struct {
        const char* letter;
        const char* file;
    } cases[] = {{"A", "PnchStg.3"}, {"P", "PrflStg.3"}, {"Z", "MtrlStg.0"}, {"Y", "MtrlStg.1"},
                 {"X", "MtrlStg.2"}, {"W", "MtrlStg.3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Stages s;
        ASSERT_TRUE(MakeDirectory(s.dir / c.file));
        const std::string expected = "Cannot Read File : " + (s.dir / c.file) + "\ncannot be read (Is a directory)";
        EXPECT_EQ(s.StopOf([&] { s.Call(3, c.letter); }), expected);
        EXPECT_TRUE(s.run.MissingSettingsFiles.empty());
    }
    Stages s;
    ASSERT_TRUE(MakeDirectory(s.dir / "MtrlStg.1"));
    EXPECT_EQ(s.StopOf([&] { ReadMaterialStage(s.c, "1"); }),
              "Cannot Read File : " + (s.dir / "MtrlStg.1") + "\ncannot be read (Is a directory)");
}

TEST(CuttingStage, ReadMaterialStageLoadsAPresentFileOnly) {
    Stages s;
    s.dir.WriteLines("mtrlstg.2", {"P40,2", "M159,-1"});  // any letter case; no "******": ends at its end
    ReadMaterialStage(s.c, "2");
    ReadMaterialStage(s.c, "1");
    EXPECT_EQ(s.run.Banks.P[40], 2.0f);
    EXPECT_EQ(s.run.Banks.M[159], -1.0f);
    EXPECT_EQ(s.run.Banks.P[6], 0.0f);  // not a settings change
    EXPECT_TRUE(s.Written().empty());
}

TEST(CuttingStage, MarkerLinesWhileTheStageSubroutinesAreWritten) {
    struct Case {
        std::string marker;
        Lines blocks;
        float m197, p40;
    };
    const Case cases[] = {
        {"M197,2", {"CANNED_LEADSUB_INIT: LEAD INIT", "CANNED_LEADSUB_SET: LEAD SET M197=5"}, 2, 4},
        {"M197,1", {"CANNED_LEADSUB_INIT: LEAD INIT"}, 1, 4},
        {"M197,0", {"CANNED_LEADSUB_INIT: LEAD INIT"}, 5, 0},  // reading stops at the line
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.marker);
        Stages s;
        s.run.Banks.P[9] = 100;
        s.run.Profile.SettingsNumber = -1;  // as every call of the stage subroutines leaves it
        s.run.Banks.M[197] = 5;
        s.dir.WriteLines("MtrlStg.1", {k.marker, "P40,4", "******"});
        s.Call(0, "Y");
        EXPECT_EQ(s.Written(), k.blocks);
        EXPECT_EQ(s.run.Banks.M[197], k.m197);
        EXPECT_EQ(s.run.Banks.P[40], k.p40);
        EXPECT_EQ(s.run.Profile.SettingsNumber, -1);  // every call reloads
        EXPECT_EQ(s.run.Banks.P[6], 1.0f);
    }
    // Outside the stage subroutines a marker is a register like any other.
    Stages plain;
    plain.dir.WriteLines("MtrlStg.1", {"M197,0", "P40,4", "******"});
    plain.run.Profile.SettingsNumber = -1;
    plain.Call(0, "Y");
    EXPECT_TRUE(plain.Written().empty());
    EXPECT_EQ(plain.run.Banks.P[40], 4.0f);
}

TEST(CuttingStage, PierceAndProfileBlocksAfterReading) {
    Stages s;
    s.run.Banks.P[9] = 100;
    s.dir.WriteLines("MtrlStg.0", {"M159,3", "******"});
    s.dir.WriteLines("PrflStg.12", {"P40,1.5", "******"});
    s.Call(0, "Z");
    // The change block comes before the marker is stored (an M word writes only a changed value).
    EXPECT_EQ(s.Written(), (Lines{"CANNED_PIERCESUB_INIT: PIERCE INIT", "CANNED_PIERCESUB_SET: PIERCE SET",
                                  "CANNED_PIERCESUB_SET: PIERCE SET M159=3"}));
    s.Call(12, "P");
    EXPECT_EQ(s.Written(), (Lines{"CANNED_CUTSUB_INIT: CUT INIT", "CANNED_CUTSUB_SET: CUT SET P40=1.5"}));
    EXPECT_EQ(s.run.Profile.LoadedLetter, "P");
    // A pierce marker below 1 after reading: no closing change block.
    s.dir.WriteLines("MtrlStg.0", {"M159,-1", "******"});
    s.Call(0, "Z");
    EXPECT_EQ(s.Written(), (Lines{"CANNED_PIERCESUB_INIT: PIERCE INIT", "CANNED_PIERCESUB_SET: PIERCE SET"}));
    EXPECT_EQ(s.run.Banks.M[159], -1.0f);
}

TEST(CuttingStage, BadLinesStopNamingTheFileAndTheLine) {
    struct Case {
        Lines lines;
        std::string stop;
    };
    const Case cases[] = {
        {{"P40,1", "P41 2", "******"}, "Line 2 of file %f is not a settings line ('P41 2' has no comma)"},
        {{"P40,1", "", "******"}, "Line 2 of file %f is not a settings line (empty)"},
        {{"P301,1", "******"}, "P301,1 in file %f : register P301 out of range"},
        {{"S41,x", "******"}, "S41,x in file %f : register S41 out of range"},
        {{"M201,1", "******"}, "M201,1 in file %f : register M201 out of range"},
        {{"V201,1", "******"}, "V201,1 in file %f : register V201 out of range"},
        {{"P-1,1", "******"}, "P-1,1 in file %f : register P-1 out of range"},
        {{"P1e9,1", "******"}, "P1e9,1 in file %f : register P1e9 out of range"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.stop);
        Stages s;
        const std::string path = s.dir.Write("PnchStg.3", JoinTextLines(k.lines));
        std::string expected = k.stop;
        expected.replace(expected.find("%f"), 2, path);
        EXPECT_EQ(s.StopOf([&] { s.Call(3, "A"); }), expected);
        s.dir.Write("MtrlStg.0", JoinTextLines(k.lines));
        EXPECT_NE(s.StopOf([&] { ReadMaterialStage(s.c, "0"); }), "<no stop>");
    }
    // A line after the marker that ends the stage is never read.
    Stages s;
    s.run.Banks.P[9] = 100;
    s.run.Profile.SettingsNumber = -1;
    s.dir.WriteLines("MtrlStg.3", {"M199,0", "no comma"});
    EXPECT_EQ(s.StopOf([&] { s.Call(0, "W"); }), "<no stop>");
}

}  // namespace
}  // namespace tarnivex
