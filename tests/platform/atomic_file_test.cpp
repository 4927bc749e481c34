#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>

#include "fixtures/file_size_limit.h"
#include "fixtures/forked_child.h"
#include "fixtures/temp_dir.h"
#include "atomic_file_test_support.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/step_journal.h"

namespace tarnivex {
namespace {

using test::EntriesIn;
using test::KillThere;
using test::Names;
using test::PauseThere;
using test::stopAt;
using test::stopPoint;
using test::TempDir;

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}


TEST(AtomicFile, TargetKeepsOldContentUntilCommitThenNewWithItsMode) {
    // A work file skips only the sync: it is replaced just as whole.
    for (const Durability durability : {Durability::Synced, Durability::WorkFile}) {
        SCOPED_TRACE(durability == Durability::Synced ? "synced" : "work file");
        TempDir dir;
        const std::string path = dir.Write("Tools.lkp", "old content");
        ::chmod(path.c_str(), 0640);
        AtomicFile file;
        ASSERT_TRUE(file.Open(dir / "TOOLS.LKP", durability)) << file.Error();
        EXPECT_EQ(file.Target(), path);
        ASSERT_TRUE(file.Write("new "));
        ASSERT_TRUE(file.Write(std::string("c\0ntent", 7)));
        EXPECT_EQ(dir.Read("Tools.lkp"), "old content");
        // Where the disk makes files without a name, nothing shows until the rename; elsewhere the
        // temporary lies beside the target under the name it gets there.
        for (const std::string& name : Names(dir.Path()))
            EXPECT_TRUE(name == "Tools.lkp" || dir / name == file.TemporaryPath()) << name;
        EXPECT_EQ(ParentPath(file.TemporaryPath()), ParentPath(path));
        EXPECT_TRUE(IsRewriteTemporary(BaseName(file.TemporaryPath()))) << file.TemporaryPath();

        ASSERT_TRUE(file.Commit()) << file.Error();
        EXPECT_EQ(dir.Read("Tools.lkp"), std::string("new c\0ntent", 11));
        EXPECT_EQ(ModeOf(path), 0640u);
        EXPECT_EQ(EntriesIn(dir.Path()), 1u) << "no temporary file survives";
    }
}

TEST(AtomicFile, NewFileGetsTheModeTheUmaskAllows) {
    TempDir dir;
    const mode_t old = ::umask(027);
    AtomicFile file;
    const bool ok = file.Open(dir / "new.cfg") && file.Write("x") && file.Commit();
    ::umask(old);
    ASSERT_TRUE(ok) << file.Error();
    EXPECT_EQ(ModeOf(dir / "new.cfg"), 0640u);
}

TEST(AtomicFile, FailedWriteLeavesOriginalByteForByteAndNoTemporary) {
    // Small writes stay in the stream's buffer and fail at Commit; large ones fail at once.
    for (const Durability durability : {Durability::Synced, Durability::WorkFile})
    for (const std::size_t size : {std::size_t{10}, std::size_t{300000}}) {
        SCOPED_TRACE(size);
        SCOPED_TRACE(durability == Durability::Synced ? "synced" : "work file");
        TempDir dir;
        const std::string original("prec\0ious\r\n", 11);
        dir.Write("sub/Part.drw", original);
        std::string error;
        bool committed = true;
        {
            const test::FileSizeLimit limit(4);
            AtomicFile file;
            ASSERT_TRUE(file.Open(dir / "sub/Part.drw", durability)) << file.Error();
            file.Write(std::string(size, 'x'));
            committed = file.Commit();
            error = file.Error();
        }
        EXPECT_FALSE(committed);
        EXPECT_NE(error.find("Part.drw"), std::string::npos) << error;
        EXPECT_NE(error.find("File too large"), std::string::npos) << error;
        EXPECT_EQ(dir.Read("sub/Part.drw"), original);
        EXPECT_EQ(EntriesIn(dir / "sub"), 1u) << "no temporary file survives";
    }
}

TEST(AtomicFile, WithoutCommitTheTemporaryGoesAndTheTargetStays) {
    TempDir dir;
    dir.Write("keep.txt", "old");
    {
        AtomicFile file;
        ASSERT_TRUE(file.Open(dir / "keep.txt"));
        ASSERT_TRUE(file.Write("new"));
        ASSERT_TRUE(file.Open(dir / "other.txt")) << "opening again drops the first temporary";
        ASSERT_TRUE(file.Write("other"));
    }
    EXPECT_EQ(dir.Read("keep.txt"), "old");
    EXPECT_FALSE(PathExists(dir / "other.txt"));
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);

