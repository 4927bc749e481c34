/*
 * Checks the material and finish lists, the rewriting of the finish file and the string sort
 * against exact results. The fixture tests write small files into a temporary data folder, call
 * the list function and compare the items and the selected index, where -1 stands for no
 * selection. The SortStrings tests work in memory. The last test runs the same functions on the
 * sample data and changes only a temporary copy of its finish list.
 */
#include "material/material_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/status_check.h"
#include "material/material_file.h"
#include "material_fixture.h"
#include "platform/files.h"

namespace tarnivex::test {
namespace {

using Names = std::vector<std::string>;

class MaterialListsTest : public ::testing::Test {
protected:
    // MaterialMachine sets no finish list path, so it is set here. The list lies beside the
    // machine's folder, not in it, and does not exist until a test writes it.
    MaterialListsTest() { machine.suite.FinishListPath = machine.suite.DataDirectory + "Material/Finish.lst"; }
    // Material files (content "x") in the machine's folder.
    void Put(const Names& files) const {
        // A fatal assertion returns from Put alone, so the calling test runs on after a failed
        // write.
        for (const auto& f : files) ASSERT_TRUE(ReplaceFile(machine.MaterialFile(f), "x"));
    }
    void Finishes(const std::string& bytes) const { ASSERT_TRUE(ReplaceFile(machine.suite.FinishListPath, bytes)); }
    // A missing file gives <missing>, which keeps it apart from an empty one.
    std::string FinishFile() const { return ReadFileBytes(machine.suite.FinishListPath).value_or("<missing>"); }

