/*
 * Checks the code that reads and writes tool library files, using real files in a temporary
 * folder. The functions under test take a base path ending in a dot, such as "Lib.", and the test
 * files sit beside it with an extension or a number added: "Lib.lkp" is the index, "Lib.3" the
 * drawing of entry 3. An index holds "name, number" lines closed by a line of asterisks. Every
 * test builds its own folder, so none depends on another having run.
 */
#include "tooling/library_files.h"

#include <gtest/gtest.h>

#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

TEST(SpecialToolIndex, FindByExactTrimmedName) {
    test::TempDir dir;
    // The two spellings of hook carry different numbers, so a lookup that ignored case would
    // return 3 for "hook" instead of 7.
    dir.WriteLines("Lib.lkp", {"Hook, 3 ", "  Flag Tool , 12 ", "hook, 7 ", "******", "Late, 9 "});
    const std::string base = dir / "Lib.";
    struct Case {
        const char* name;
        int expected;
    } cases[] = {
        {"Hook", 3}, {"  Hook  ", 3}, {"Flag Tool", 12}, {"hook", 7}, {"HOOK", -1},
        {"Late", -1},  // behind the end line
        {"Flag", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(FindSpecialTool(base, c.name), c.expected) << c.name;
    EXPECT_EQ(FindSpecialTool(dir / "Missing.", "Hook"), -1);
    // An index that ends without its end line was cut short: it lost its last entries, and
    // what it still holds is taken no more than any other damaged index's entries.
    dir.WriteLines("Cut.lkp", {"Disc, 4 "});
    EXPECT_EQ(FindSpecialTool(dir / "Cut.", "Disc"), -1);
    EXPECT_EQ(FindSpecialTool(dir / "Cut.", "Other"), -1);
}

TEST(SpecialToolIndex, RemovingAToolRewritesTheIndexAndDeletesItsDrawing) {
    test::TempDir dir;
    dir.WriteLines("Lib.lkp", {"Hook, 3 ", "Flag, 12 ", "******"});
    dir.Write("Lib.3", "drawing 3");
    dir.Write("Lib.12", "drawing 12");
    ASSERT_TRUE(RemoveSpecialTool(dir / "Lib.", "Hook"));
    // The whole file is compared: the surviving entry keeps its trailing blank, and lines end in
    // CR LF.
    EXPECT_EQ(dir.Read("Lib.lkp"), "Flag, 12 \r\n******\r\n");
    EXPECT_FALSE(FileExists(dir / "Lib.3"));
    EXPECT_TRUE(FileExists(dir / "Lib.12"));

    // An index that cannot be rewritten (a folder in its place) says why.
    ASSERT_TRUE(MakeDirectory(dir / "Folder.lkp"));
    const Status refused = RemoveSpecialTool(dir / "Folder.", "Hook");
    EXPECT_FALSE(refused.Ok);
    EXPECT_EQ(refused.File, dir / "Folder.lkp");
    // This is the system's own text for EISDIR, so the comparison depends on the platform's
    // wording.
    EXPECT_EQ(refused.SystemCause, "Is a directory") << refused.Text();
}

TEST(NewLibraryFiles, ExactContents) {
    test::TempDir dir;
    ASSERT_TRUE(MakeDirectories(dir / "Tools/M1"));
    ASSERT_TRUE(MakeDirectories(dir / "Turrets/M1"));
    const std::string tools = dir / "Tools/M1/New.", turrets = dir / "Turrets/M1/New.";
    ASSERT_TRUE(WriteInitialLibraryFiles(tools, turrets, 3, false));
    EXPECT_EQ(dir.Read("Tools/M1/New.lkp"), "******\r\n");
    EXPECT_EQ(dir.Read("Turrets/M1/New.lkp"), "******\r\n");
    // The count of 3 gives rows numbered 1 to 3, then the end line.
    EXPECT_EQ(dir.Read("Turrets/M1/New.0"),
              "1, , , 0, 0, 0, 0, , 0\r\n2, , , 0, 0, 0, 0, , 0\r\n3, , , 0, 0, 0, 0, , 0\r\n******\r\n");

    // Only the missing ones are written when asked.
    dir.Write("Turrets/M1/New.0", "kept");
    // With one file removed and another altered, the next call must recreate the first and leave
    // the second alone.
    ASSERT_TRUE(RemoveFile(tools + "lkp"));
    ASSERT_TRUE(WriteInitialLibraryFiles(tools, turrets, 3, true));
    EXPECT_EQ(dir.Read("Turrets/M1/New.0"), "kept");
    EXPECT_EQ(dir.Read("Tools/M1/New.lkp"), "******\r\n");
}

TEST(LibraryFiles, MatchedByExactNameNotByPattern) {
    test::TempDir dir;
    for (const char* name : {"Shop.A", "shop.dft", "Shop.12", "Shop.EMC", "Shop.1.lkp", "Shop Two.A", "Shops.A",
                             "S*.A", "Shop"})
        dir.Write(name, "x");
    // Case is ignored both in matching and in sorting: byte order would put "Shop.EMC" before
    // "shop.dft". "Shop.1.lkp" is left out because its library name is "Shop.1".
    EXPECT_EQ(LibraryFileNames(dir.Path(), "Shop"), (std::vector<std::string>{"Shop.12", "Shop.A", "shop.dft", "Shop.EMC"}));
    // Read as a wildcard, "S*" would also bring in the Shop files.
    EXPECT_EQ(LibraryFileNames(dir.Path(), "S*"), (std::vector<std::string>{"S*.A"}));
    EXPECT_EQ(LibraryFileNames(dir.Path(), "Shop.1"), (std::vector<std::string>{"Shop.1.lkp"}));
}

struct ListFixture {
    test::TempDir dir;
    // Members are initialised in declaration order, so the folder must stay declared above this
    // path taken from it.
    std::string data = dir.Path();
    ListFixture(std::initializer_list<const char*> files) {
        MakeDirectories(dir / "Tools/M1");
        for (const char* f : files) dir.Write(std::string("Tools/M1/") + f, "******\r\n");
    }
};

TEST(ToolLibraryList, ListsIndexesInNameOrder) {
    ListFixture f({"Full Library.lkp", "alpha.LKP", "Full Library.A", "Zeta.lkp", "Shop.dft"});
    // The number after the flag picks the selection: 2 selects the current library, here index 2,
    // 1 the first item, and 0 nothing.
    const auto all = FillToolLibraryList(f.data, "M1", "Zeta", true, 2, false, "");
    EXPECT_EQ(all.Items, (std::vector<std::string>{"alpha", "Full Library", "Zeta"}));
    EXPECT_EQ(all.Selected, 2);
    // The flag false drops the current library, matched without regard to case, so mode 2 finds
    // nothing to select.
    const auto others = FillToolLibraryList(f.data, "M1", "zeta", false, 2, false, "");
    EXPECT_EQ(others.Items, (std::vector<std::string>{"alpha", "Full Library"}));
    EXPECT_EQ(others.Selected, -1);
    EXPECT_EQ(FillToolLibraryList(f.data, "M1", "Zeta", true, 1, false, "").Selected, 0);
    EXPECT_EQ(FillToolLibraryList(f.data, "M1", "Zeta", true, 0, false, "").Selected, -1);
}

TEST(ToolLibraryList, ExtraItemComesFirstAndHidesItsNamesake) {
    ListFixture f({"EMPTY.lkp", "Shop.lkp"});
    // The extra name is trimmed to "Empty" and then hides "EMPTY" despite the different case.
    const auto list = FillToolLibraryList(f.data, "M1", "Shop", true, 1, true, "  Empty ");
    EXPECT_EQ(list.Items, (std::vector<std::string>{"Empty", "Shop"}));
    EXPECT_EQ(list.Selected, 0);
}

TEST(ToolLibraryList, EmptyAndMissingFolders) {
    ListFixture empty({});
    // Mode 1 asks for the first item, but an empty list must give -1, not 0.
    const auto none = FillToolLibraryList(empty.data, "M1", "Shop", true, 1, false, "");
    EXPECT_TRUE(none.Items.empty());
    EXPECT_EQ(none.Selected, -1);
    const auto extra = FillToolLibraryList(empty.data, "M1", "Shop", true, 1, true, "Empty");
    EXPECT_EQ(extra.Items, (std::vector<std::string>{"Empty"}));
    EXPECT_EQ(extra.Selected, 0);
    // The listing itself fails: nothing at all.
    EXPECT_TRUE(FillToolLibraryList(empty.data, "NoSuchMachine", "Shop", true, 1, true, "Empty").Items.empty());
}

}  // namespace
}  // namespace tarnivex