    AtomicFile file;
    ASSERT_TRUE(file.Open(dir / "keep.txt"));
    file.Discard();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(dir.Read("keep.txt"), "old");
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(AtomicFile, SymbolicLinkStaysALinkToTheNewContent) {
    TempDir dir;
    const std::string real = dir.Write("real/Machine.cfg", "old");
    ::chmod(real.c_str(), 0604);
    ASSERT_TRUE(MakeDirectory(dir / "links"));
    // A relative link to a relative link: each is taken from the folder it lies in.
    ASSERT_EQ(::symlink("../real/Machine.cfg", (dir / "links/first.cfg").c_str()), 0);
    ASSERT_EQ(::symlink("first.cfg", (dir / "links/Second.cfg").c_str()), 0);

    AtomicFile file;
    ASSERT_TRUE(file.Open(dir / "links/second.cfg")) << file.Error();
    ASSERT_TRUE(file.Write("new"));
    ASSERT_TRUE(file.Commit()) << file.Error();

    for (const char* link : {"links/first.cfg", "links/Second.cfg"}) {
        struct stat st {};
        ASSERT_EQ(::lstat((dir / link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
        EXPECT_EQ(dir.Read(link), "new") << link;
    }
    EXPECT_EQ(dir.Read("real/Machine.cfg"), "new");
    EXPECT_EQ(ModeOf(real), 0604u);
    EXPECT_EQ(EntriesIn(dir / "real"), 1u);
    EXPECT_EQ(EntriesIn(dir / "links"), 2u);
}

TEST(AtomicFile, CommitFailureIsReported) {
    TempDir dir;
    AtomicFile file;
    ASSERT_TRUE(file.Open(dir / "Program.seq"));
    ASSERT_TRUE(file.Write("new"));
    // Meanwhile a folder with something in it took the name: the rename cannot replace it.
    dir.Write("Program.seq/inside", "x");
    EXPECT_FALSE(file.Commit());
    EXPECT_NE(file.Error().find("Program.seq: cannot be replaced"), std::string::npos) << file.Error();
    EXPECT_EQ(dir.Read("Program.seq/inside"), "x");
    EXPECT_EQ(EntriesIn(dir.Path()), 1u) << "no temporary file survives";

    AtomicFile nowhere;
    EXPECT_FALSE(nowhere.Open(dir / "missing/Program.seq"));
    EXPECT_NE(nowhere.Error().find("missing/Program.seq"), std::string::npos) << nowhere.Error();
    EXPECT_FALSE(nowhere.Write("x"));
    EXPECT_FALSE(nowhere.Commit());
    EXPECT_FALSE(PathExists(dir / "missing"));
}

// A program and its report, committed together: the note naming what the step will make, in each
// folder it changes; both files; the note of the step taken in each folder; then each folder once
// before the renames and once after them. Work files, which the next job makes again, are not
// synced, nor are their notes.
TEST(AtomicFile, FilesCommittedTogetherAreSyncedEachWithOneSyncPerFolder) {
    const struct {
        const char* what;
        Durability durability;
        const char* reportFolder;
        long syncs;
    } cases[] = {
        {"one folder", Durability::Synced, "", 2 + 1 + 1 + 1 + 1},
        {"two folders", Durability::Synced, "other/", 2 + 2 + 2 + 2 + 2},
        {"work files", Durability::WorkFile, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.Write("BIG.prg", "old program");
        dir.Write(std::string(c.reportFolder) + "BIG.rpt", "old report");
        AtomicFile program, report;
        ASSERT_TRUE(program.Open(dir / "BIG.prg", c.durability) && program.Write("new program"));
        ASSERT_TRUE(report.Open(dir / (std::string(c.reportFolder) + "BIG.rpt"), c.durability) && report.Write("new report"));
        const SyncFigures before = SyncTotals();
        const AtomicFile::Joint committed = AtomicFile::CommitTogether({&program, &report});
        ASSERT_TRUE(committed) << committed.Failure.Text();
        EXPECT_EQ(SyncTotals().Count - before.Count, c.syncs);
        EXPECT_EQ(dir.Read("BIG.prg"), "new program");
        EXPECT_EQ(dir.Read(std::string(c.reportFolder) + "BIG.rpt"), "new report");
        EXPECT_EQ(EntriesIn(dir.Path()), 2u) << "no temporary file survives";
        if (*c.reportFolder) {
            EXPECT_EQ(EntriesIn(dir / "other"), 1u) << "no temporary file survives";
        }
    }
}

// Nothing is replaced when one content cannot be made whole, nor when a rename fails: the files
// renamed before it are put back as they were (one that was not there is removed again), so
// that a program never stands beside another's report. Where one cannot be put back, the
// outcome names it and why.
TEST(AtomicFile, FilesCommittedTogetherFailNamingTheFileAndChangeNone) {
    {
        TempDir dir;
        dir.Write("BIG.prg", "old program");
        dir.Write("BIG.rpt", "old report");
        AtomicFile::Joint committed;
        {
            const test::FileSizeLimit limit(4);
            AtomicFile program, report;
            ASSERT_TRUE(program.Open(dir / "BIG.prg") && program.Write("new"));
            ASSERT_TRUE(report.Open(dir / "BIG.rpt"));
            report.Write("a report longer than the limit");
            committed = AtomicFile::CommitTogether({&program, &report});
        }
        EXPECT_FALSE(committed);
        EXPECT_NE(committed.Failure.Text().find("BIG.rpt"), std::string::npos) << committed.Failure.Text();
        EXPECT_TRUE(committed.LeftReplaced.empty());
        EXPECT_EQ(dir.Read("BIG.prg"), "old program");
        EXPECT_EQ(dir.Read("BIG.rpt"), "old report");
        EXPECT_EQ(EntriesIn(dir.Path()), 2u) << "no temporary file survives";
    }
    const struct {
        const char* what;
        bool programBefore;  // BIG.prg was there
        bool journal;
    } cases[] = {
        {"a program replaced", true, false},
        {"a program replaced, with a journal", true, true},
        {"no program before", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir, work;
        if (c.programBefore) dir.Write("BIG.prg", "old program");
        const std::string journal = c.journal ? work / "Copy.jnl" : "";
        AtomicFile program, report, last;
        ASSERT_TRUE(program.Open(dir / "BIG.prg") && program.Write("new program"));
        ASSERT_TRUE(report.Open(dir / "BIG.rpt") && report.Write("new report"));
        ASSERT_TRUE(last.Open(dir / "BIG.txt") && last.Write("new text"));
        // Meanwhile a folder with something in it took the report's name.
        dir.Write("BIG.rpt/inside", "x");
        const AtomicFile::Joint committed = AtomicFile::CommitTogether({&program, &report, &last}, journal);
        EXPECT_FALSE(committed);
        EXPECT_NE(committed.Failure.Text().find("BIG.rpt: cannot be replaced"), std::string::npos)
            << committed.Failure.Text();
        EXPECT_TRUE(committed.LeftReplaced.empty());
        if (c.programBefore) {
            EXPECT_EQ(dir.Read("BIG.prg"), "old program");
        } else {
            EXPECT_FALSE(PathExists(dir / "BIG.prg"));
        }
        EXPECT_EQ(dir.Read("BIG.rpt/inside"), "x");
        EXPECT_FALSE(PathExists(dir / "BIG.txt"));
        EXPECT_EQ(Names(dir.Path()), c.programBefore ? (std::vector<std::string>{"BIG.prg", "BIG.rpt"})
                                                     : std::vector<std::string>{"BIG.rpt"})
            << "no temporary or kept copy survives";
        EXPECT_EQ(EntriesIn(work.Path()), 0u) << "the journal goes";
    }
    {
        // The old program cannot be put back (its kept copy went meanwhile): the outcome says so.
        TempDir dir;
        dir.Write("BIG.prg", "old program");
        dir.Write("BIG.rpt/inside", "x");
        AtomicFile program, report;
        ASSERT_TRUE(program.Open(dir / "BIG.prg") && program.Write("new program"));
        ASSERT_TRUE(report.Open(dir / "BIG.rpt") && report.Write("new report"));
        SetCommitObserver([](CommitPoint point, const std::string& target) {
            if (point != CommitPoint::AfterRename || BaseName(target) != "BIG.prg") return;
            for (const std::string& name : Names(ParentPath(target)))
                if (name.rfind(std::string("BIG.prg") + kLeftoverMark + "old", 0) == 0)
                    ::unlink(JoinPath(ParentPath(target), name).c_str());
        });
        const AtomicFile::Joint committed = AtomicFile::CommitTogether({&program, &report});
        SetCommitObserver(nullptr);
        EXPECT_FALSE(committed);
        EXPECT_EQ(committed.LeftReplaced, std::vector<std::string>{dir / "BIG.prg"});
        EXPECT_EQ(committed.PutBack.File, dir / "BIG.prg");
        EXPECT_EQ(committed.PutBack.SystemError, ENOENT) << committed.PutBack.Text();
        EXPECT_EQ(dir.Read("BIG.prg"), "new program");
    }
}

TEST(AtomicFile, TwoRewritesOfOneFileNeverShareATemporary) {
    TempDir dir;
    dir.Write("Progmain.drw", "old");
    AtomicFile first, second;
    ASSERT_TRUE(first.Open(dir / "Progmain.drw"));
    ASSERT_TRUE(second.Open(dir / "Progmain.drw"));
    EXPECT_NE(first.TemporaryPath(), second.TemporaryPath());
    ASSERT_TRUE(first.Write("first"));
    ASSERT_TRUE(second.Write("second"));
    ASSERT_TRUE(first.Commit());
    EXPECT_EQ(dir.Read("Progmain.drw"), "first");
    ASSERT_TRUE(second.Commit());
    EXPECT_EQ(dir.Read("Progmain.drw"), "second");
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(AtomicFile, CopiesAnExistingFilesContent) {
    TempDir dir;
    std::string big;
    for (int i = 0; i < 140000; ++i) big += static_cast<char>(i * 7);
    dir.Write("PTemp.tmp", big);
    dir.Write("Part.drw", "old");

    AtomicFile file;
    ASSERT_TRUE(file.Open(dir / "Part.drw"));
    ASSERT_TRUE(file.Write("head:"));
    ASSERT_TRUE(file.CopyFrom(dir / "ptemp.TMP")) << file.Error();
    ASSERT_TRUE(file.Commit()) << file.Error();
    EXPECT_EQ(dir.Read("Part.drw"), "head:" + big);
    EXPECT_EQ(dir.Read("PTemp.tmp"), big);

    ASSERT_TRUE(file.Open(dir / "Part.drw"));
    EXPECT_FALSE(file.CopyFrom(dir / "none.tmp"));
    EXPECT_NE(file.Error().find("none.tmp: cannot be read"), std::string::npos) << file.Error();
    EXPECT_FALSE(file.Commit()) << "a failed copy is never committed";
    EXPECT_EQ(dir.Read("Part.drw"), "head:" + big);
    EXPECT_EQ(EntriesIn(dir.Path()), 2u);
}

TEST(AtomicFile, StreamAllowsWritingInPlace) {
    TempDir dir;
    AtomicFile file;
    ASSERT_TRUE(file.Open(dir / "records.bin"));
    ASSERT_TRUE(file.Write("AAAABBBB"));
    std::FILE* s = file.Stream();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(std::fseek(s, 2, SEEK_SET), 0);
    ASSERT_EQ(std::fwrite("xx", 1, 2, s), 2u);
    ASSERT_EQ(std::fseek(s, 0, SEEK_END), 0);
    ASSERT_TRUE(file.Write("C"));
    ASSERT_TRUE(file.Commit()) << file.Error();
    EXPECT_EQ(dir.Read("records.bin"), "AAxxBBBBC");
}

// ---- Faults at a chosen point of a rewrite ----

// A rewrite of `name` in a child that is killed, or paused, just before its rename.
int RewriteInChild(const std::string& path, CommitObserver observer) {
    SetCommitObserver(observer);
    AtomicFile file;
    const bool ok = file.Open(path) && file.Write(std::string(100000, 'n')) && file.Commit();
    return ok ? 0 : 1;
}

TEST(AtomicFile, TemporaryNamesCarryTheirProcessAndTheMark) {
    const std::string mark(1, kLeftoverMark);
    const struct {
        std::string name;
        int process;  // 0: not a temporary of a rewrite
    } cases[] = {
        {"BIG.prg" + mark + "tmp4242-aB3xYz", 4242},
        {"Full Library.A" + mark + "tmp7-000000", 7},
        {"BIG.prg" + mark + "tmpAbC123", 0},     // no process in the name
        {"BIG.prg" + mark + "tmp4242-aB3xY", 0},  // five characters after the process
        {"BIG.prg" + mark + "tmp4242-aB3x.z", 0},
        {"BIG.prg" + mark + "tmp0-aB3xYz", 0},
        {"BIG.prg" + mark + "new4242-aB3xYz", 0},  // a step's, not a rewrite's
        {mark + "tmp42-abcdef", 0},
        // Without the mark, whatever it looks like, a name is the user's.
        {"BIG.prg.tmp4242-aB3xYz", 0},
        {"Receive 3.tmp", 0},
        {"PTemp.tmp", 0},
    };
    for (const auto& c : cases) {
        int process = -1;
        EXPECT_EQ(IsRewriteTemporary(c.name, &process), c.process != 0) << c.name;
        if (c.process != 0) {
            EXPECT_EQ(process, c.process) << c.name;
        }
    }
    TempDir dir;
    AtomicFile file;
    ASSERT_TRUE(file.Open(dir / "BIG.prg"));
    int process = 0;
    EXPECT_TRUE(IsRewriteTemporary(BaseName(file.TemporaryPath()), &process)) << file.TemporaryPath();
    EXPECT_EQ(process, CurrentProcess());
}

// A rewrite killed before its rename leaves its temporary, marked: only the rewrite that made it
// removes it, so another rewrite there, by any program, leaves it, as it leaves the temporary of
// a rewrite still under way and every file of the user's that looks like one.
TEST(AtomicFile, ARewriteRemovesItsOwnTemporaryOnlyAndNeverAUsersFile) {
    TempDir dir;
    // On a disk that makes no file without a name (FAT): elsewhere a killed rewrite leaves its
    // temporary only when killed between naming it and the rename.
    SetFoldersWithoutLinks({dir.Path()});
    struct AsTheDiskIs {
        ~AsTheDiskIs() { SetFoldersWithoutLinks({}); }
    } asTheDiskIs;
    dir.Write("BIG.prg", "old program");
    const std::string dead = std::to_string([] {
        test::ForkedChild ended([] { return 0; });
        EXPECT_EQ(ended.Wait(), ProcessEnd{});
        return ended.Pid();
    }());
    const std::vector<std::string> users = {"Receive 3.tmp", "notes.tmp1-abc", "BIG.prg.tmp" + dead + "-AbC123",
                                            "BIG.prg.old2019-backup"};
    for (const std::string& other : users) dir.Write(other, "the user's");

    stopPoint = CommitPoint::BeforeRename;
    stopAt = "BIG.prg";
    test::ForkedChild killed([&] { return RewriteInChild(dir / "BIG.prg", KillThere); });
    EXPECT_EQ(killed.Wait(), (ProcessEnd{0, SIGKILL}));
    EXPECT_EQ(dir.Read("BIG.prg"), "old program");
    std::string left;
    for (const std::string& name : Names(dir.Path())) {
        int process = 0;
        if (IsRewriteTemporary(name, &process)) {
            EXPECT_EQ(process, killed.Pid());
            left = name;
        }
    }
    ASSERT_FALSE(left.empty()) << "the kill left the temporary of the rewrite";

    stopAt = "Other.cfg";
    test::ForkedChild running([&] { return RewriteInChild(dir / "Other.cfg", PauseThere); });
    ASSERT_TRUE(running.WaitPaused());
    std::string underWay;
    for (const std::string& name : Names(dir.Path()))
        if (name.rfind("Other.cfg" + std::string(1, kLeftoverMark), 0) == 0) underWay = name;
    ASSERT_FALSE(underWay.empty());

    AtomicFile file;
    ASSERT_TRUE(file.Open(dir / "Tarnivex.cfg") && file.Write("cfg") && file.Commit()) << file.Error();
    EXPECT_TRUE(PathExists(dir / left));
    EXPECT_TRUE(PathExists(dir / underWay));
    for (const std::string& other : users) EXPECT_EQ(dir.Read(other), "the user's") << other;
    EXPECT_EQ(dir.Read("BIG.prg"), "old program");

    running.Resume();
    EXPECT_EQ(running.Wait(), ProcessEnd{});
    EXPECT_EQ(dir.Read("Other.cfg"), std::string(100000, 'n'));
    EXPECT_FALSE(PathExists(dir / underWay)) << "the rewrite's own temporary went with its rename";
}

}  // namespace
}  // namespace tarnivex