    MaterialMachine machine;
};

TEST_F(MaterialListsTest, MaterialListsByIncludeFlagsAndSelectionModes) {
    // Listed ignoring case; extension in any case; only ".mtl" files; "default" of the folder
    // never listed in its own spelling; a name with a further point keeps it; the second
    // spelling of a name is left out.
    Put({"Steel.mtl", "brass.MTL", "A.B.mtl", "default.mtl", "Zinc.bnd", "Punch.stg", "steel.mtl", "Copper.mtl.bak"});
    // As the cases show, mode 0 selects nothing, mode 1 the first item, and mode 2 the item that
    // matches the selected name ignoring case. With "steel" kept, the items are Default, A.B,
    // brass, Steel and the match is index 3. With includeSelected false the selected name is taken
    // out of the items, so mode 2 has nothing to find and gives -1.
    struct Case {
        const char* name;
        std::string selected;
        bool includeSelected;
        bool includeDefault;
        int mode;
        Names items;
        // Zero-based index into the items as returned, after names have been left out: without
        // Default, index 0 is A.B.
        int selection;
    } cases[] = {
        {"all, first selected", "", false, true, 1, {"Default", "A.B", "brass", "Steel"}, 0},
        {"without Default, nothing selected", "", false, false, 0, {"A.B", "brass", "Steel"}, -1},
        {"the selected name kept and selected", "steel", true, true, 2, {"Default", "A.B", "brass", "Steel"}, 3},
        {"the selected name left out", "Steel", false, true, 2, {"Default", "A.B", "brass"}, -1},
        {"Default selected by its name", "DEFAULT", true, true, 2, {"Default", "A.B", "brass", "Steel"}, 0},
        {"Default left out as the selected name", "Default", false, true, 1, {"A.B", "brass", "Steel"}, 0},
        {"mode 2 with a name that is not there", "Iron", true, false, 2, {"A.B", "brass", "Steel"}, -1},
        {"first entry without Default", "", false, false, 1, {"A.B", "brass", "Steel"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ListFill fill = FillMaterialList(machine.suite, "PUNCH1", c.selected, c.includeSelected, c.includeDefault, c.mode);
        EXPECT_EQ(fill.Items, c.items);
        EXPECT_EQ(fill.Selected, c.selection);
    }
}

TEST_F(MaterialListsTest, AFolderWithDefaultAloneOrNoMaterialAtAll) {
    // No material file: nothing, not even "Default", and no selection.
    Put({"Punch.stg"});
    for (bool includeDefault : {false, true}) {
        const ListFill fill = FillMaterialList(machine.suite, "PUNCH1", "", false, includeDefault, 1);
        EXPECT_TRUE(fill.Items.empty()) << includeDefault;
        EXPECT_EQ(fill.Selected, -1);
    }
    // One Default.mtl is enough for Default to be listed when it is asked for. When it is not, the
    // list is empty, so mode 1 has no first item to select and gives -1.
    Put({"Default.mtl"});
    EXPECT_EQ(FillMaterialList(machine.suite, "PUNCH1", "", false, true, 1).Items, Names{"Default"});
    const ListFill without = FillMaterialList(machine.suite, "PUNCH1", "", false, false, 1);
    EXPECT_TRUE(without.Items.empty());
    EXPECT_EQ(without.Selected, -1);
    // Another machine's folder by its stem; a stem that is not a plain name lists nothing.
    ASSERT_TRUE(MakeDirectories(machine.suite.DataDirectory + "Material/COMBI1"));
    ASSERT_TRUE(ReplaceFile(machine.suite.DataDirectory + "Material/COMBI1/Laser.mtl", "x"));
    // COMBI1 holds Laser.mtl alone, yet Default is listed: the entry depends on includeDefault and
    // on some material being there, not on a Default.mtl.
    EXPECT_EQ(FillMaterialList(machine.suite, "COMBI1", "", false, true, 0).Items, (Names{"Default", "Laser"}));
    // Joined to the Material folder this stem would reach the COMBI1 folder just listed, so the
    // empty result shows that the stem itself is refused.
    EXPECT_TRUE(FillMaterialList(machine.suite, "../Material/COMBI1", "", false, true, 0).Items.empty());
}

// Unlike materials, finishes keep the order of the file. In the second case " Zinc " gives Zinc
// with its blanks cut, both ****** lines are passed over, Painted and Chrome are taken although
// they follow a mark, and zinc is dropped as a second spelling of Zinc.
TEST_F(MaterialListsTest, FinishListsSkipBlanksEndMarksAndSecondSpellings) {
    struct Case {
        const char* name;
        std::string file;
        std::string selected;
        bool includeSelected;
        int mode;
        Names items;
        int selection;
    } cases[] = {
        {"empty lines and the end mark", "Zinc\r\nanodised\r\n******\r\n\r\n", "", false, 1, {"Zinc", "anodised"}, 0},
        {"lines after the end mark and a mark in the middle", " Zinc \r\n******\r\nPainted\r\n******\r\nzinc\r\nChrome", "", false, 0,
         {"Zinc", "Painted", "Chrome"}, -1},
        {"the selected finish kept", "Zinc\r\nPainted\r\n******\r\n", "painted", true, 2, {"Zinc", "Painted"}, 1},
        {"the selected finish left out", "Zinc\r\nPainted\r\n******\r\n", "Painted", false, 2, {"Zinc"}, -1},
        {"an empty file", "", "", false, 1, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Finishes(c.file);
        const ListFill fill = FillFinishList(machine.suite.FinishListPath, c.selected, c.includeSelected, c.mode);
        EXPECT_EQ(fill.Items, c.items);
        EXPECT_EQ(fill.Selected, c.selection);
    }
    // The bend-allowance program passes its equation file.
    const std::string equations = machine.suite.DataDirectory + "Material/Bend.eqn";
    // An asterisk inside a line does not make it an end mark: T*0.4 is kept as an item.
    ASSERT_TRUE(ReplaceFile(equations, "T*0.4\r\nT*0.33\r\n******\r\n"));
    EXPECT_EQ(FillFinishList(equations, "", false, 0).Items, (Names{"T*0.4", "T*0.33"}));
    // None.lst is never written. A missing file gives the same as an empty one: no items and, even
    // in mode 1, no selection.
    const ListFill none = FillFinishList(machine.suite.DataDirectory + "Material/None.lst", "", false, 1);
    EXPECT_TRUE(none.Items.empty());
    EXPECT_EQ(none.Selected, -1);
}

// Mode 1 adds and mode 3 deletes, and they compare differently: adding ignores case, deleting
// wants the exact spelling. So zinc is neither added beside Zinc nor able to delete it.
TEST_F(MaterialListsTest, UpdatingTheFinishListSortsByCodesAndKeepsOtherSpellings) {
    // An empty finish adds nothing, but the file is still put in order: Zinc, ******, Black and a
    // blank line come out as Black, Zinc, ******. A missing file with only blanks to add is
    // created with the end mark alone.
    struct Case {
        const char* name;
        std::string before;  // "<missing>": no file
        std::string finish;
        int mode;
        std::string after;
    } cases[] = {
        {"added and sorted, capitals first", "zinc\r\nBrass\r\n******\r\n", "Anodised", 1,
         "Anodised\r\nBrass\r\nzinc\r\n******\r\n"},
        {"another spelling is not added", "Zinc\r\n******\r\n", " zinc ", 1, "Zinc\r\n******\r\n"},
        {"another spelling is not deleted", "Zinc\r\n******\r\n", "zinc", 3, "Zinc\r\n******\r\n"},
        {"the exact spelling is deleted", "Zinc\r\nPainted\r\n******\r\n", "Zinc", 3, "Painted\r\n******\r\n"},
        {"lines after the end mark come before the new one", "Zinc\r\n******\r\nBlack\r\n\r\n", "", 1,
         "Black\r\nZinc\r\n******\r\n"},
        {"deleting a finish the list lacks", "Zinc\r\n******\r\n", "Brass", 3, "Zinc\r\n******\r\n"},
        {"a missing file is created", "<missing>", "Zinc", 1, "Zinc\r\n******\r\n"},
        {"a missing file with nothing to add", "<missing>", "  ", 1, "******\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path, so the file of the case before has to go, or the missing-file
        // cases would start from it. The result is not checked, as there is nothing to remove
        // before the first case.
        RemoveFile(machine.suite.FinishListPath);
        if (c.before != "<missing>") Finishes(c.before);
        ASSERT_TRUE(Succeeded(UpdateFinishList(machine.suite.FinishListPath, c.finish, c.mode)));
        EXPECT_EQ(FinishFile(), c.after);
    }
    // A file in another letter case is the one rewritten.
    RemoveFile(machine.suite.FinishListPath);
    const std::string lower = machine.suite.DataDirectory + "Material/finish.lst";
    ASSERT_TRUE(ReplaceFile(lower, "Zinc\r\n******\r\n"));
    ASSERT_TRUE(Succeeded(UpdateFinishList(machine.suite.FinishListPath, "Brass", 1)));
    EXPECT_EQ(ReadFileBytes(lower).value_or(""), "Brass\r\nZinc\r\n******\r\n");
    // A second file made beside finish.lst under the asked-for spelling would raise this count to
    // 3.
    EXPECT_EQ(ListDirectory(machine.suite.DataDirectory + "Material").size(), 2u);  // finish.lst, PUNCH1
}

// Each gap is half the one before, starting from n, with a half rounded to the even neighbour. For
// n = 7, 3.5 goes up to 4, then come 2 and 1. For n = 5, 2.5 goes down to 2, then comes 1. After
// 1, 0.5 rounds to 0 and the run ends, which is also why n = 1 has no gap.
TEST(SortStrings, GapsHalveRoundingHalvesToEven) {
    struct Case {
        int n;
        std::vector<int> gaps;
    } cases[] = {
        {0, {}}, {1, {}}, {2, {1}}, {3, {2, 1}}, {5, {2, 1}}, {6, {3, 2, 1}}, {7, {4, 2, 1}}, {10, {5, 2, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(SortGaps(c.n), c.gaps) << c.n;
}

// Bytes compare as unsigned values: \xE9 is 233 and goes after z, which is 122. As a signed char
// it would be negative and come first.
TEST(SortStrings, SortsTheFirstNByCharacterCodes) {
    struct Case {
        const char* name;
        Names in;
        // How many leading elements are sorted. With n = 3 the fourth element "0" stays last
        // although its code is the lowest; with n = 9 and two strings the sort has to stop at the
        // size of the array.
        int n;
        Names out;
    } cases[] = {
        {"capitals before small letters", {"zinc", "Zinc", "brass", "Brass", "anodised"}, 5,
         {"Brass", "Zinc", "anodised", "brass", "zinc"}},
        {"digits and blanks by their codes", {"b", "a b", "a", "1", "ab", " z"}, 6, {" z", "1", "a", "a b", "ab", "b"}},
        {"only the first n", {"c", "b", "a", "0"}, 3, {"a", "b", "c", "0"}},
        {"n = 1 changes nothing", {"b", "a"}, 1, {"b", "a"}},
        {"n beyond the array sorts what there is", {"b", "a"}, 9, {"a", "b"}},
        {"bytes above 127 after the letters", {"\xE9t\xE9", "zz", "Zz"}, 3, {"Zz", "zz", "\xE9t\xE9"}},
    };
    for (const auto& c : cases) {
        Names strings = c.in;
        SortStrings(strings, c.n);
        EXPECT_EQ(strings, c.out) << c.name;
    }
}

}  // namespace
}  // namespace tarnivex::test

namespace tarnivex::test {
namespace {

// The sample installation's materials are files as the editor writes them, and its finish list
// is one that the update leaves as it is.
TEST(SampleMaterials, AreInTheEditorsFormAndTheFinishListIsSorted) {
    // Filled by hand because the files lie in the source tree; MaterialMachine would point at an
    // empty temporary folder.
    Suite suite;
    suite.Variant = ProgramVariant::Kalvonis;
    suite.DataDirectory = std::string(TARNIVEX_SOURCE_DIR) + "/data/sample/data/";
    suite.MachineStem = "PUNCH1";
    suite.MaterialDirectory = suite.DataDirectory + "Material/PUNCH1/";
    const ListFill materials = FillMaterialList(suite, "PUNCH1", "", false, true, 1);
    EXPECT_EQ(materials.Items, (Names{"Default", "Aluminium 2.0", "Galvanised 1.0", "Mild Steel 1.5", "Stainless 1.2"}));
    // Item 0 is Default, which the list can put in without a file of that name, so the comparison
    // starts at 1.
    for (std::size_t i = 1; i < materials.Items.size(); ++i) {
        const std::string& name = materials.Items[i];
        const MaterialRecord record = ReadMaterialRecord(suite, name);
        // A round trip: the record read from the file and written out again must equal the file
        // byte for byte, so a different number format or label in the sample shows up here. A file
        // that cannot be read counts as empty and fails the comparison.
        EXPECT_EQ(JoinTextLines(MaterialFileLines(record, suite.Variant)),
                  ReadFileBytes(suite.MaterialDirectory + name + ".mtl").value_or(""))
            << name;
    }
    const std::string finishes = suite.DataDirectory + "Material/Finish.lst";
    EXPECT_EQ(FillFinishList(finishes, "", false, 0).Items, (Names{"Anodised", "Brushed", "Painted", "Zinc"}));
    TempDir dir;
    // The update may rewrite its file, so it works on a copy. Zinc is already listed, so adding it
    // gives the same bytes only if the sample is sorted and ends with its mark.
    ASSERT_TRUE(CopyFileBytes(finishes, dir / "Finish.lst"));
    ASSERT_TRUE(Succeeded(UpdateFinishList(dir / "Finish.lst", "Zinc", 1)));
    EXPECT_EQ(dir.Read("Finish.lst"), ReadFileBytes(finishes).value_or("<missing>"));
}

}  // namespace
}  // namespace tarnivex::test
