// The run's output files take a line straight into their buffer while it fits there; longer
// lines and lines meeting the buffer's end go through the file buffer's own writing.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/file_size_limit.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "program/post/run/post_run.h"
#include "program/post/state/post_abort.h"

namespace tarnivex::test {
namespace {

PostFileNames Names(const TempDir& dir) {
    PostFileNames names;
    names.ProgramFile = dir / "Progmain.prg";
    names.ReportFile = dir / "Progmain.rpt";
    names.SubroutineFile = dir / "progsubs.sub";
    names.StageFile = dir / "Stage.prg";
    return names;
}

// Every byte arrives, in order, each line ended by CR LF: lines around the length from which
// the file buffer writes past its buffer, longer than the buffer, and enough short lines to
// meet the buffer's end many times, the files' lines interleaved.
TEST(PostFileOutput, EveryLineArrivesWholeWhateverItsLength) {
    TempDir dir;
    const PostFileNames names = Names(dir);
    std::string program, report, subroutines, stage;
    {
        PostFileOutput out(names);
        out.OpenMain();
        out.OpenSubroutines();
        out.OpenStage();
        int n = 0;
        auto write = [&](OutputChannel channel, std::string& expected, std::size_t length) {
            const std::string line(length, static_cast<char>('a' + n++ % 26));
            out.WriteLine(channel, line);
            expected += line + "\r\n";
        };
        for (const std::size_t length : {0, 1, 1021, 1022, 1023, 1024, 1025, 3000, 65534, 65535, 65536, 70000, 5}) {
            write(OutputChannel::Program, program, length);
            write(OutputChannel::Report, report, length / 2);
        }
        for (int i = 0; i < 20000; ++i) {
            write(OutputChannel::Program, program, 20 + static_cast<std::size_t>(i % 23));
            if (i % 7 == 0) write(OutputChannel::Subroutines, subroutines, static_cast<std::size_t>(i % 1100));
            if (i % 5 == 0) write(OutputChannel::Secondary, stage, 31);
        }
        ASSERT_TRUE(out.CloseAll());
    }
    EXPECT_TRUE(dir.Read("Progmain.prg") == program);
    EXPECT_TRUE(dir.Read("Progmain.rpt") == report);
    EXPECT_TRUE(dir.Read("progsubs.sub") == subroutines);
    EXPECT_TRUE(dir.Read("Stage.prg") == stage);
    EXPECT_EQ(dir.Read("Progmain.prg").size(), program.size());
}

// The files of a run before are written over where they stand: what was written ends each
// file, whether the old one was longer or shorter; one that could not be written whole is left
// with nothing of either run in it.
TEST(PostFileOutput, AnOldFileIsWrittenOverAndEndsWhereTheNewTextEnds) {
    for (const std::size_t oldSize : {0, 5, 200000}) {
        SCOPED_TRACE(oldSize);
        TempDir dir;
        const PostFileNames names = Names(dir);
        for (const std::string* path : {&names.ProgramFile, &names.ReportFile, &names.SubroutineFile, &names.StageFile})
            dir.Write(BaseName(*path), std::string(oldSize, 'o'));
        PostFileOutput out(names);
        out.OpenMain();
        out.OpenSubroutines();
        out.OpenStage();
        std::string program;
        for (int i = 0; i < 3000; ++i) {
            const std::string line = "N" + std::to_string(i) + " X10.000";
            out.WriteLine(OutputChannel::Program, line);
            program += line + "\r\n";
        }
        out.WriteLine(OutputChannel::Report, "REPORT");
        out.WriteLine(OutputChannel::Secondary, "O1000");
        out.CloseStage();
        out.WriteLine(OutputChannel::Secondary, "N10 G09");
        ASSERT_TRUE(out.CloseAll());
        EXPECT_TRUE(dir.Read("Progmain.prg") == program);
        EXPECT_EQ(dir.Read("Progmain.rpt"), "REPORT\r\n");
        EXPECT_EQ(dir.Read("progsubs.sub"), "");
        EXPECT_EQ(dir.Read("Stage.prg"), "O1000\r\nN10 G09\r\n");
    }
    TempDir dir;
    const PostFileNames names = Names(dir);
    dir.Write("Progmain.prg", std::string(50000, 'o'));
    PostFileOutput out(names);
    out.OpenMain();
    Status closed;
    {
        const FileSizeLimit limit(100000);
        for (std::size_t written = 0; written < 300000; written += 5000) out.WriteLine(OutputChannel::Program, std::string(5000, 'x'));
        closed = out.CloseAll();
    }
    EXPECT_EQ(closed.Text(), names.ProgramFile + ": cannot be written (File too large)");
    EXPECT_EQ(dir.Read("Progmain.prg"), "");
}

// The stage file is closed after its subroutines and opened again to add lines to it.
TEST(PostFileOutput, TheStageFileTakesLinesAfterItWasClosed) {
    TempDir dir;
    const PostFileNames names = Names(dir);  // the output keeps a reference to them
    PostFileOutput out(names);
    out.OpenMain();
    out.OpenStage();
    out.WriteLine(OutputChannel::Secondary, "O1000");
    out.CloseStage();
    out.WriteLine(OutputChannel::Secondary, "N10 G09");
    ASSERT_TRUE(out.CloseAll());
    EXPECT_EQ(dir.Read("Stage.prg"), "O1000\r\nN10 G09\r\n");
}

// A file that cannot be written whole (a full disc) is never taken as written: its closing
// names that file, with the system's reason.
TEST(PostFileOutput, AFileCutShortFailsItsClosingWithItsCause) {
    for (const OutputChannel channel : {OutputChannel::Program, OutputChannel::Report, OutputChannel::Secondary}) {
        for (const std::size_t length : {40, 5000}) {  // copied into the buffer, or written past it
            SCOPED_TRACE(length);
            TempDir dir;
            const PostFileNames names = Names(dir);
            PostFileOutput out(names);
            out.OpenMain();
            out.OpenStage();
            Status closed;
            {
                const FileSizeLimit limit(100000);
                const std::string line(length, 'x');
                for (std::size_t written = 0; written < 300000; written += length) out.WriteLine(channel, line);
                closed = out.CloseAll();
            }
            const std::string& path = channel == OutputChannel::Program  ? names.ProgramFile
                                      : channel == OutputChannel::Report ? names.ReportFile
                                                                         : names.StageFile;
            EXPECT_EQ(closed.Text(), path + ": cannot be written (File too large)");
            EXPECT_LE(dir.Read(BaseName(path)).size(), 100000u);
        }
    }
}

// A file that cannot be made (a folder in its place) stops the run naming it, with the
// system's reason.
TEST(PostFileOutput, AFileThatCannotBeMadeStopsTheRunWithItsCause) {
    TempDir dir;
    const PostFileNames names = Names(dir);
    ASSERT_TRUE(MakeDirectory(names.SubroutineFile));
    PostFileOutput out(names);
    out.OpenMain();
    try {
        out.OpenSubroutines();
        ADD_FAILURE() << "no stop";
    } catch (const PostAborted& stop) {
        EXPECT_EQ(stop.what(),
                  "Unable to write file : " + names.SubroutineFile + "\ncannot be written (Is a directory)");
    }
    EXPECT_TRUE(out.CloseAll());
}

// Writing to a file that is not open stops the run.
TEST(PostFileOutput, ALineForAFileNotOpenStopsTheRun) {
    TempDir dir;
    const PostFileNames names = Names(dir);  // the output keeps a reference to them
    PostFileOutput out(names);
    out.OpenProgram();
    try {
        out.WriteLine(OutputChannel::Report, "REPORT");
        ADD_FAILURE() << "no stop";
    } catch (const PostAborted& stop) {
        EXPECT_STREQ(stop.what(), "Unable to write the NC program files");
    }
}

// Nor does a file written to and closed take more lines: its buffer keeps no room.
TEST(PostFileOutput, ALineForAFileClosedAfterItsLinesStopsTheRun) {
    TempDir dir;
    const PostFileNames names = Names(dir);  // the output keeps a reference to them
    PostFileOutput out(names);
    out.OpenMain();
    out.WriteLine(OutputChannel::Program, "N10 G90");
    out.WriteLine(OutputChannel::Report, "REPORT");
    ASSERT_TRUE(out.CloseAll());
    for (const OutputChannel channel : {OutputChannel::Program, OutputChannel::Report}) {
        try {
            out.WriteLine(channel, "N20");
            ADD_FAILURE() << "no stop";
        } catch (const PostAborted& stop) {
            EXPECT_STREQ(stop.what(), "Unable to write the NC program files");
        }
    }
    EXPECT_EQ(dir.Read("Progmain.prg"), "N10 G90\r\n");
    EXPECT_EQ(dir.Read("Progmain.rpt"), "REPORT\r\n");
}

}  // namespace
}  // namespace tarnivex::test
