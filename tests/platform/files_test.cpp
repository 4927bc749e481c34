/*
 * Checks the file helpers against real files in a temporary folder. Paths are matched without
 * regard to letter case but resolve to the spelling on disk, and reading, replacing and listing
 * build on that. The tests also cover what a failed read or rewrite leaves behind and reports, how
 * text lines are split and joined, and the pure string helpers for names and paths.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "fixtures/temp_dir.h"

namespace tarnivex {
namespace {

using test::TempDir;

TEST(Files, ExistingFileFoundWhateverItsLetterCase) {
    TempDir dir;
    dir.Write("Data/PUNCH1.MCH", "x");
    // Folder and file names are both matched ignoring case, and the result carries the disk's
    // spelling; an empty string means that nothing matched.
    EXPECT_EQ(ResolveExisting(dir / "data/punch1.mch"), dir / "Data/PUNCH1.MCH");
    EXPECT_TRUE(FileExists(dir / "DATA/Punch1.Mch"));
    EXPECT_TRUE(DirectoryExists(dir / "data"));
    EXPECT_FALSE(FileExists(dir / "data"));
    EXPECT_EQ(ResolveExisting(dir / "data/punch2.mch"), "");
    EXPECT_EQ(*ReadFileBytes(dir / "dAtA/punch1.MCH"), "x");
}

TEST(Files, ListingSortedIgnoringCaseWithoutDots) {
    TempDir dir;
    dir.Write("b.drw", "");
    dir.Write("A.drw", "");
    dir.Write("c/x", "");
    dir.Write("B2.drw", "");
    // Plain byte order would put "B2.drw" before "b.drw". With case ignored the second character
    // decides, and '.' sorts before '2'.
    const auto list = ListDirectory(dir.Path());
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].name, "A.drw");
    EXPECT_EQ(list[1].name, "b.drw");
    EXPECT_EQ(list[2].name, "B2.drw");
    EXPECT_EQ(list[3].name, "c");
    EXPECT_TRUE(list[3].isDirectory);
    EXPECT_FALSE(list[0].isDirectory);
}

TEST(Files, ReplaceKeepsSpellingAndMode) {
    TempDir dir;
    const std::string path = dir.Write("Tarnivex.CFG", "old");
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(ReplaceFile(dir / "tarnivex.cfg", "new"));
    EXPECT_EQ(dir.Read("Tarnivex.CFG"), "new");
    // FileExists ignores case, so it is true here for the original file too. The check fails only
    // if the lower-case name resolves to a second file beside it.
    EXPECT_FALSE(FileExists(dir / "tarnivex.cfg") && ResolveExisting(dir / "tarnivex.cfg") != path);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(ListDirectory(dir.Path()).size(), 1u) << "no temporary file survives";
}

TEST(Files, FailedRewriteLeavesOldFileWhole) {
    TempDir dir;
    dir.Write("sub/list.txt", "precious");
    // A file size limit makes the write fail part-way, for root too.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Exceeding the size limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write returns an error instead.
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered, so the old value can be put back without privileges.
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked after the limit is restored, because the limit holds for the
    // whole process, including test output sent to a file.
    const bool wrote = ReplaceFile(dir / "sub/list.txt", std::string(1000, 'x')).Ok;
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(wrote);
    EXPECT_EQ(dir.Read("sub/list.txt"), "precious");
    EXPECT_EQ(ListDirectory(dir / "sub").size(), 1u) << "no temporary file survives";
    EXPECT_FALSE(ReplaceFile(dir / "missing/list.txt", "x"));
}

TEST(Files, TextLinesReadBothEndsWriteCrLf) {
    TempDir dir;
    dir.Write("mixed.txt", "one\r\ntwo\nthree");
    const auto lines = ReadTextLines(dir / "mixed.txt");
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (std::vector<std::string>{"one", "two", "three"}));
    // Each line gets CR LF, the last one too, and the byte B0 is written as it is, without
    // conversion.
    ASSERT_TRUE(WriteTextLines(dir / "out.txt", {"a", "", "\xB0"}));
    EXPECT_EQ(dir.Read("out.txt"), "a\r\n\r\n\xB0\r\n");
    EXPECT_TRUE(SplitTextLines("").empty());
    // A line end closes a line and does not open another, so this is "x" and an empty line, not
    // three lines.
    EXPECT_EQ(SplitTextLines("x\r\n\r\n").size(), 2u);
}

TEST(Files, AFailedReadNamesTheFileAndTheSystemsReason) {
    TempDir dir;
    dir.Write("locked.txt", "x");
    ::chmod((dir / "locked.txt").c_str(), 0);
    const bool privileged = ::access((dir / "locked.txt").c_str(), R_OK) == 0;  // root reads anyway
    struct Case {
        std::string path;
        const char* cause;
        int error;
    };
    // A folder can be opened for reading, and only the read itself fails with EISDIR, hence the
    // different cause.
    std::vector<Case> cases = {{dir / "none.txt", "cannot be opened", ENOENT},
                               {dir.Path() + "/", "cannot be read", EISDIR}};
    if (!privileged) cases.push_back({dir / "locked.txt", "cannot be opened", EACCES});
    for (const Case& c : cases) {
        const auto bytes = ReadFileBytes(c.path);
        ASSERT_FALSE(bytes) << c.path;
        EXPECT_EQ(bytes.Failure().File, c.path);
        EXPECT_EQ(bytes.Failure().Cause, c.cause) << c.path;
        EXPECT_EQ(bytes.Failure().SystemCause, std::strerror(c.error)) << c.path;
        const auto lines = ReadTextLines(c.path);
        ASSERT_FALSE(lines) << c.path;
        // ReadTextLines must pass on the same failure as ReadFileBytes.
        EXPECT_EQ(lines.Failure().Text(), bytes.Failure().Text());
    }
}

// A plain name is a single path component. Both slashes, colons, wildcards and control characters
// are refused, and so is ".." even inside a name, as in "a..b". Bytes above 127 are accepted.
TEST(Files, PlainNames) {
    struct Case {
        const char* name;
        bool plain;
    } cases[] = {{"Job 7", true},      {"PART-1.drw", true}, {"", false},   {".", false},
                 {"..", false},        {"a/b", false},       {"a\\b", false}, {"C:x", false},
                 {"*.drw", false},     {"x?", false},        {"a..b", false}, {"tab\there", false},
                 {"\xC4rger", true}};
    for (const auto& c : cases) EXPECT_EQ(IsPlainName(c.name), c.plain) << c.name;
}

TEST(Files, PathHelpers) {
    EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
    EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
    // A trailing slash is ignored, so the parent is "/a" and not "/a/b".
    EXPECT_EQ(ParentPath("/a/b/"), "/a");
    EXPECT_EQ(ParentPath("/a"), "/");
    EXPECT_EQ(BaseName("/a/b.drw"), "b.drw");
    EXPECT_EQ(WithTrailingSlash("/x"), "/x/");
    EXPECT_EQ(WithTrailingSlash("/x/"), "/x/");
    // E4 and C4 are the two cases of one letter in Latin-1, so case folding reaches beyond ASCII.
    EXPECT_TRUE(EqualsIgnoreCase("abc\xE4", "ABC\xC4"));
}

}  // namespace
}  // namespace tarnivex
