#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "fixtures/file_size_limit.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

using test::TempDir;

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

std::size_t EntriesIn(const std::string& dir) { return ListDirectory(dir).size(); }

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
        EXPECT_EQ(EntriesIn(dir.Path()), 2u) << "the temporary lies beside the target";
        EXPECT_EQ(ParentPath(file.TemporaryPath()), ParentPath(path));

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

}  // namespace
}  // namespace tarnivex
