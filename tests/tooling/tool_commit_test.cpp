#include "material/material_request.h"
#include "tooling/tool_commit.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/record_io.h"
#include "drawing/drawing_file.h"
#include "chosen_tools.h"
#include "fixtures/file_size_limit.h"
#include "fixtures/forked_child.h"
#include "fixtures/rival_saves.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "tooling/library_files.h"
#include "tooling/tool_editor.h"
#include "tooling/tool_library.h"
#include "tooling/tool_settings.h"

namespace tarnivex {
namespace {

ToolRecord Special(const std::string& name, StationPair station = {1, 10}) {
    ToolRecord t;
    t.ShapeCode = "S";
    t.ShapeName = FixedName(name);
    t.Dims = {12, 12, 0, 0};
    t.Stations[0] = station;
    t.Angles[0] = 0;
    t.SettingsIndex = 1;
    return t;
}

std::vector<std::string> Names(const std::string& path) {
    std::vector<std::string> names;
    const auto records = ReadToolFile(path);
    for (const ToolRecord& t : records.value()) names.push_back(TrimFixedText(t.ShapeName));
    return names;
}

// A special tool's drawing: a header whose first two parameters are the tool's sizes.
void Drawing(const std::string& path, float x, float y) {
    DrawingFile file;
    ASSERT_TRUE(file.Open(path, DrawingFile::Mode::Create)) << file.Error();
    DrawingHeader header;
    header.RecordCount = 1;
    header.Params(kHeaderSheetX) = x;
    header.Params(kHeaderSheetY) = y;
    ASSERT_TRUE(file.Write(1, header));
    ASSERT_TRUE(file.Close());
}

class SpecialTools : public ::testing::Test {
protected:
    std::string Base() const { return dir / "Shop."; }
    void Index(const std::vector<SpecialToolEntry>& entries) { ASSERT_TRUE(WriteSpecialToolIndex(Base() + "lkp", entries)); }
    test::TempDir dir;
    std::array<DefaultToolRecord, 4> defaults{};
};

TEST_F(SpecialTools, TheAddListOffersDrawnToolsNotYetInTheLibrary) {
    EXPECT_TRUE(SpecialToolsToAdd(Base())->empty());  // no index, no shape file
    dir.WriteLines("Shop.lkp", {"FLANGE, 3 ", " , 9 ", "Anchor, 5 ", "TWENTY CHARACTERS 20, 6 ", "EIGHTEEN CHARS 18X, 8 ",
                                "HOOK, 4 ", "flange, 10 ", "******", "AFTER, 11 "});
    ASSERT_TRUE(WriteToolFile(Base() + "S", {Special("Anchor"), Special("Clip")}));
    const auto names = SpecialToolsToAdd(Base());
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, (std::vector<std::string>{"FLANGE", "EIGHTEEN CHARS 18X", "HOOK", "flange"}));
    // The name longer than a record holds is never offered, and is named with the rule.
    EXPECT_EQ(SpecialToolNamesTooLong(Base()), (std::vector<std::string>{"TWENTY CHARACTERS 20"}));
    EXPECT_EQ(SpecialToolNamesTooLongText(SpecialToolNamesTooLong(Base())),
              "\"TWENTY CHARACTERS 20\" Cannot Be Added: Its Name Has 20 Characters !\n"
              "A Special Tool's Name Has At Most 18 Characters: Draw It Again Under A Shorter Name.");

