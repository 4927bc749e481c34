/*
 * Checks how a layout word inside a definition block becomes one program line per tool of the tool
 * sequence. The layout tests build a Layouts fixture, which writes a sequence file and a layout
 * file to a temporary folder and joins an interpreter to a LayoutOutput over the same Suite and
 * PostRun. Block or StopOf then runs one reserved word, and the test compares the program lines,
 * the registers or the text of the stop. The files are read while the block is output, so a test
 * may remove them after building the fixture. TakeField, which splits comma records, is tested on
 * its own.
 */
#include "program/post/emitters/layout_output.h"

#include <gtest/gtest.h>

#include "fixtures/temp_dir.h"
#include "language_fixture.h"
#include "platform/files.h"
#include "program/post/state/post_abort.h"

namespace tarnivex {
namespace {

using Lines = std::vector<std::string>;

// A section runs from its layout word to the next one, and its lines are picked by shape code.
// REPORT_LAYOUT lacks "=TRUE" and so is disabled. Code C stands only in the last section, so a
// search that ran past the end of TURRET_LAYOUT would wrongly find it.
const Lines kLayoutFile = {
    "TURRET_LAYOUT=TRUE",       "A,T[STATION] ROUND [D1]", "B,T[STATION] SQUARE [D1]",
    "TOOL_LAYOUT=TRUE IF [P69>1]", "A,[NAME] AT [TEXT]/[LABEL]", "B,[NAME] AT [TEXT]/[LABEL] ANGLE [ANGLE]",
    "REPORT_LAYOUT",            "A,never written",          "B,never written",
    "TIME_LAYOUT=TRUE",         "A,[TEXT] [T1] [T2] [T3] [T4]", "B,[TEXT] [T1] [T2] [T3] [T4]",
    "C,only in the last section", "******"};
// The first line is a heading, not a tool. A tool line holds shape code, description, four
// dimensions, angle, type and station, so the stations here come in the order 3, 7, 1, which
// differs from turret order.
const Lines kThreeTools = {"Standard Turret,1", "A,ROUND 10,10,0,0,0,idx,1,3", "B,SQUARE 8,8,0,0,0,45,2,7",
                           "A,ROUND 5,5,0,0,0,idx,1,1", "******"};

// A block of each layout word, with text before and after the word on its line.
const Lines kDefinition = {"TURRET=TRUE", "HEAD", "(LIST) [TURRET_LAYOUT] dropped", "TAIL", "******",
                           "TOOL=TRUE",   "[TOOL_LAYOUT]",   "******",
                           "REPORT=TRUE", "[REPORT_LAYOUT]", "******",
                           "TIME=TRUE",   "[TIME_LAYOUT]",   "******", "END"};
// The formats explain the expected texts: D1 prints dimension 10 as "10.0", while D0 prints angle
// 45 as "45".
const Lines kWords = {"STATION [P69][CONV=*][FORMAT=D0]", "D1 [P60][CONV=*][FORMAT=D1]", "ANGLE [P64][CONV=*][FORMAT=D0]",
                      "NAME [S27][CONV=*]", "TEXT [S25][CONV=*]", "LABEL [S26][CONV=*]",
                      "T1 [P204][CONV=*][FORMAT=D0]", "T2 [P205][CONV=*][FORMAT=D0]", "T3 [P206][CONV=*][FORMAT=D0]",
                      "T4 [P207][CONV=*][FORMAT=D0]"};

struct Layouts {
    explicit Layouts(const Lines& sequence = kThreeTools, const Lines& layoutFile = kLayoutFile) {
        run.Files.SequenceFile = dir.Write("Program.seq", JoinTextLines(sequence));
        run.Files.LayoutFile = dir.Write("TEST.lyt", JoinTextLines(layoutFile));
        // Ten stations numbered from 1. Text2 and Label differ ("3" and "STN3"), so a mix-up of
        // S25 and S26 would show in the output.
        for (int k = 1; k <= 10; ++k) {
            TurretStation s;
            s.StationNumber = static_cast<std::int16_t>(k);
            s.Label = "STN" + std::to_string(k);
            s.Text2 = std::to_string(k);
            suite.Stations.TurretLayout.push_back(s);
        }
        // The table is indexed by station number, so ten stations need eleven rows, and row 0
        // belongs to no station.
        run.PerToolTable.assign(11, {});
        const auto definition = DefinitionText::FromLines("/data/Data/TEST.pst", kDefinition);
        interpreter.SetDefinition(std::make_unique<MemoryDefinition>(definition, "/data/Data/TEST.pst"));
        const std::string names[3] = {"/prog/Program.sb1", "/prog/Program.sb2", "/prog/Program.sb3"};
        interpreter.SetNestingCopies(definition, names);
        interpreter.SetWordFile(WordFile::FromLines("/data/Data/TEST.wrd", kWords));
        interpreter.SetLayoutReader(&layout);
    }
    // Runs one word and returns only its own lines, because the output is cleared first.
    // ReservedWordEnabled must come before OutputReservedWord: the latter takes no name and writes
    // the block that the lookup selected.
    Lines Block(const std::string& word) {
        output.Clear();
        EXPECT_TRUE(interpreter.ReservedWordEnabled(word));
        interpreter.OutputReservedWord();
        return output.On(OutputChannel::Program);
    }
    // Returns the text of the stop. A run that does not stop gives "<no stop>", so a comparison
    // with an expected message fails readably; other exceptions pass through.
    std::string StopOf(const std::string& word) {
        try {
            Block(word);
        } catch (const PostAborted& stop) {
            return stop.what();
        }
        return "<no stop>";
    }

