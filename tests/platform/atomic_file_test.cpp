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
#include "platform/files.h"
#include "platform/process.h"
#include "platform/step_journal.h"

namespace tarnivex {
namespace {

using test::TempDir;

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

std::size_t EntriesIn(const std::string& dir) { return ListDirectory(dir).size(); }

std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const DirEntry& e : ListDirectory(dir)) names.push_back(e.name);
    return names;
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

// Where the forked child ends or stops: at this point of the commit of the file of this name.
CommitPoint stopPoint = CommitPoint::BeforeRename;
std::string stopAt;
int stopPassed = 0;  // such seams passed before the one stopped at

void KillThere(CommitPoint point, const std::string& target) {
    if (point == stopPoint && BaseName(target) == stopAt && stopPassed-- == 0) std::raise(SIGKILL);
}

void PauseThere(CommitPoint point, const std::string& target) {
    if (point == stopPoint && BaseName(target) == stopAt) test::ForkedChild::Pause();
}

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

// The pair a crash must never split: a shape file and the default tools pointing into it.
// Its note's name is already a note's, as every caller's will be.
const std::string kGroupNote = StepNotePath("Lib.~step.jnl");

struct Group {
    TempDir dir;
    std::string stem = dir / "Lib.";
    const std::vector<GroupFile> next = {{"A", "shape, new"}, {"dft", "defaults, new"}};
    Group() {
        dir.Write("Lib.A", "shape, old");
        dir.Write("Lib.dft", "defaults, old");
    }
    std::string Pair() const { return dir.Read("Lib.A") + " | " + dir.Read("Lib.dft"); }
    // Replaces the group in a child that is killed at the given point.
    void KilledAt(CommitPoint point, const std::string& file) const {
        stopPoint = point;
        stopAt = file;
        test::ForkedChild child([&] {
            SetCommitObserver(KillThere);
            return ReplaceGroup(stem, "~step.jnl", next) ? 0 : 1;
        });
        EXPECT_EQ(child.Wait(), (ProcessEnd{0, SIGKILL}));
    }
};

const std::string kOldPair = "shape, old | defaults, old";
const std::string kNewPair = "shape, new | defaults, new";

TEST(ReplaceGroup, AKillAtAnyPointLeavesTheOldPairOrOneTheNextStartCompletes) {
    const struct {
        const char* what;
        CommitPoint point;
        std::string file;
        std::string left;      // as the kill leaves the files
        std::string finished;  // after the next start's completion
    } cases[] = {
        {"before the journal stands", CommitPoint::BeforeRename, kGroupNote, kOldPair, kOldPair},
        {"once the journal stands", CommitPoint::AfterRename, kGroupNote, kOldPair, kNewPair},
        {"between the two files", CommitPoint::AfterRename, "Lib.A", "shape, new | defaults, old", kNewPair},
        {"before the journal goes", CommitPoint::AfterRename, "Lib.dft", kNewPair, kNewPair},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Group group;
        group.KilledAt(c.point, c.file);
        EXPECT_EQ(group.Pair(), c.left);
        ASSERT_TRUE(FinishGroupReplace(group.stem, "~step.jnl"));
        EXPECT_EQ(group.Pair(), c.finished);
        EXPECT_FALSE(PathExists(group.dir / kGroupNote));
        // Done once: a second start finds nothing to do.
        ASSERT_TRUE(FinishGroupReplace(group.stem, "~step.jnl"));
        EXPECT_EQ(group.Pair(), c.finished);
    }
}

TEST(ReplaceGroup, AFileThatWasNotThereBeforeIsMadeByTheCompletion) {
    Group group;
    ASSERT_TRUE(RemoveFile(group.dir / "Lib.A"));
    group.KilledAt(CommitPoint::AfterRename, kGroupNote);
    EXPECT_FALSE(PathExists(group.dir / "Lib.A"));
    ASSERT_TRUE(FinishGroupReplace(group.stem, "~step.jnl"));
    EXPECT_EQ(group.Pair(), kNewPair);
}

// A note whose files changed since is never acted on nor removed: the library made anew after
// the crash, or the old shape file put back after the step's own rename (which is no step "not
// yet done"), or a note that does not read whole. The settlement fails naming the note, however
// often it is asked, and every file stays as it is.
TEST(ReplaceGroup, ANoteWhoseFilesChangedSinceOrThatIsDamagedIsKeptAndNamed) {
    const struct {
        const char* what;
        std::function<void(Group&)> then;
        std::string pair;
    } cases[] = {
        {"the shape file made anew", [](Group& g) { g.dir.Write("Lib.A", "shape, made anew"); },
         "shape, made anew | defaults, old"},
        {"the old shape file put back", [](Group& g) { g.dir.Write("Lib.A", "shape, old"); }, kOldPair},
        {"the note damaged", [](Group& g) { g.dir.Write(kGroupNote, "not a journal"); },
         "shape, new | defaults, old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Group group;
        group.KilledAt(CommitPoint::AfterRename, "Lib.A");
        c.then(group);
        const std::string note = group.dir.Read(kGroupNote);
        for (int attempt = 0; attempt < 2; ++attempt) {
            const Status settled = FinishGroupReplace(group.stem, "~step.jnl");
            EXPECT_FALSE(settled);
            EXPECT_EQ(settled.File, group.dir / kGroupNote);
            EXPECT_EQ(group.Pair(), c.pair);
            EXPECT_EQ(group.dir.Read(kGroupNote), note) << "the note stays as it is";
        }
        // Nor does a later step of the group go over it.
        EXPECT_FALSE(ReplaceGroup(group.stem, "~step.jnl", group.next));
        EXPECT_EQ(group.Pair(), c.pair);
    }
}

TEST(ReplaceGroup, TheStepOfAProgramStillRunningIsLeftToIt) {
    Group group;
    stopPoint = CommitPoint::AfterRename;
    stopAt = "Lib.A";
    test::ForkedChild child([&] {
        SetCommitObserver(PauseThere);
        return ReplaceGroup(group.stem, "~step.jnl", group.next) ? 0 : 1;
    });
    ASSERT_TRUE(child.WaitPaused());
    ASSERT_TRUE(FinishGroupReplace(group.stem, "~step.jnl"));
    EXPECT_EQ(group.Pair(), "shape, new | defaults, old");
    EXPECT_TRUE(PathExists(group.dir / kGroupNote));
    child.Resume();
    EXPECT_EQ(child.Wait(), ProcessEnd{});
    EXPECT_EQ(group.Pair(), kNewPair);
    EXPECT_EQ(Names(group.dir.Path()), (std::vector<std::string>{"Lib.A", "Lib.dft"}));
}

// The second file cannot be replaced: the first gets its old content back and the journal goes.
TEST(ReplaceGroup, AFailedReplaceGivesTheFirstFileItsOldContentBack) {
    Group group;
    static std::string blocked;
    blocked = group.dir / "Lib.dft";
    stopPoint = CommitPoint::AfterRename;
    stopAt = "Lib.A";
    SetCommitObserver([](CommitPoint point, const std::string& target) {
        if (point != stopPoint || BaseName(target) != stopAt) return;
        RemoveFile(blocked);
        MakeDirectory(blocked);
        (void)ReplaceFile(blocked + "/inside", "x");
    });
    const Status status = ReplaceGroup(group.stem, "~step.jnl", group.next);
    SetCommitObserver(nullptr);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.File, blocked);
    EXPECT_EQ(group.dir.Read("Lib.A"), "shape, old");
    EXPECT_FALSE(PathExists(group.dir / kGroupNote));
}

// ---- A new folder filled as one step ----

// Three files copied into the new folder "Copy", noted in "Copy~Step.jnl" beside it.
struct FolderCopy {
    TempDir dir;
    std::vector<std::string> sources;
    FolderCopy() {
        for (const std::string name : {"a.mch", "b.pst", "c.trt"})
            sources.push_back(dir.Write("Data/" + name, "factory " + name));
    }
    std::string Folder() const { return dir / "Copy"; }
    std::string Journal() const { return dir / "Copy~Step.jnl"; }
    std::string Note() const { return StepNotePath(Journal()); }
    // The folder's files and contents, "-" without the folder.
    std::string Contents() const {
        if (!DirectoryExists(Folder())) return "-";
        std::string all;
        for (const std::string& name : Names(Folder())) all += name + "=" + dir.Read("Copy/" + name) + ";";
        return all;
    }
    void KilledAt(CommitPoint point, const std::string& file, int passed = 0) const {
        stopPoint = point;
        stopAt = file;
        stopPassed = passed;
        test::ForkedChild child([&] {
            SetCommitObserver(KillThere);
            return CopyIntoNewFolder(sources, Folder(), Journal()) ? 0 : 1;
        });
        EXPECT_EQ(child.Wait(), (ProcessEnd{0, SIGKILL}));
    }
};

const std::string kWholeCopy = "a.mch=factory a.mch;b.pst=factory b.pst;c.trt=factory c.trt;";

// The folder appears whole or not at all; once the note stands, the next start puts it in place
// with the contents noted, also where a source changed in between.
TEST(CopyIntoNewFolder, AKillAtAnyPointLeavesNoFolderOrOneTheNextStartCompletesWithTheNotedContents) {
    const struct {
        const char* what;
        CommitPoint point;
        std::string file;
        std::string left;  // as the kill leaves the folder ("-": none)
        bool taken;        // the kill leaves the journal that says the step was taken
        bool noted;        // the kill leaves a journal
        int passed;        // such seams passed before the kill
    } cases[] = {
        {"while the first journal is written", CommitPoint::BeforeRename, StepNotePath("Copy~Step.jnl"), "-", false, false, 0},
        {"before the journal stands", CommitPoint::BeforeRename, StepNotePath("Copy~Step.jnl"), "-", false, true, 1},
        {"once the journal stands", CommitPoint::AfterRename, StepNotePath("Copy~Step.jnl"), "-", true, true, 0},
        {"once the folder is in place", CommitPoint::AfterRename, "Copy", kWholeCopy, true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FolderCopy copy;
        copy.KilledAt(c.point, c.file, c.passed);
        EXPECT_EQ(copy.Contents(), c.left);
        // Before, the note names only what the step was making.
        EXPECT_EQ(PathExists(copy.Note()), c.noted);
        copy.dir.Write("Data/c.trt", "changed by the user");
        ASSERT_TRUE(FinishFolderCopy(copy.Folder(), copy.Journal()));
        EXPECT_EQ(copy.Contents(), c.taken ? kWholeCopy : "-");
        EXPECT_FALSE(PathExists(copy.Note()));
        // What the dead process made goes with its note; the folder's settlement finds nothing.
        (void)SettleFolder(copy.dir.Path());
        EXPECT_EQ(Names(copy.dir.Path()), c.taken ? (std::vector<std::string>{"Copy", "Data"})
                                                  : std::vector<std::string>{"Data"})
            << "nothing of the step is left";
    }
}

// A folder someone made at the name after the kill, or a note that does not read, is never
// acted on: the settlement fails naming the note, which stays.
TEST(CopyIntoNewFolder, AFolderMadeSinceOrADamagedJournalIsNamedAndKept) {
    FolderCopy copy;
    ASSERT_TRUE(CopyIntoNewFolder(copy.sources, copy.Folder(), copy.Journal()));
    EXPECT_EQ(copy.Contents(), kWholeCopy);
    EXPECT_FALSE(PathExists(copy.Note()));

    FolderCopy made;
    made.KilledAt(CommitPoint::AfterRename, StepNotePath("Copy~Step.jnl"));
    made.dir.Write("Copy/a.mch", "put there since");
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Status status = FinishFolderCopy(made.Folder(), made.Journal());
        EXPECT_FALSE(status);
        EXPECT_EQ(status.File, made.Note());
        EXPECT_EQ(made.Contents(), "a.mch=put there since;");
        EXPECT_TRUE(PathExists(made.Note()));
    }

    FolderCopy damaged;
    damaged.KilledAt(CommitPoint::AfterRename, StepNotePath("Copy~Step.jnl"));
    const std::string journal = damaged.dir.Read(StepNotePath("Copy~Step.jnl"));
    damaged.dir.Write(StepNotePath("Copy~Step.jnl"), journal.substr(0, journal.size() / 2));
    const Status status = FinishFolderCopy(damaged.Folder(), damaged.Journal());
    EXPECT_FALSE(status);
    EXPECT_EQ(status.Text(), damaged.Note() + ": is damaged");
    EXPECT_TRUE(PathExists(damaged.Note())) << "a journal that cannot be read is not thrown away";
    EXPECT_EQ(damaged.Contents(), "-");
}

// A program and its report committed together in a child that is killed at a chosen point.
struct Pair {
    TempDir dir;
    std::string journal = dir / "work/BIG~Copy.jnl";
    std::string note = StepNotePath(journal);
    explicit Pair(bool programBefore = true) {
        if (programBefore) dir.Write("job/BIG.prg", "old program");
        dir.Write("job/BIG.rpt", "old report");
        EXPECT_TRUE(MakeDirectory(dir / "work"));
    }
    std::string Files() const {
        const auto read = [&](const char* name) { return PathExists(dir / name) ? dir.Read(name) : std::string("-"); };
        return read("job/BIG.prg") + " | " + read("job/BIG.rpt");
    }
    int Commit() const {
        AtomicFile program, report;
        if (!program.Open(dir / "job/BIG.prg") || !program.Write("new program")) return 1;
        if (!report.Open(dir / "job/BIG.rpt") || !report.Write("new report")) return 1;
        return AtomicFile::CommitTogether({&program, &report}, journal) ? 0 : 1;
    }
    void KilledAt(CommitPoint point, const std::string& file) const {
        stopPoint = point;
        stopAt = file;
        test::ForkedChild child([&] {
            SetCommitObserver(KillThere);
            return Commit();
        });
        EXPECT_EQ(child.Wait(), (ProcessEnd{0, SIGKILL}));
    }
};

// The child's end, waited for without reaping it: it stays a zombie until the test reaps it.
void WaitEndedNotReaped(int pid) {
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
}

using Held = CommitSettlement::Held;
using Outcome = CommitSettlement::Outcome;

// A kill at any seam of the replacement leaves a step that the settlement completes forward:
// the new pair was whole on the disk before the first rename. Nothing else is left.
TEST(CommitTogether, AKillAtAnySeamIsCompletedForward) {
    const struct {
        const char* what;
        bool programBefore;
        CommitPoint point;
        const char* file;
        std::string left;  // as the kill leaves the pair
    } cases[] = {
        {"before the program's rename", true, CommitPoint::BeforeRename, "BIG.prg", "old program | old report"},
        {"before the program's rename, no program before", false, CommitPoint::BeforeRename, "BIG.prg",
         "- | old report"},
        {"after the program's rename", true, CommitPoint::AfterRename, "BIG.prg", "new program | old report"},
        {"between the renames, no program before", false, CommitPoint::BeforeRename, "BIG.rpt",
         "new program | old report"},
        {"after the report's rename", true, CommitPoint::AfterRename, "BIG.rpt", "new program | new report"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Pair pair(c.programBefore);
        pair.KilledAt(c.point, c.file);
        EXPECT_EQ(pair.Files(), c.left);
        ASSERT_TRUE(PathExists(pair.note));
        const CommitSettlement settled = FinishCommitTogether(pair.journal);
        ASSERT_TRUE(settled) << settled.Failure.Text();
        EXPECT_EQ(settled.What, Outcome::Completed);
        EXPECT_EQ(pair.Files(), "new program | new report");
        EXPECT_EQ(Names(pair.dir / "job"), (std::vector<std::string>{"BIG.prg", "BIG.rpt"}))
            << "no temporary or kept copy is left";
        EXPECT_EQ(EntriesIn(pair.dir / "work"), 0u) << "the journal goes";
        // Done once: a second settlement finds nothing to do.
        EXPECT_EQ(FinishCommitTogether(pair.journal).What, Outcome::NoJournal);
        EXPECT_EQ(pair.Files(), "new program | new report");
    }
}

// The leftovers of a dead step are no undo: the kept-aside old program may go, and the step
// still completes.
TEST(CommitTogether, AKeptAsideOldProgramDeletedMeanwhileChangesNothing) {
    Pair pair;
    pair.KilledAt(CommitPoint::BeforeRename, "BIG.rpt");
    for (const std::string& name : Names(pair.dir / "job")) {
        if (name.rfind(std::string("BIG.prg") + kLeftoverMark + "old", 0) == 0) {
            ASSERT_TRUE(RemoveFile(pair.dir / ("job/" + name)));
        }
    }
    const CommitSettlement settled = FinishCommitTogether(pair.journal);
    ASSERT_TRUE(settled) << settled.Failure.Text();
    EXPECT_EQ(pair.Files(), "new program | new report");
}

// What happened to a pair after its process died decides: a target that is neither what the step
// left nor its new content is never written over, and the kept-aside old program never goes
// back over anything. The settlement leaves every file, says what each holds and keeps the
// journal, however often it is asked.
TEST(CommitTogether, ASettlementNeverPutsAnythingOverAFileChangedSince) {
    // Rewrites of the program as the receive dialog makes them: a new file in its place.
    const auto received = [](const std::string& path, const std::string& bytes) {
        AtomicFile file;
        return file.Open(path) && file.Write(bytes) && file.Commit();
    };
    // The program edited in place: same file, same size.
    const auto editedInPlace = [](const std::string& path) {
        std::FILE* f = std::fopen(path.c_str(), "r+b");
        if (!f) return false;
        const bool ok = std::fwrite("NEW", 1, 3, f) == 3;
        return std::fclose(f) == 0 && ok;
    };
    const struct {
        const char* what;
        const char* killedBefore;  // the rename the kill comes before
        std::function<bool(Pair&)> then;
        std::string files;            // as left
        std::vector<Held> holds;      // program, report
        std::vector<bool> newContent;  // whether the new content is still there to name
    } cases[] = {
        {"program received twice", "BIG.rpt",
         [&](Pair& p) { return received(p.dir / "job/BIG.prg", "received 1") && received(p.dir / "job/BIG.prg", "received 2"); },
         "received 2 | old report", {Held::Other, Held::Old}, {false, true}},
        {"program received with the new program's size", "BIG.rpt",
         [&](Pair& p) { return received(p.dir / "job/BIG.prg", "received pr"); }, "received pr | old report",
         {Held::Other, Held::Old}, {false, true}},
        {"program edited in place", "BIG.rpt", [&](Pair& p) { return editedInPlace(p.dir / "job/BIG.prg"); },
         "NEW program | old report", {Held::Other, Held::Old}, {false, true}},
        {"program edited in place before its rename", "BIG.prg", [&](Pair& p) { return editedInPlace(p.dir / "job/BIG.prg"); },
         "NEW program | old report", {Held::Other, Held::Old}, {true, true}},
        {"old program deleted before its rename", "BIG.prg", [&](Pair& p) { return RemoveFile(p.dir / "job/BIG.prg"); },
         "- | old report", {Held::Other, Held::Old}, {true, true}},
        {"report replaced", "BIG.rpt", [&](Pair& p) { return received(p.dir / "job/BIG.rpt", "other report"); },
         "new program | other report", {Held::New, Held::Other}, {false, true}},
        {"the new report deleted (the visible leftover)", "BIG.rpt",
         [&](Pair& p) {
             for (const std::string& name : Names(p.dir / "job"))
                 if (name.rfind(std::string("BIG.rpt") + kLeftoverMark + "tmp", 0) == 0) return RemoveFile(p.dir / ("job/" + name));
             return false;
         },
         "new program | old report", {Held::New, Held::Old}, {false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Pair pair;
        pair.KilledAt(CommitPoint::BeforeRename, c.killedBefore);
        ASSERT_TRUE(c.then(pair));
        const std::vector<std::string> names = Names(pair.dir / "job");
        for (int attempt = 0; attempt < 2; ++attempt) {
            const CommitSettlement settled = FinishCommitTogether(pair.journal);
            EXPECT_FALSE(settled);
            EXPECT_EQ(settled.What, Outcome::Unsettled);
            EXPECT_EQ(settled.Failure.File, pair.note);
            EXPECT_EQ(pair.Files(), c.files);
            EXPECT_EQ(Names(pair.dir / "job"), names) << "every file stays";
            EXPECT_TRUE(PathExists(pair.note));
            ASSERT_EQ(settled.Targets.size(), 2u);
            for (std::size_t i = 0; i < 2; ++i) {
                EXPECT_EQ(settled.Targets[i].Holds, c.holds[i]) << i;
                EXPECT_EQ(!settled.Targets[i].NewContent.empty(), c.newContent[i]) << i;
                if (!settled.Targets[i].NewContent.empty()) {
                    EXPECT_EQ(ReadFileBytes(settled.Targets[i].NewContent).value_or(""), i == 0 ? "new program" : "new report");
                }
            }
        }
        // And no later step of the same journal goes over it.
        EXPECT_NE(pair.Commit(), 0);
        EXPECT_EQ(pair.Files(), c.files);
    }
}

// A step under way is left to its process, and no other step writes its journal over it; a
// journal that does not read whole is named and kept, and the files stay as they are.
TEST(CommitTogether, AStepUnderWayIsLeftAndADamagedJournalIsNamed) {
    {
        Pair pair;
        stopPoint = CommitPoint::BeforeRename;
        stopAt = "BIG.rpt";
        test::ForkedChild child([&] {
            SetCommitObserver(PauseThere);
            return pair.Commit();
        });
        ASSERT_TRUE(child.WaitPaused());
        const CommitSettlement settled = FinishCommitTogether(pair.journal);
        EXPECT_EQ(settled.What, Outcome::UnderWay);
        EXPECT_EQ(settled.Process, child.Pid());
        EXPECT_EQ(pair.Files(), "new program | old report");
        const std::string noted = pair.dir.Read(StepNotePath("work/BIG~Copy.jnl"));
        EXPECT_NE(pair.Commit(), 0) << "a second step waits for the first";
        EXPECT_EQ(pair.dir.Read(StepNotePath("work/BIG~Copy.jnl")), noted);
        child.Resume();
        EXPECT_EQ(child.Wait(), ProcessEnd{});
        EXPECT_EQ(pair.Files(), "new program | new report");
        EXPECT_EQ(Names(pair.dir / "job"), (std::vector<std::string>{"BIG.prg", "BIG.rpt"}));
        EXPECT_FALSE(PathExists(pair.note));
    }
    const struct {
        const char* what;
        std::function<std::string(const std::string&)> damage;
    } damages[] = {
        {"cut short", [](const std::string& j) { return j.substr(0, j.size() - 3); }},
        // Half, but never before the line naming the other copy: where half falls depends on the
        // lengths of the computer's name and the process number.
        {"cut in half", [](const std::string& j) {
             const std::size_t named = j.rfind("~Copy.jnl");
             const std::size_t line = named == std::string::npos ? 0 : j.find('\n', named) + 1;
             return j.substr(0, std::max(j.size() / 2, line));
         }},
        {"emptied", [](const std::string&) { return std::string(); }},
    };
    for (const auto& d : damages) {
        SCOPED_TRACE(d.what);
        {
            // The copy beside the files reads whole: the step is settled from it.
            Pair pair;
            pair.KilledAt(CommitPoint::BeforeRename, "BIG.rpt");
            ASSERT_TRUE(PathExists(pair.dir / StepNotePath("job/BIG~Copy.jnl")));
            pair.dir.Write(StepNotePath("work/BIG~Copy.jnl"), d.damage(pair.dir.Read(StepNotePath("work/BIG~Copy.jnl"))));
            const CommitSettlement settled = FinishCommitTogether(pair.journal);
            if (std::string(d.what) == "emptied") {
                EXPECT_FALSE(settled) << "an empty copy names no other";
            } else {
                EXPECT_EQ(settled.What, Outcome::Completed) << settled.Failure.Text();
                EXPECT_EQ(pair.Files(), "new program | new report");
                EXPECT_FALSE(PathExists(pair.note));
                EXPECT_FALSE(PathExists(pair.dir / StepNotePath("job/BIG~Copy.jnl")));
            }
        }
        Pair pair;
        pair.KilledAt(CommitPoint::BeforeRename, "BIG.rpt");
        pair.dir.Write(StepNotePath("work/BIG~Copy.jnl"), d.damage(pair.dir.Read(StepNotePath("work/BIG~Copy.jnl"))));
        pair.dir.Write(StepNotePath("job/BIG~Copy.jnl"), d.damage(pair.dir.Read(StepNotePath("job/BIG~Copy.jnl"))));
        const std::vector<std::string> names = Names(pair.dir / "job");
        const CommitSettlement settled = FinishCommitTogether(pair.journal);
        EXPECT_FALSE(settled);
        EXPECT_EQ(settled.Failure.Text(), pair.note + ": is damaged");
        EXPECT_TRUE(settled.Targets.empty());
        EXPECT_TRUE(PathExists(pair.note));
        EXPECT_EQ(pair.Files(), "new program | old report");
        EXPECT_EQ(Names(pair.dir / "job"), names);
    }
    EXPECT_EQ(FinishCommitTogether(TempDir() / "none.jnl").What, Outcome::NoJournal) << "no journal, nothing to do";
}

// A process that has ended but that its parent has not reaped yet is no longer running: its
// journal is settled.
TEST(CommitTogether, AnEndedProcessNotYetReapedCountsAsEnded) {
    {
        Pair pair;
        stopPoint = CommitPoint::BeforeRename;
        stopAt = "BIG.rpt";
        test::ForkedChild child([&] {
            SetCommitObserver(PauseThere);
            return pair.Commit();
        });
        ASSERT_TRUE(child.WaitPaused());
        ASSERT_EQ(::kill(child.Pid(), SIGKILL), 0);
        WaitEndedNotReaped(child.Pid());
        EXPECT_FALSE(ProcessRuns(child.Pid()));
        const CommitSettlement settled = FinishCommitTogether(pair.journal);
        EXPECT_EQ(settled.What, Outcome::Completed);
        EXPECT_EQ(pair.Files(), "new program | new report");
        EXPECT_EQ(child.Wait(), (ProcessEnd{0, SIGKILL}));
    }
}

// ---- The order of a step's writes ----

// What the seam saw, and whether the step's note stood on the disk at that moment.
struct Seen {
    CommitPoint point;
    std::string target;
    bool noteStands;
};
std::vector<Seen> seen;
std::string watchedNote;

void Record(CommitPoint point, const std::string& target) {
    seen.push_back({point, target, PathExists(watchedNote)});
}

// Every step that replaces several files: its note stands (and its folder is synced) before the
// first file is replaced, and it goes only once every folder it changed has been synced after
// the last rename.
TEST(StepOrder, TheNoteStandsBeforeTheFirstRenameAndGoesOnlyAfterTheFoldersAreSynced) {
    const struct {
        const char* what;
        const char* note;
        std::vector<std::string> targets;
        std::function<bool(TempDir&)> step;
    } cases[] = {
        {"a program and its report", "BIG~Copy.jnl", {"BIG.prg", "BIG.rpt"},
         [](TempDir& dir) {
             AtomicFile program, report;
             return program.Open(dir / "BIG.prg") && program.Write("new program") && report.Open(dir / "BIG.rpt") &&
                    report.Write("new report") &&
                    static_cast<bool>(AtomicFile::CommitTogether({&program, &report}, dir / "BIG~Copy.jnl"));
         }},
        {"a group", "Lib.~step.jnl", {"Lib.A", "Lib.dft"},
         [](TempDir& dir) {
             return static_cast<bool>(
                 ReplaceGroup(dir / "Lib.", "~step.jnl", {{"A", "shape, new"}, {"dft", "defaults, new"}}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        for (const std::string& target : c.targets) dir.Write(target, "old " + target);
        seen.clear();
        watchedNote = dir / StepNotePath(c.note);
        SetCommitObserver(Record);
        const bool made = c.step(dir);
        SetCommitObserver(nullptr);
        ASSERT_TRUE(made);
        const auto at = [&](CommitPoint point, const std::string& target) {
            for (std::size_t i = 0; i < seen.size(); ++i)
                if (seen[i].point == point && seen[i].target == target) return static_cast<int>(i);
            return -1;
        };
        int lastRename = -1;
        for (const std::string& target : c.targets) {
            const int before = at(CommitPoint::BeforeRename, dir / target);
            ASSERT_GE(before, 0) << target;
            EXPECT_TRUE(seen[static_cast<std::size_t>(before)].noteStands) << "the note stands before " << target << " is replaced";
            lastRename = std::max(lastRename, at(CommitPoint::AfterRename, dir / target));
        }
        int syncedAfter = -1;
        for (std::size_t i = static_cast<std::size_t>(lastRename) + 1; i < seen.size(); ++i) {
            if (seen[i].point != CommitPoint::FolderSynced || seen[i].target + "/" != dir.Path()) continue;
            syncedAfter = static_cast<int>(i);
            EXPECT_TRUE(seen[i].noteStands) << "the note goes only once the folder is synced";
        }
        EXPECT_GT(syncedAfter, lastRename) << "the folder is synced after the last rename";
        EXPECT_FALSE(PathExists(dir / StepNotePath(c.note)));
        for (const std::string& target : c.targets) EXPECT_NE(dir.Read(target), "old " + target) << target;
    }
}

}  // namespace
}  // namespace tarnivex
