/*
 * Runs the PUNCH1 post definition word by word and checks what it writes, first as exact text for
 * a small punched part and then for every enabled word without an exception. The fixture loads the
 * definition, writes a two-tool sequence file and fills the register banks. Each test then sets
 * registers and asks the interpreter for a word, whose lines collect on an output channel.
 * Registers carry over from word to word, so the order of assignments and calls decides the
 * expected text.
 */
#include <gtest/gtest.h>

#include "fixtures/temp_dir.h"
#include "language_fixture.h"
#include "platform/files.h"
#include "program/post/emitters/layout_output.h"
#include "program/post/state/post_abort.h"

namespace tarnivex {
namespace {

using Lines = std::vector<std::string>;

// The sample punching machine's post definition, driven as the run and the emitters drive it.
struct SamplePost {
    SamplePost() {
        const std::string stem = std::string(TARNIVEX_SOURCE_DIR) + "/data/sample/data/Data/PUNCH1.";
        auto pst = ReadTextLines(stem + "pst");
        auto wrd = ReadTextLines(stem + "wrd");
        EXPECT_TRUE(pst && wrd);
        // A failed EXPECT_TRUE lets the constructor go on, so a missing file is replaced by empty
        // lines instead of dereferencing an empty optional.
        lang = std::make_unique<test::Language>(pst ? *pst : Lines{}, wrd ? *wrd : Lines{});
        // The job's tools for the tool list at the program head and in the report.
        lang->run.Files.LayoutFile = stem + "lyt";
        // The last field of each tool line is its station: 3 and 12 here, matching the M[14]
        // values and the T3 and T12 lines expected later.
        lang->run.Files.SequenceFile =
            dir.Write("Program.seq", JoinTextLines({"Standard Turret,1", "A,ROUND 10,10,0,0,0,idx,1,3",
                                                    "D,RECT 20X5,20,5,0,0,idx,2,12", "******"}));
        for (int k = 1; k <= 30; ++k) {
            TurretStation s;
            s.StationNumber = static_cast<std::int16_t>(k);
            s.Label = "T" + std::to_string(k);
            suite.Stations.TurretLayout.push_back(s);
        }
        layout = std::make_unique<LayoutOutput>(suite, lang->run);
        lang->interpreter.SetLayoutReader(layout.get());
        RegisterBanks& r = lang->banks;
        // The timing file's values.
        r.P[1] = 10;
        r.P[4] = 10;
        r.P[2] = 1;
        r.P[5] = 1;
        r.P[192] = -1;
        // Both banks start at the same value, and the first two hits print no C word; C appears
        // once M[12] becomes 90.
        r.M[12] = r.MMemory[12] = -999;
        r.S[1] = "JOB1";
        r.S[2] = "BRACKET";
        r.S[3] = "1250";
        r.S[4] = "2500";
        r.S[5] = "MILD STEEL 2";
        r.S[6] = "300";
        r.S[7] = "900";
        r.S[13] = "Standard Turret";
        r.S[18] = "2";
        r.S[22] = "Punch One 30 Station Turret";
        r.S[23] = "Full Library";
        r.S[14] = "13-12-2026";
        r.S[15] = "14:05";
        // Lower case on purpose: the program head is expected to show ACME LTD.
        r.VText[1] = "acme ltd";
    }
    // OutputReservedWord takes no name and expands the word just looked up, so the lookup must
    // come directly before it. A failed ASSERT leaves only this helper, not the calling test.
    void Word(const std::string& word) {
        ASSERT_TRUE(lang->interpreter.ReservedWordEnabled(word)) << word;
        lang->interpreter.OutputReservedWord();
    }
    // Members are destroyed in reverse order, so layout goes before the lang and suite it was
    // built from.
    test::TempDir dir;
    Suite suite;
    std::unique_ptr<test::Language> lang;
    std::unique_ptr<LayoutOutput> layout;
};

TEST(SamplePost, PostsAPunchedPartInBothPasses) {
    SamplePost post;
    RegisterBanks& r = post.lang->banks;
    post.lang->output.Clear();
    post.Word("PROGRAM_START");
    // Tool change to station 3 (a round tool that does not turn), two hits.
    r.M[14] = 3;
    r.M[10] = 100;
    r.M[11] = 50;
    post.Word("CANNED_PUNCH");
    // Only X changes, so the expected block is X150.000 alone, without T or Y.
    r.M[10] = 150;
    post.Word("CANNED_PUNCH");
    // An indexed tool in station 12 at 90 degrees, a grid along X.
    r.M[14] = 12;
    r.M[12] = 90;
    r.M[10] = 200;
    r.M[11] = 100;
    r.P[30] = 20;
    r.P[31] = 10;
    r.P[33] = 3;
    r.P[34] = 2;
    EXPECT_FALSE(post.lang->interpreter.ReservedWordEnabled("CANNED_GRID_A"));
    post.Word("CANNED_GRID_X");
    // The angle is printed as a positive one: -90 comes out as C270.000. Station 12 and Y100 are
    // unchanged and are not repeated.
    r.M[12] = -90;
    r.M[10] = 400;
    post.Word("CANNED_PUNCH");
    post.Word("CANNED_OPT_STOP");
    // P[30] means something else to each word: I20.000 in the grid, F1.50 in the dwell, X500.000
    // in the reposition. Set it just before the word that reads it.
    r.P[30] = 1.5f;
    post.Word("CANNED_DWELL");
    r.P[30] = 500;
    post.Word("CANNED_REPOSITION");
    post.Word("PROGRAM_END");
    EXPECT_FALSE(post.lang->interpreter.ReservedWordEnabled("MULTIPART_START"));
    EXPECT_FALSE(post.lang->interpreter.ReservedWordEnabled("CANNED_SHEET_MANIPULATION"));
    // Kept as a copy, because the output is cleared before the report pass.
    const Lines first = post.lang->output.On(OutputChannel::Program);

    post.lang->interpreter.reportOutput = true;
    post.lang->output.Clear();
    post.Word("PROGRAM_REPORT");
    post.lang->interpreter.reportOutput = false;
    const Lines report = post.lang->output.On(OutputChannel::Report);

    // Numbering is expected to start at N10, so the counter is set again before the stored lines
    // are formatted.
    r.P[1] = 10;
    const Lines program = post.lang->Format(first);
    EXPECT_EQ(program, (Lines{
                           "%",
                           "N10 (PROGRAM BRACKET JOB JOB1)",
                           "N20 (CUSTOMER ACME LTD)",
                           "N30 (MATERIAL MILD STEEL 2 THICKNESS 2)",
                           "N40 (T3 ROUND 10)",
                           "N50 (T12 RECTANGLE 20 X 5)",
                           "N60 G90 G71",
                           "N70 G92 X1250 Y2500",
                           "N80 G93 A300 B900",
                           "N90 T03X100.000 Y50.000",
                           "N100 X150.000",
                           "N110 T12 C90.000",
                           "N120 G36 X200.000 Y100.000 I20.000 J10.000 P3 Q2",
                           "N130 X400.000 C270.000",
                           "N140 M01",
                           "N150 G04 F1.50",
                           "N160 G27 X500.000",
                           "N170 G70 X0.000 Y0.000",
                           "N180 M30",
                           "%",
                       }));
    EXPECT_EQ(report, (Lines{"PROGRAM      BRACKET", "JOB          JOB1", "MACHINE      Punch One 30 Station Turret",
                             "MATERIAL     MILD STEEL 2  (Full Library)", "SHEET        1250 x 2500 x 2",
                             "TURRET       Standard Turret", "POSTED       13-12-2026 14:05",
                             "TOOLS", "             T3   ROUND 10", "             T12  RECT 20X5",
                             ""}));  // the report keeps the empty line that ends the tools
}

TEST(SamplePost, EveryEnabledWordOfTheDefinitionExpands) {
    SamplePost post;
    const auto pst = ReadTextLines(std::string(TARNIVEX_SOURCE_DIR) + "/data/sample/data/Data/PUNCH1.pst");
    ASSERT_TRUE(pst);
    int enabled = 0;
    // Writing i + 1 < size() avoids the unsigned wrap that size() - 1 would give on an empty file.
    for (std::size_t i = 0; i + 1 < pst->size(); ++i) {
        const std::string& line = (*pst)[i];
        const auto eq = line.find("=TRUE");
        // A word's heading is the first line or follows a "******" line; "=TRUE" elsewhere is body
        // text. The i > 0 test keeps the look-back inside the file.
        if (eq == std::string::npos || (i > 0 && (*pst)[i - 1] != "******")) continue;
        const std::string word = line.substr(0, eq);
        SCOPED_TRACE(word);
        post.lang->interpreter.reportOutput = word == "PROGRAM_REPORT";
        if (post.lang->interpreter.ReservedWordEnabled(word)) {
            EXPECT_NO_THROW(post.lang->interpreter.OutputReservedWord());
            ++enabled;
        }
    }
    // Without this count the test would pass even if no heading were found or enabled.
    EXPECT_GT(enabled, 10);
}

}  // namespace
}  // namespace tarnivex