    // Members are built in this order: the interpreter needs run and output, and layout needs
    // suite and run, so those must stay above them.
    test::TempDir dir;
    Suite suite;
    PostRun run;
    test::RecordingOutput output;
    PostInterpreter interpreter{run.Banks, output};
    LayoutOutput layout{suite, run};
};

TEST(Layouts, OneLinePerToolOfItsShapeCodeThenTheBlockGoesOn) {
    Layouts t;
    // Two tools of one shape code take the same line, each with its own registers.
    EXPECT_EQ(t.Block("TURRET"), (Lines{"HEAD", "(LIST)", "T3 ROUND 10.0", "T7 SQUARE 8.0", "T1 ROUND 5.0", "TAIL"}));
    const RegisterBanks& r = t.run.Banks;
    // The registers keep the values of the last tool in the sequence, the round 5 at station 1.
    EXPECT_EQ(r.P[60], 5.0f);
    EXPECT_EQ(r.P[69], 1.0f);
    EXPECT_EQ(r.P[64], 0.0f);  // "idx" reads 0
    EXPECT_EQ(r.P[66], 1.0f);
    // The same block again reads the sequence again.
    EXPECT_EQ(t.Block("TURRET"), (Lines{"HEAD", "(LIST)", "T3 ROUND 10.0", "T7 SQUARE 8.0", "T1 ROUND 5.0", "TAIL"}));
}

// The condition is P69>1, and P69 is the tool's station: 3 and 7 pass, 1 does not, which leaves
// two lines for three tools.
TEST(Layouts, AConditionIsTestedForEachToolAndADisabledWordWritesNothing) {
    Layouts t;
    EXPECT_EQ(t.Block("TOOL"), (Lines{"ROUND 10 AT 3/STN3", "SQUARE 8 AT 7/STN7 ANGLE 45"}));
    EXPECT_TRUE(t.Block("REPORT").empty());
}

TEST(Layouts, TheTimeLayoutHasEachToolsTotals) {
    Layouts t;
    // Rows 3 and 7 are the stations of the first two tools. Slots 1 to 4 go to T1 to T4; slot 0 is
    // not printed. Station 1 keeps its empty row and prints zeros.
    t.run.PerToolTable[3] = {0, 11, 12, 13, 14};
    t.run.PerToolTable[7] = {0, 71, 72, 73, 74};
    EXPECT_EQ(t.Block("TIME"), (Lines{"3 11 12 13 14", "7 71 72 73 74", "1 0 0 0 0"}));
}

TEST(Layouts, AnEmptySequenceWritesNothing) {
    Layouts t({"Standard Turret,1", "******"}, {"nothing here"});  // the layout file is not even read
    EXPECT_EQ(t.Block("TURRET"), (Lines{"HEAD", "(LIST)", "TAIL"}));
    // A sequence that lacks its closing "******" and has no tool line counts as empty too, without
    // a stop.
    Layouts unended({"Standard Turret,1"});
    EXPECT_EQ(unended.Block("TURRET"), (Lines{"HEAD", "(LIST)", "TAIL"}));
}

TEST(Layouts, StopsNameTheWordTheCodeOrTheStation) {
    Layouts noWord(kThreeTools, {"TURRET_LAYOUT=TRUE", "A,x", "******"});
    EXPECT_EQ(noWord.StopOf("TOOL"), "Reserved Word - TOOL_LAYOUT not found in file " + noWord.run.Files.LayoutFile);
    // A layout word on the very last line has no lines under it and is reported as not found.
    Layouts lastLine(kThreeTools, {"A,x", "TOOL_LAYOUT=TRUE"});
    EXPECT_EQ(lastLine.StopOf("TOOL"), "Reserved Word - TOOL_LAYOUT not found in file " + lastLine.run.Files.LayoutFile);

    // "C" has a line only in a later section.
    Layouts code({"Standard Turret,1", "C,RECT 20X5,20,5,0,0,0,3,4", "******"});
    EXPECT_EQ(code.StopOf("TURRET"), "Shape code C of line 2 of " + code.run.Files.SequenceFile +
                                         " has no line under TURRET_LAYOUT in file " + code.run.Files.LayoutFile);

    // The turret has stations 1 to 10, so 11 is the first number past its end. The valid tool
    // before it shows that the message names the line at fault.
    Layouts station({"Standard Turret,1", "A,ROUND 10,10,0,0,0,idx,1,3", "A,ROUND 5,5,0,0,0,idx,1,11", "******"});
    EXPECT_EQ(station.StopOf("TURRET"),
              "Station 11 on line 3 of " + station.run.Files.SequenceFile + " is not in the machine's turret");
    Layouts negative({"Standard Turret,1", "A,ROUND 10,10,0,0,0,idx,1,-1", "******"});
    EXPECT_EQ(negative.StopOf("TURRET"),
              "Station -1 on line 2 of " + negative.run.Files.SequenceFile + " is not in the machine's turret");

    Layouts noSequence;
    RemoveFile(noSequence.run.Files.SequenceFile);
    EXPECT_EQ(noSequence.StopOf("TURRET"), "File Not Found : " + noSequence.run.Files.SequenceFile);
}

// The tool sequence and the layout file, missing or there but unreadable (a folder in the
// file's place): the stop names the file, and for one that is there the system's reason.
TEST(Layouts, FilesThatCannotBeReadStopNamingTheCause) {
    for (const bool folder : {false, true}) {
        for (const bool sequence : {true, false}) {
            SCOPED_TRACE(std::string(sequence ? "sequence" : "layout") + (folder ? " folder" : " missing"));
            Layouts t;
            const std::string& path = sequence ? t.run.Files.SequenceFile : t.run.Files.LayoutFile;
            // The fixture has already written the file, so it must go before a folder can take its
            // name.
            ASSERT_TRUE(RemoveFile(path));
            if (folder) {
                ASSERT_TRUE(MakeDirectory(path));
            }
            EXPECT_EQ(t.StopOf("TURRET"), folder ? "Cannot Read File : " + path + "\ncannot be read (Is a directory)"
                                                 : "File Not Found : " + path);
        }
    }
}

// TakeField cuts the record at its first comma, trims the field and returns the number it starts
// with: "2.5mm" gives 2.5, and a field without a leading number gives 0.
TEST(Layouts, TakeField) {
    struct Case {
        std::string record, field, rest;
        double value;
    };
    const Case cases[] = {
        {" A,ROUND 10,10 ", "A", "ROUND 10,10", 0},
        {"10,0,idx", "10", "0,idx", 10},
        {" 7 ", "7", "7", 7},  // no comma: the whole record, which stays
        {"", "", "", 0},
        {",5", "", "5", 0},
        {"2.5mm,x", "2.5mm", "x", 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        // The field starts as "old" so that the empty cases prove it is overwritten rather than
        // left alone.
        std::string record = c.record, field = "old";
        EXPECT_EQ(TakeField(record, field), c.value);
        EXPECT_EQ(field, c.field);
        EXPECT_EQ(record, c.rest);
    }
    // A short record gives its last field again for every field after it.
    std::string record = "A,B", field;
    TakeField(record, field);
    TakeField(record, field);
    EXPECT_EQ(field, "B");
    TakeField(record, field);
    EXPECT_EQ(field, "B");
}

}  // namespace
}  // namespace tarnivex
