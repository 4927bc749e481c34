// A program-sequence tool line read strictly, and a tool's identity as the final form writes it.
#include <gtest/gtest.h>

#include "program/job/job_files.h"

namespace tarnivex {
namespace {

TEST(SequenceToolLine, OnlyALineWithNineFieldsAndWholeNumbersIsATool) {
    struct Case {
        const char* line;
        bool read;
    };
    const Case cases[] = {
        {"A,ROUND 10,10,0,0,0,0,1, 3 ", true},
        {"A,ROUND 10, 10 , .5 , -1.25E+01 , 0 ,idx, 1 , 3 ", true},
        {"P,PLASMA, 0 , 0 , 0 , 0 ,, 5 , 0 ", true},
        {"A,ROUND 10,10,0,0,0,0,1", false},            // eight fields
        {"A,ROUND 10,1O,0,0,0,0,1, 3 ", false},        // a letter O for a zero
        {"A,ROUND 10,10,0,0,,0,1, 3 ", false},         // an empty dimension
        {"A,ROUND 10,10,0,0,0,0,1, 3x ", false},       // a station with a tail
        {"A,ROUND 10,10,0,0,0,0,1, 70000 ", false},    // a station beyond 16 bits
    };
    for (const Case& c : cases) {
        SequenceTool tool;
        const bool read = ReadSequenceToolLine(c.line, tool);
        EXPECT_EQ(read, c.read) << c.line;
    }
    SequenceTool tool;
    ASSERT_TRUE(ReadSequenceToolLine("B,SQUARE 20, 20 , .5 , 0 , 0 ,22.5, 2 , 7 ", tool));
    EXPECT_EQ(tool, (SequenceTool{"B", "SQUARE 20", {20, 0.5f, 0, 0}, "22.5", 2, 7}));
}

TEST(SequenceToolLine, KeyOfAToolReadBackEqualsTheKeyItWasWrittenFrom) {
    const SequenceTool tools[] = {
        {"B", "SQUARE 20", {20, 0.1f, 12.7f, 1e-7f}, "22.5", 2, 7},
        {"S", "HOOK", {3.14159f, 0, 0, 0}, "idx", 40, 0},
        {"P", "PLASMA", {1, 2, 3, 4}, "", 5, 0},
    };
    for (const SequenceTool& t : tools) {
        const std::string key = SequenceToolKey(t);
        SequenceTool back;
        for (const SequenceForm form : {SequenceForm::Provisional, SequenceForm::Final}) {
            const auto lines = ProgramSequenceLines({"", 0, {t}}, form);
            ASSERT_TRUE(ReadSequenceToolLine(lines[1], back)) << lines[1];
            // The "P" line's key keeps only its description and type.
            EXPECT_EQ(SequenceToolKey(back), key) << lines[1];
        }
    }
    EXPECT_EQ(SequenceToolKey(tools[2]), "P,PLASMA,0,0,0,0,0,5");
    // A tiny value is written as 0, as every decimal text of the suite.
    EXPECT_EQ(FinalSequenceLine(SequenceToolKey(tools[0]), 7), "B,SQUARE 20,20,0.1,12.7,0,22.5,2, 7 ");
}

}  // namespace
}  // namespace tarnivex