    // A record without a station still counts as present: the name was added once.
    ASSERT_TRUE(WriteToolFile(Base() + "S", {Special("FLANGE", {0, 0}), Special("HOOK"), Special("flange"),
                                             Special("EIGHTEEN CHARS 18X"), Special("Anchor")}));
    EXPECT_TRUE(SpecialToolsToAdd(Base())->empty());
}

TEST_F(SpecialTools, DeletingRemovesIndexLinesAndDrawingsOthersKeepTheirNumbers) {
    Index({{"CLIP", 7}, {"FLANGE", 3}, {"HOOK", 4}, {"FLANGE", 12}});
    dir.Write("Shop.3", "drawing 3");
    dir.Write("Shop.4", "drawing 4");
    dir.Write("Shop.12", "drawing 12");
    ASSERT_TRUE(WriteToolFile(Base() + "S", {Special("CLIP"), Special("FLANGE"), Special(""), Special("HOOK")}));
    const Status deleted = DeleteTools(Base(), 'S', test::Listed(Base() + "S", {1, 2}), defaults);
    ASSERT_TRUE(deleted) << deleted.Text();
    EXPECT_EQ(Names(Base() + "S"), std::vector<std::string>{"HOOK"});  // the blank one is gone too
    EXPECT_EQ(dir.Read("Shop.lkp"), "HOOK, 4 \r\n******\r\n");
    EXPECT_FALSE(FileExists(Base() + "3"));
    EXPECT_FALSE(FileExists(Base() + "12"));
    EXPECT_TRUE(FileExists(Base() + "4"));  // CLIP's drawing 7 was never there: no error
}

TEST_F(SpecialTools, NothingIsDeletedBeforeTheFilesNamingItAreReplaced) {
    // The new shape file cannot be written: index and drawings stay.
    Index({{"FLANGE", 3}, {"HOOK", 4}});
    dir.Write("Shop.3", "drawing 3");
    ASSERT_TRUE(WriteToolFile(Base() + "S", {Special("FLANGE"), Special("HOOK"), Special("PIN")}));
    const std::string shape = dir.Read("Shop.S"), index = dir.Read("Shop.lkp");
    {
        const std::vector<ChosenTool> first = test::Listed(Base() + "S", {1});
        test::FileSizeLimit limit(100);
        EXPECT_FALSE(DeleteTools(Base(), 'S', first, defaults));
    }
    EXPECT_EQ(dir.Read("Shop.S"), shape);
    EXPECT_EQ(dir.Read("Shop.lkp"), index);
    EXPECT_TRUE(FileExists(Base() + "3"));

    // The new index cannot be written: the shape file and the drawing stay too.
    std::vector<SpecialToolEntry> many{{"FLANGE", 3}};
    for (int i = 0; i < 20; ++i) many.push_back({"LONG NAMED TOOL " + std::to_string(i), static_cast<std::int16_t>(20 + i)});
    Index(many);
    const std::string bigIndex = dir.Read("Shop.lkp");
    ASSERT_GT(bigIndex.size(), 300u);
    {
        const std::vector<ChosenTool> first = test::Listed(Base() + "S", {1});
        test::FileSizeLimit limit(200);  // room for the shape file, not for the index
        const Status failed = DeleteTools(Base(), 'S', first, defaults);
        EXPECT_FALSE(failed);
        EXPECT_EQ(failed.File, Base() + "lkp");
    }
    EXPECT_EQ(Names(Base() + "S"), (std::vector<std::string>{"FLANGE", "HOOK", "PIN"}));
    EXPECT_EQ(dir.Read("Shop.lkp"), bigIndex);
    EXPECT_TRUE(FileExists(Base() + "3"));
}

// Two tool libraries delete a special tool each at once: the other HOOK, this one CLIP. This one
// read the index before it waited for its turn on the shape file, and wrote it back from that
// read once the other had deleted HOOK: HOOK's line stood again, naming a drawing that was gone.
// Now each reads the index under the turns it changes it in: both lines go, and both drawings.
TEST_F(SpecialTools, TwoDeletionsAtOnceKeepEachOthersIndexChange) {
    for (const bool hookFirst : {true, false}) {
        SCOPED_TRACE(hookFirst ? "HOOK held first" : "CLIP held first");
        Index({{"CLIP", 7}, {"FLANGE", 3}, {"HOOK", 4}});
        for (const char* n : {"Shop.3", "Shop.4", "Shop.7"}) dir.Write(n, "drawing");
        ASSERT_TRUE(WriteToolFile(Base() + "S", {Special("CLIP"), Special("FLANGE"), Special("HOOK")}));
        const std::vector<ChosenTool> clip = test::Listed(Base() + "S", {1});
        const std::vector<ChosenTool> hook = test::Listed(Base() + "S", {3});
        const auto deletes = [&](const std::vector<ChosenTool>& chosen) {
            return [&, chosen] { return DeleteTools(Base(), 'S', chosen, defaults) ? 0 : 1; };
        };
        const test::RivalEnds ends = hookFirst ? test::RunRivalSaves(deletes(hook), deletes(clip))
                                               : test::RunRivalSaves(deletes(clip), deletes(hook));
        EXPECT_EQ(ends.First, ProcessEnd{});
        EXPECT_EQ(ends.Second, ProcessEnd{});
        EXPECT_EQ(Names(Base() + "S"), std::vector<std::string>{"FLANGE"});
        EXPECT_EQ(dir.Read("Shop.lkp"), "FLANGE, 3 \r\n******\r\n");
        EXPECT_FALSE(FileExists(Base() + "4"));
        EXPECT_FALSE(FileExists(Base() + "7"));
        EXPECT_TRUE(FileExists(Base() + "3"));
    }
}

// The add list offered CLIP, which no record of the special shape file carried then. Another
// tool library added CLIP meanwhile, or the drawing program took it out of the index: the add
// wrote a second CLIP, or a tool without a drawing. Now it finds the library changed under its
// turns, says so, and saves nothing.
TEST_F(SpecialTools, AnAddFromTheListIsSavedOnlyWhileTheNameIsStillDrawnAndNotYetInTheLibrary) {
    const auto add = [&](const std::string& name) {
        return InsertOrReplaceTool(Base(), 'S', Special(name), nullptr, ToolInsertionRule::Name, false, defaults);
    };
    const struct {
        const char* what;
        std::function<void()> meanwhile;
        std::vector<std::string> after;
        const char* told;  // "" when CLIP is added
    } cases[] = {
        {"nothing changed", [] {}, {"CLIP", "HOOK"}, ""},
        {"another tool library added another tool",
         [&] {
             test::ForkedChild other([&] { return add("FLANGE") ? 0 : 1; });
             ASSERT_EQ(other.Wait(), ProcessEnd{});
         },
         {"CLIP", "FLANGE", "HOOK"}, ""},
        {"another tool library added CLIP",
         [&] {
             test::ForkedChild other([&] { return add("CLIP") ? 0 : 1; });
             ASSERT_EQ(other.Wait(), ProcessEnd{});
         },
         {"CLIP", "HOOK"}, "Tool CLIP Is In It Already."},
        {"the drawing program took CLIP out of the index", [&] { Index({{"FLANGE", 3}}); }, {"HOOK"},
         "Tool CLIP Is No Longer There As Listed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Index({{"CLIP", 7}, {"FLANGE", 3}});
        ASSERT_TRUE(WriteToolFile(Base() + "S", {Special("HOOK")}));
        ASSERT_EQ(*SpecialToolsToAdd(Base()), (std::vector<std::string>{"CLIP", "FLANGE"}));
        c.meanwhile();
        const auto added = add("CLIP");
        EXPECT_EQ(Names(Base() + "S"), c.after);
        if (std::string(c.told).empty()) {
            EXPECT_TRUE(added) << added.Failure().Text();
            continue;
        }
        ASSERT_FALSE(added);
        EXPECT_EQ(added.Failure().Text(), Base() + "S: The Library Has Changed Since Its List Was Read: " + c.told +
                                              "\n\nNothing Was Saved. Open The List Again To See The Library As It Is Now.");
    }
}

TEST_F(SpecialTools, TheQuestionPutsTheCountRightAfterDelete) {
    EXPECT_EQ(DeleteToolsQuestion(3), "Delete3 Tool(s) ?");
    EXPECT_EQ(DeleteToolsQuestion(12), "Delete12 Tool(s) ?");
}

TEST_F(SpecialTools, SizesComeFromTheDrawingHeaderOrAreTwelve) {
    Index({{"FLANGE", 3}, {"HOOK", 4}, {"ODD", 5}, {"BROKEN", 6}, {"NEGATIVE", -2}, {"ZERO", 0}});
    Drawing(Base() + "3", 40.126f, 12.5f);
    Drawing(Base() + "5", std::numeric_limits<float>::quiet_NaN(), 3);
    dir.Write("Shop.6", std::string(100, 'x'));  // not a whole record
    dir.Write("Shop.0", "x");
    struct Case {
        const char* name;
        std::array<double, 2> sizes;
    } cases[] = {
        {"FLANGE", {40.13, 12.5}}, {"HOOK", {12, 12}},     {"ODD", {12, 12}}, {"BROKEN", {12, 12}},
        {"NEGATIVE", {12, 12}},    {"ZERO", {12, 12}},     {"flange", {12, 12}}, {"MISSING", {12, 12}},
    };
    for (const Case& c : cases) EXPECT_EQ(SpecialToolSizes(Base(), c.name), c.sizes) << c.name;
    std::filesystem::remove(Base() + "lkp");
    EXPECT_EQ(SpecialToolSizes(Base(), "FLANGE"), (std::array<double, 2>{12, 12}));
}

class SpecialEditor : public SpecialTools {
protected:
    void SetUp() override {
        suite.Material.ToolBase = Base();
        StationState& st = suite.Stations;
        st.StationTypes[1] = {1, FixedName("A Station"), 10};
        st.StationTypes[2] = {2, FixedName("B Station"), 25};
        st.PunchTypeList[0] = 2;
        st.PunchTypeList[1] = 1;
        st.PunchTypeList[2] = 2;
        Index({{"FLANGE", 3}, {"B20", 4}, {"A10", 5}, {"B100", 6}});
        Drawing(Base() + "3", 40.126f, 12.5f);
    }
    Result<int> Add(const std::string& name, std::vector<bool> selected = {true, false}, int edit = 0) {
        state.EditRecord = static_cast<std::int16_t>(edit);
        state.SpecialToolName = name;
        const auto load = LoadToolEditor(Shape(), suite, state);
        if (!load) return load.Failure();
        ToolEditorInput in;
        in.Selected = std::move(selected);
        in.SpecialToolName = load->SpecialToolName;
        in.SpecialSizes = load->SpecialSizes;
        in.AngleTexts = {"90", "0"};
        in.SettingsIndex = load->SettingsIndex;
        const ToolEditorVerdict v =
            BuildEditedTool(Shape(), in, load->Stations, suite.Stations, suite.InchDisplay, state.StnLidx);
        if (!v.Tool) return Status::Failure("", v.Refusal);
        const ChosenTool edited = edit > 0 ? test::ListedOne(suite.Material.ToolBase + Shape().Letter, edit) : ChosenTool{};
        return SaveEditedTool(Shape(), suite, *v.Tool, edit > 0 ? &edited : nullptr);
    }
    const ToolEditorShape& Shape() const { return *ToolEditorShapeFor(kSpecialShape); }
    Suite suite;
    ToolLibraryState state;
};

TEST_F(SpecialEditor, LoadShowsTheNameTheDrawingsSizesAndNoRememberedStations) {
    const ToolEditorShape& s = Shape();
    EXPECT_EQ(s.FormName, "ToolS");
    EXPECT_EQ(s.DimFrameCaption, "Tool Name");
    EXPECT_EQ(s.DefaultAngles, std::vector<std::string>{"0"});
    state.StnLidx.fill(true);
    state.SpecialToolName = "FLANGE";
    auto load = LoadToolEditor(s, suite, state);
    ASSERT_TRUE(load);
    EXPECT_EQ(load->Caption, "Add Special");
    EXPECT_EQ(load->DimTexts, std::vector<std::string>{"FLANGE"});
    EXPECT_EQ(load->SpecialSizes, (std::array<double, 2>{40.13, 12.5}));
    EXPECT_EQ(load->Selected, (std::vector<bool>{false, false}));
    EXPECT_FALSE(load->AngFrameEnabled);

    // One entry: selected, the frame by its class.
    suite.Stations.PunchTypeList[0] = 1;
    EXPECT_EQ(LoadToolEditor(s, suite, state)->Selected, std::vector<bool>{true});
    EXPECT_TRUE(LoadToolEditor(s, suite, state)->AngFrameEnabled);
    suite.Stations.PunchTypeList[1] = 2;
    EXPECT_FALSE(LoadToolEditor(s, suite, state)->AngFrameEnabled);
}

TEST_F(SpecialEditor, AddedToolsStandInNameOrderWithTheirDrawingsSizes) {
    suite.InchDisplay = true;  // sizes come from the drawing, in millimetres
    state.StnLidx[1] = true;
    for (const char* name : {"B20", "FLANGE", "A10", "B100"}) ASSERT_TRUE(Add(name)) << name;
    EXPECT_EQ(Names(Base() + "S"), (std::vector<std::string>{"A10", "B100", "B20", "FLANGE"}));
    const auto file = ReadToolFile(Base() + "S").value();
    EXPECT_EQ(file[3].Dims, (std::array<float, 4>{40.13f, 12.5f, 0, 0}));
    EXPECT_EQ(file[0].Dims, (std::array<float, 4>{12, 12, 0, 0}));  // no drawing
    EXPECT_EQ(file[0].Stations[0], (StationPair{1, 10}));
    EXPECT_EQ(file[0].Angles, (std::array<float, 6>{0, 90, kNoAngle, kNoAngle, kNoAngle, kNoAngle}));
    EXPECT_EQ(file[0].ShapeCode, "S");
    // The other editors' remembered selection is neither set nor cleared.
    EXPECT_FALSE(state.StnLidx[0]);
    EXPECT_TRUE(state.StnLidx[1]);
    EXPECT_FALSE(Add("A10", {false, false}));  // no station: refused
    EXPECT_TRUE(state.StnLidx[1]);

    // A name of 20 characters, which the add list never offers, would be cut to 18 and name no
    // drawing of the index: it is not stored.
    Index({{"FLANGE", 3}, {"B20", 4}, {"A10", 5}, {"B100", 6}, {"ABCDEFGHIJKLMNOPQRST", 7}});
    const auto cut = Add("ABCDEFGHIJKLMNOPQRST");
    ASSERT_FALSE(cut);
    EXPECT_NE(cut.Failure().Cause.find("Tool ABCDEFGHIJKLMNOPQR Is No Longer There As Listed"), std::string::npos)
        << cut.Failure().Text();
    EXPECT_EQ(Names(Base() + "S").size(), 4u);
}

// The drawing package names special tools; the name becomes the tool's description in drawings
// and in the comments of the programs made from them, so one that would break a comment is not
// taken into the library.
TEST_F(SpecialEditor, ANameThatWouldBreakAProgramsCommentIsRefused) {
    Index({{"PUNCH (OLD)", 3}, {"50%", 4}, {std::string("TAB\tBED"), 5}, {"FLANGE", 6}});
    for (const std::string name : {"PUNCH (OLD)", "50%", "TAB\tBED"}) {
        const auto added = Add(name);
        ASSERT_FALSE(added) << name;
        EXPECT_EQ(added.Failure().Cause,
                  "Invalid Tool Name !\n\"(\", \")\", \"%\", Control Characters And Non-ASCII "
                  "Characters (Such As Accented Letters) Are Not Allowed.");
    }
    EXPECT_FALSE(FileExists(Base() + "S"));
    ASSERT_TRUE(Add("FLANGE"));
    EXPECT_EQ(Names(Base() + "S"), std::vector<std::string>{"FLANGE"});
}

TEST_F(SpecialEditor, EditingKeepsTheNameAndDropsBlankAndStationlessRecords) {
    ASSERT_TRUE(WriteToolFile(Base() + "S", {Special("A10"), Special(""), Special("FLANGE", {0, 0}), Special("B100"),
                                             Special("B20")}));
    state.SpecialToolName = "something else";
    const auto r = Add("", {false, true}, 4);
    ASSERT_TRUE(r) << r.Failure().Text();
    EXPECT_EQ(Names(Base() + "S"), (std::vector<std::string>{"A10", "B100", "B20"}));
    EXPECT_EQ(*r, 2);
    EXPECT_EQ(ReadToolFile(Base() + "S").value()[1].Stations[0], (StationPair{2, 25}));
    // Edit mode names the tool after its record.
    state.EditRecord = 3;
    const auto load = LoadToolEditor(Shape(), suite, state);
    EXPECT_EQ(load->SpecialToolName, "B20");
    EXPECT_EQ(load->Caption, "Edit Special");
    EXPECT_EQ(load->Selected, (std::vector<bool>{true, false}));
}

// The window's Tool Settings entry.
class SettingsManager : public ::testing::Test {
protected:
    void SetUp() override {
        suite.ProgramDirectory = dir.Path();
        suite.MaterialProgram = "Persolde";
    }
    test::TempDir dir;
    Suite suite;
    test::ScriptedUi ui;
    std::vector<bool> menus;
    std::function<void(bool)> switchMenus = [this](bool e) { menus.push_back(e); };
};

TEST_F(SettingsManager, TheProgramSeesModeFourAndTheRequestIsGoneAfterwards) {
    std::filesystem::create_symlink(FAKE_MATERIAL_PATH, dir / "Persolde");
    dir.WriteLines("Settings.cfg", {"5", "Old", "3", "******"});  // left over: replaced
    RunSettingsManager(suite, ui, switchMenus);
    EXPECT_EQ(dir.Read("FakeMaterial.log"), "start\nrequest 4\nrequest ******\nrequest " + RequestWriterLine(ThisRequestWriter()) + "\nend\n");
    EXPECT_FALSE(FileExists(dir / "Settings.cfg"));
    EXPECT_EQ(menus, (std::vector<bool>{false, true}));
    EXPECT_TRUE(ui.messages.empty());

    // The program deletes the request itself: nothing fails.
    dir.WriteLines("FakeMaterial.cfg", {"delete"});
    RunSettingsManager(suite, ui, switchMenus);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(FileExists(dir / "Settings.cfg"));
}

TEST_F(SettingsManager, AMissingOrBrokenProgramSaysSoAndLeavesNoRequest) {
    ui.Answer(MessageAnswer::Ok);
    RunSettingsManager(suite, ui, switchMenus);
    EXPECT_TRUE(menus.empty());  // the menus never went grey
    EXPECT_FALSE(FileExists(dir / "Settings.cfg"));

    const std::string program = dir.Write("Persolde", "#!/nonexistent/interpreter\n");
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    ui.Answer(MessageAnswer::Ok);
    RunSettingsManager(suite, ui, switchMenus);
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Tool Settings are Unavailable !", "Tool Settings are Unavailable !"}));
    EXPECT_EQ(ui.beeps, 2);
    EXPECT_EQ(menus, (std::vector<bool>{false, true}));
    EXPECT_FALSE(FileExists(dir / "Settings.cfg"));
}

}  // namespace
}  // namespace tarnivex
