/*
 * Checks the rewrites of a finished control program, first as rules on lists of lines and then on
 * the files of a work folder. MoveG09Lines and SplitSubroutines are tried directly on short
 * programs; ControlRewrites then has to bring the same results into Progmain.prg, with register
 * P(9) choosing the rewrite. One of the rewrites also takes in the stage file ProgPlatino.prg and
 * deletes it. Further tests cover programs that cannot be read or written, and the last one checks
 * the blocks that StageSubroutines writes.
 */
#include "program/post/emitters/control_output.h"

#include <gtest/gtest.h>

#include <optional>

#include "fixtures/file_size_limit.h"
#include "fixtures/temp_dir.h"
#include "language_fixture.h"
#include "platform/files.h"
#include "program/post/state/post_abort.h"

namespace tarnivex {
namespace {

using Lines = std::vector<std::string>;

// G09 lines in a row all pass the same line and keep their own order: B and C both go before A in
// the second case. In the third case E passes D, the line just in front of it, and not A. A G09
// line at the top has nothing to pass and stays.
TEST(ControlOutput, G09LinesMoveBeforeTheLineInFrontOfThem) {
    const struct {
        Lines in, out;
    } cases[] = {
        {{"A", "B G09", "C"}, {"B G09", "A", "C"}},
        {{"A", "B G09", "C G09"}, {"B G09", "C G09", "A"}},
        {{"A", "B G09", "C G09", "D", "E G09"}, {"B G09", "C G09", "A", "E G09", "D"}},
        {{"G09 first", "A"}, {"G09 first", "A"}},
        {{"only"}, {"only"}},
        {{}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(MoveG09Lines(c.in), c.out);
}

// Calls before the first "G03" line; the bodies after the tail, labelled from N50000 on.
const Lines kCalling = {"%",          "T1 ROUND 10",    "N10 G90",    "N20 G83 V50000", "N30 G83 V60000",
                        " N35 blank", "N40 G03 X0 Y0", "N50 M30",    "N50000 X10 Y10", "N50010 X20",
                        "N60000 X30", "N60010 X40",    "N60020 X50"};

TEST(ControlOutput, SubroutineBodiesMoveBehindTheMainProgramWithBlockRanges) {
    const SubroutineSplit split = SplitSubroutines(kCalling);
    ASSERT_TRUE(split.Split);
    // The bodies are numbered on from the G03 line, here N41 after N40. The V label of a call
    // gives way to the first and last new number of its body: N50000 and N50010 give V41 W42, the
    // three blocks from N60000 give V43 W45. The "%" line, the T1 line and the line with a leading
    // blank end up in none of the lists.
    EXPECT_EQ(split.Program, (Lines{"N10 G90", "N20 G83 V41 W42", "N30 G83 V43 W45", "N40 G03 X0 Y0"}));
    EXPECT_EQ(split.Subroutines, (Lines{"N41 X10 Y10", "N42 X20", "N43 X30", "N44 X40", "N45 X50"}));
    EXPECT_EQ(split.End, (Lines{"N50 M30"}));
    EXPECT_EQ(split.MissingLabel, "");

    // A call line without "V" keeps nothing of its text; fields end at commas too.
    const SubroutineSplit fields = SplitSubroutines({"N20 G83", "N30 G03 X0", "N40 M30", "N50000 X1,N50001 Y2"});
    ASSERT_TRUE(fields.Split);
    EXPECT_EQ(fields.Program, (Lines{"31 W32", "N30 G03 X0"}));
    EXPECT_EQ(fields.Subroutines, (Lines{"N31 X1", "N32 Y2"}));
}

TEST(ControlOutput, WithoutCallsOrAnAnchorTheProgramStays) {
    const struct {
        const char* why;
        Lines program;
        std::string missing;
    } cases[] = {
        {"no call before the first G03 line", {"N10 G90", "N20 G03 X0", "N30 G83 V50000", "N50000 X1"}, ""},
        {"no G03 line", {"N10 G83 V50000", "N50000 X1"}, ""},
        {"a G03 line without a blank", {"N10 G83 V50000", "N20G03", "N50000 X1"}, ""},
        {"no N50000 after the G03 line", {"N10 G83 V50000", "N20 G03 X0", "N30 M30"}, ""},
        {"a call whose label never comes", {"N10 G83 V50000", "N20 G83 V60000", "N30 G03 X0", "N50000 X1"}, "N60000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const SubroutineSplit split = SplitSubroutines(c.program);
        EXPECT_FALSE(split.Split);
        // A refused split hands back no half-filled lists, so Split has to be looked at before
        // they are used. MissingLabel tells a call without a body from a program with nothing to
        // split. In the last case V50000 has its body, but the missing N60000 refuses the whole
        // split.
        EXPECT_TRUE(split.Program.empty() && split.Subroutines.empty() && split.End.empty());
        EXPECT_EQ(split.MissingLabel, c.missing);
    }
}

// A program folder with its own run and work files. Rewrite sets P(9), which selects the job: 1
// splits off the subroutines, 9 adds the end mark, 10 joins the stage file and moves the G09
// lines, 0 changes nothing. A stop comes back as its message, so tests can compare texts. Members
// are destroyed in reverse order, so dir outlives work.
struct Folder {
    Folder() { work = std::make_unique<WorkFiles>(dir.Path()); }
    std::string Rewrite(float p9) {
        run.Banks.P[9] = p9;
        try {
            ControlRewrites(run, *work);
        } catch (const PostAborted& stop) {
            return stop.what();
        }
        return "<no stop>";
    }
    test::TempDir dir;
    PostRun run;
    std::unique_ptr<WorkFiles> work;
};

// The stage-subroutine control rewrites the files a line at a time: the same lines as the rule
// on the whole text, for texts with and without a last line end, CR LF or LF alone, an empty line,
// a line longer than a read, many lines across the reads, and with no stage file; a missing
// program stops the run.
TEST(ControlOutput, TheG09RewriteOfTheFilesIsTheRuleOnTheirLines) {
    const std::string longLine = "N10 " + std::string(70000, 'X');
    std::string manyLines;  // lines across the ends of the reads
    // Every third line from N1 on has a G09 and passes the one before it: N0 to N4 must come out
    // as N1, N0, N2, N4, N3. Odd numbers end in CR LF, even ones in LF.
    for (int i = 0; i < 30000; ++i) manyLines += "N" + std::to_string(i) + (i % 3 == 1 ? " G09" : " A") + (i % 2 ? "\r\n" : "\n");
    const struct {
        std::string program;
        std::optional<std::string> stage;
    } cases[] = {
        {"N10 A\r\nN20 G09 B\r\nN30 C\r\n", "N1000 D\r\nN1010 G09 E\r\n"},
        {"N10 A\nN20 G09 B\n\nN30 C", "N1010 G09 E"},
        {"G09 first\r\nA\r", std::nullopt},
        {longLine + "\r\nN20 G09\r\n" + longLine, "\r\n"},
        {"", "N1010 G09 E\r\nN1020 F\r\n"},
        {"", std::nullopt},
        {manyLines, manyLines + "\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program.substr(0, 40));
        Folder f;
        ASSERT_TRUE(ReplaceFile(f.dir / "Progmain.prg", c.program));
        Lines expected = SplitTextLines(c.program);
        if (c.stage) {
            ASSERT_TRUE(ReplaceFile(f.dir / "ProgPlatino.prg", *c.stage));
            // The stage lines are added before the rule is applied, so a G09 line at the head of
            // the stage file passes the last program line: in the second case N1010 lands in front
            // of N30 C. Moving the lines in each file separately would miss that.
            for (const std::string& line : SplitTextLines(*c.stage)) expected.push_back(line);
        }
        EXPECT_EQ(f.Rewrite(10), "<no stop>");
        EXPECT_EQ(f.dir.Read("Progmain.prg"), JoinTextLines(MoveG09Lines(expected)));
        EXPECT_FALSE(FileExists(f.dir / "ProgPlatino.prg"));
    }
    Folder none;
    EXPECT_EQ(none.Rewrite(10), "File Not Found : " + none.work->Main("prg"));
}

// A program that is there but cannot be read (a folder in its place) stops every rewrite with
// the system's reason; a missing one is named as missing.
TEST(ControlOutput, AProgramThatCannotBeReadStopsEveryRewriteWithItsCause) {
    for (const float p9 : {1.0f, 9.0f, 10.0f}) {
        SCOPED_TRACE(p9);
        Folder f;
        ASSERT_TRUE(MakeDirectory(f.work->Main("prg")));
        EXPECT_EQ(f.Rewrite(p9), "Cannot Read File : " + f.work->Main("prg") + "\ncannot be read (Is a directory)");
        Folder none;
        EXPECT_EQ(none.Rewrite(p9), "File Not Found : " + none.work->Main("prg"));
    }
}

TEST(ControlOutput, TheRewritesOfTheFinishedProgram) {
    Folder eof;
    eof.dir.WriteLines("Progmain.prg", {"N10 G90", "N20 M30"});
    EXPECT_EQ(eof.Rewrite(9), "<no stop>");
    // The end mark is the single byte 0x1A after the last line end, with no line end behind it.
    EXPECT_EQ(eof.dir.Read("Progmain.prg"), "N10 G90\r\nN20 M30\r\n\x1A");

    Folder stages;
    stages.dir.WriteLines("Progmain.prg", {"N10 A", "N20 G09 B", "N30 C"});
    stages.dir.WriteLines("ProgPlatino.prg", {"N1000 D", "N1010 G09 E"});
    EXPECT_EQ(stages.Rewrite(10), "<no stop>");
    EXPECT_EQ(SplitTextLines(stages.dir.Read("Progmain.prg")),
              (Lines{"N20 G09 B", "N10 A", "N30 C", "N1010 G09 E", "N1000 D"}));
    EXPECT_FALSE(FileExists(stages.dir / "ProgPlatino.prg"));

    Folder split;
    split.dir.Write("Progmain.prg", JoinTextLines(kCalling));
    EXPECT_EQ(split.Rewrite(1), "<no stop>");
    // The finished file is main part, bodies, end, so N41 to N45 fall between N40 and N50.
    EXPECT_EQ(SplitTextLines(split.dir.Read("Progmain.prg")),
              (Lines{"N10 G90", "N20 G83 V41 W42", "N30 G83 V43 W45", "N40 G03 X0 Y0", "N41 X10 Y10", "N42 X20", "N43 X30",
                     "N44 X40", "N45 X50", "N50 M30"}));
    // The work files stay.
    EXPECT_EQ(split.dir.Read("Progmain.tmp"), JoinTextLines(kCalling));
    EXPECT_EQ(split.dir.Read("Progend.prg"), "N50 M30\r\n");
    EXPECT_EQ(SplitTextLines(split.dir.Read("Nisshinbo.prg")),
              (Lines{"N10 G90", "N20 G83 V41 W42", "N30 G83 V43 W45", "N40 G03 X0 Y0"}));
    EXPECT_EQ(SplitTextLines(split.dir.Read("Nisshinbo.sub")),
              (Lines{"N41 X10 Y10", "N42 X20", "N43 X30", "N44 X40", "N45 X50"}));
    EXPECT_TRUE(split.run.Warnings.empty());

    Folder plain;
    plain.dir.WriteLines("Progmain.prg", {"%", "N10 G90", "N20 G03 X0", "N30 M30", "%"});
    const std::string before = plain.dir.Read("Progmain.prg");
    EXPECT_EQ(plain.Rewrite(1), "<no stop>");
    EXPECT_EQ(plain.dir.Read("Progmain.prg"), before);
    // An empty Progend.prg is left even where there is nothing to split, so that file is no sign
    // of a split. Progmain.prg keeps its "%" lines, which a split would have dropped.
    EXPECT_TRUE(FileExists(plain.dir / "Progend.prg"));
    EXPECT_EQ(plain.dir.Read("Progend.prg"), "");
    EXPECT_FALSE(FileExists(plain.dir / "Nisshinbo.prg"));

    Folder missing;
    missing.dir.WriteLines("Progmain.prg", {"N10 G83 V50000", "N20 G83 V60000", "N30 G03 X0", "N40 M30", "N50000 X1"});
    const std::string formatted = missing.dir.Read("Progmain.prg");
    // A label that is not found does not stop the run: the program stays as it was and the reason
    // goes into Warnings. The call to N50000 is not rewritten either, although its body is there.
    EXPECT_EQ(missing.Rewrite(1), "<no stop>");
    EXPECT_EQ(missing.dir.Read("Progmain.prg"), formatted);
    EXPECT_EQ(missing.run.Warnings,
              (Lines{"The subroutine calls were left as posted: label N60000 is not in the program"}));

    Folder other;
    other.dir.WriteLines("Progmain.prg", {"N10 G09", "N20 G83 V50000"});
    const std::string untouched = other.dir.Read("Progmain.prg");
    EXPECT_EQ(other.Rewrite(0), "<no stop>");
    EXPECT_EQ(other.dir.Read("Progmain.prg"), untouched);
    EXPECT_FALSE(FileExists(other.dir / "Progend.prg"));
}

TEST(ControlOutput, ARewriteThatFailsLeavesTheFormattedProgramWhole) {
    for (const float p9 : {1.0f, 9.0f, 10.0f}) {
        SCOPED_TRACE(p9);
        Folder f;
        Lines program(kCalling);
        // Fifty lines of 13 characters make 650, so a rewrite has far more to write than the limit
        // of 64 below lets through.
        for (int i = 0; i < 50; ++i) program.push_back("N" + std::to_string(70000 + i) + " X1 G09");
        const std::string path = f.dir.Write("Progmain.prg", JoinTextLines(program));
        f.dir.WriteLines("ProgPlatino.prg", {"N1000 D"});
        const std::string before = f.dir.Read("Progmain.prg");
        std::string stop;
        {
            test::FileSizeLimit limit(64);
            stop = f.Rewrite(p9);
        }
        EXPECT_EQ(stop.rfind("Unable to write file : ", 0), 0u) << stop;
        EXPECT_NE(stop.find("(File too large)"), std::string::npos) << stop;
        // The program must be the same as before, so a rewrite cannot write over it in place: the
        // new text has to be complete before it replaces the old. After a failed join the stage
        // file must remain too, because its lines are not in the program yet.
        EXPECT_EQ(f.dir.Read("Progmain.prg"), before);
        if (p9 == 10.0f) {
            EXPECT_TRUE(FileExists(f.dir / "ProgPlatino.prg"));
        }
        // No temporary is left beside it.
        for (const DirEntry& e : ListDirectory(f.dir.Path())) {
            // Progend.prg and Progmain.tmp are allowed here but not required: they are work files
            // that the split leaves behind when it succeeds, too.
            EXPECT_TRUE(e.name == "Progmain.prg" || e.name == "ProgPlatino.prg" || e.name == "Progend.prg" ||
                        e.name == "Progmain.tmp")
                << e.name;
        }
        (void)path;
    }
}

TEST(ControlOutput, TheStageSubroutinesInTheirOrder) {
    const Lines definition = {
        "CANNED_PIERCESUB_INIT=TRUE", "PIERCE INIT", "******", "CANNED_PIERCESUB_SET=TRUE", "PIERCE SET", "******",
        "CANNED_PIERCESUB_END=TRUE", "PIERCE END", "******", "CANNED_LEADSUB_INIT=TRUE", "LEAD INIT", "******",
        "CANNED_LEADSUB_SET=TRUE", "LEAD SET", "******", "CANNED_PATHSUB_INIT=TRUE", "PATH INIT", "******",
        "CANNED_PATHSUB_SET=TRUE", "PATH SET", "******", "CANNED_SPECIAL_INIT=TRUE", "SPECIAL INIT", "******",
        "CANNED_SPECIAL_SET=TRUE", "SPECIAL SET", "******", "CANNED_CUTSUB_INIT=TRUE", "CUT INIT [P8]", "******",
        "CANNED_CUTSUB_SET=TRUE", "CUT SET [P40]", "******", "CANNED_SAFETY=TRUE", "SAFETY", "******", "END"};
    // In the first case profile 12 comes before 3, which is the order of the names as text, not of
    // the numbers. The pierce marker 2 brings a second PIERCE SET and a PIERCE END, while -1
    // brings neither. The lead marker 1 gives LEAD INIT without LEAD SET.
    const struct {
        const char* what;
        std::vector<std::pair<std::string, Lines>> files;
        Lines blocks;
    } cases[] = {
        {"profiles in listing order, every stage",
         {{"prflstg.3", {"P40,3"}},
          {"PrflStg.12", {"P40,12"}},
          {"MtrlStg.0", {"M159,2", "******"}},
          {"MtrlStg.1", {"M197,1"}},
          {"MtrlStg.3", {"M199,3"}}},
         {"CUT INIT 12", "CUT SET 12", "CUT INIT 3", "CUT SET 3", "PIERCE INIT", "PIERCE SET", "PIERCE SET", "PIERCE END",
          "LEAD INIT", "SPECIAL INIT", "SPECIAL SET", "SAFETY"}},
        {"a pierce marker below 0", {{"MtrlStg.0", {"M159,-1"}}}, {"PIERCE INIT", "PIERCE SET", "SAFETY"}},
        // The block's first call reloads too, on a run that has loaded nothing yet.
        {"a lead stage alone", {{"MtrlStg.1", {"P41,1"}}}, {"LEAD INIT"}},
        {"no stage files", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        for (const auto& [name, lines] : c.files) dir.Write(name, JoinTextLines(lines));
        test::Language lang(definition, {"P8 [P8][CONV=*][FORMAT=D0]", "P40 [P40][CONV=*][FORMAT=D0]"});
        Suite suite;
        suite.ProgramDirectory = dir.Path();
        lang.banks.P[9] = 10;
        PostContext context{suite, lang.run, lang.interpreter, 0, {}};
        StageSubroutines(context);
        EXPECT_EQ(lang.output.On(OutputChannel::Secondary), c.blocks);
        EXPECT_TRUE(lang.output.On(OutputChannel::Program).empty());
        // P(9) must hold 10 again after the call, because ControlRewrites goes by it to choose the
        // rewrite that joins the stage file.
        EXPECT_EQ(lang.banks.P[9], 10.0f);
    }
}

}  // namespace
}  // namespace tarnivex
