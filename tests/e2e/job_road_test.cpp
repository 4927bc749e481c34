// The road of one job on the sample installation: the drawing goes through the program
// generator's job loop (in this process, its dialogs driven offscreen) and the built programs
// it starts and waits for (auto-reposition, the material program, the post processor). The NC
// program is compared with a golden file under golden/; `e2e_tests --rewrite-golden` writes
// the outputs there instead (check every changed line by hand before committing them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "platform/qt/qt_text.h"
#include "fixtures/forms_app.h"
#include "fixtures/golden_file.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "platform/process.h"
#include "program/generator/creation_run.h"
#include "program/generator/forms/header_form.h"
#include "program/generator/forms/name_form.h"
#include "program/generator/forms/turret_form.h"
#include "drawing/bind.h"
#include "drawing/drawing_file.h"
#include "drawing/entity_fields.h"
#include "fixtures/drawing_builder.h"
#include "program/generator/bend_data.h"
#include "program/job/work_files.h"
#include "material/punch_settings.h"
#include "fixtures/record_listing.h"

namespace tarnivex {
namespace {

std::string GoldenPath(const std::string& name) { return std::string(TARNIVEX_SOURCE_DIR) + "/tests/e2e/golden/" + name; }

// The dialog answers of one job.
struct Answers {
    std::string drawing;                // picked in the job dialog
    std::vector<std::string> header;    // typed into the header dialog's fields, in order
    bool sort = false;                  // the turret dialog's sort option
    bool reposition = false;            // the turret dialog's auto-reposition box
    bool keepReposition = false;        // leave the box as the dialog shows it
    bool cancelTurret = false;          // cancel the turret dialog instead of confirming it
};

// Acts on the real forms, offscreen, as a user would; records what was shown and what the
// header dialog showed before it was typed into.
struct Driver : QtGeneratorDialogs {
    explicit Driver(Answers a) : answers(std::move(a)) {}
    void ShowJobDialog(Suite& suite, Generator& generator, Ui& ui) override {
        shown.push_back("job");
        NameForm form(suite, generator, ui);
        form.Form_Load();
        form.show();
        QApplication::processEvents();
        const auto items = form.NameList->findItems(ToQString(answers.drawing), Qt::MatchFixedString);
        ASSERT_EQ(items.size(), 1) << answers.drawing << " is not in the job dialog's list";
        form.NameList->setCurrentItem(items[0]);
        form.NameOk->click();
    }
    Status ShowHeaderDialog(Suite& suite, Generator& generator, Ui& ui) override {
        shown.push_back("header");
        HeaderForm form(suite, generator, ui);
        if (!form.Form_Load()) return form.Failure();
        form.show();
        for (std::size_t i = 0; i < answers.header.size(); ++i) {
            QLineEdit* field = form.Text[i + 1];
            prefilled.push_back(FromQString(field->text()));
            field->setText(ToQString(answers.header[i]));
        }
        form.HeaderOk->click();
        return form.Failure();
    }
    Status ShowTurretDialog(Suite& suite, Generator& generator, Ui& ui) override {
        shown.push_back("turret");
        TurretForm form(suite, generator, ui);
        if (!form.Form_Load()) return form.Failure();
        form.show();
        QApplication::processEvents();
        if (!form.Unloaded()) {
            repositionTicked.push_back(form.RodexilCheck->isChecked());
            if (const auto* scripted = dynamic_cast<const test::ScriptedUi*>(&ui))
                messagesBeforeConfirming = scripted->messages.size();
            if (answers.cancelTurret) {
                form.LayoutCncl->click();
                return form.Failure();
            }
            form.SortCheck->setChecked(answers.sort);
            if (!answers.keepReposition) form.RodexilCheck->setChecked(answers.reposition);
            form.LayoutOk->click();
        }
        return form.Failure();
    }
    Answers answers;
    std::vector<std::string> shown;
    std::vector<std::string> prefilled;
    std::vector<bool> repositionTicked;  // the box as the turret dialog came up
    std::size_t messagesBeforeConfirming = 0;  // messages shown when the stations were confirmed
};

// A fresh sample installation made by the command a new user runs, with the built programs.
class JobRoad : public ::testing::Test {
protected:
    void SetUp() override {
        test::FormsApp();
        // What the children report goes to the log; dates in the outputs are fixed.
        setenv("TARNIVEX_UI_LOG", boxLog.c_str(), 1);
        setenv("SOURCE_DATE_EPOCH", "1796000000", 1);
        auto install = StartProcess(std::string(TARNIVEX_SOURCE_DIR) + "/scripts/install-sample",
                                    {dir / "site", std::string(TARNIVEX_BINARY_DIR) + "/bin"}, dir.Path());
        ASSERT_TRUE(install);
        ASSERT_EQ(install->Wait(), 0);
        ASSERT_TRUE(MakeDirectories(job));
    }
    void TearDown() override {
        unsetenv("TARNIVEX_UI_LOG");
        unsetenv("SOURCE_DATE_EPOCH");
    }

    // The drawing of the listing, after the entities given first (bend lines lead a drawing).
    void WriteJobDrawing(const std::string& name, const std::vector<std::string>& listing,
                         const std::vector<DrawingEntity>& first = {}) const {
        Drawing drawing = test::DrawingFromListing(listing);
        std::vector<DrawingEntity> leading;
        for (DrawingEntity e : first) {
            BindEntity(e, BindContext{});
            leading.push_back(e);
        }
        drawing.Entities.insert(drawing.Entities.begin(), leading.begin(), leading.end());
        const Status saved = SaveDrawing(job + name + ".drw", drawing);
        ASSERT_TRUE(saved) << saved.Text();
    }

    // One start of the generator with these answers, through to its end.
    Driver Run(const Answers& answers, int exitStatus = 0) {
        Driver driver(answers);
        Suite suite;
        suite.Variant = ProgramVariant::Tarniprg;
        suite.StartDirectory = program;
        Generator generator;
        const CreationRun run = [&driver](Suite& s, Generator& g, Ui& u) { return RunProgramCreation(s, g, u, driver); };
        EXPECT_EQ(GeneratorMain(suite, generator, ui, driver, run), exitStatus);
        return driver;
    }

    // The boxes the children showed since the last call, one line each.
    std::vector<std::string> Boxes() {
        const auto text = ReadFileBytes(boxLog);
        (void)RemoveFile(boxLog);
        std::vector<std::string> lines;
        if (!text) return lines;
        std::string line;
        for (const char c : *text) {
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        return lines;
    }

    // Compares a job file with its golden file, or writes it there when asked.
    void ExpectGolden(const std::string& produced, const std::string& golden) const {
        const auto actual = ReadFileBytes(produced);
        ASSERT_TRUE(actual) << produced << " was not written";
        if (test::RewriteGolden()) {
            ASSERT_TRUE(ReplaceFile(GoldenPath(golden), *actual));
            return;
        }
        const auto expected = ReadFileBytes(GoldenPath(golden));
        ASSERT_TRUE(expected) << GoldenPath(golden) << " is missing";
        EXPECT_TRUE(*expected == *actual) << golden << " differs from " << produced << ":\n"
                                          << test::Differences(*expected, *actual, 5);
    }

    // Nothing of the job is left in the program folder: no work file of the generator, of
    // auto-reposition or of the post, no request for the material program; but those named.
    void ExpectNoWorkFiles(const std::vector<std::string>& kept = {}) const {
        std::vector<std::string> left;
        for (const auto& e : ListDirectory(program)) {
            if (e.isDirectory) continue;
            const std::string stem = ToUpper(e.name.substr(0, e.name.find('.')));
            bool work = EqualsIgnoreCase(e.name, "Settings.cfg") || stem == "REPOSRC" || stem == "REPOTEMP";
            for (const auto pattern : kJobWorkFilePatterns) {
                if (stem == ToUpper(std::string(pattern.substr(0, pattern.find('.'))))) work = true;
            }
            if (work) left.push_back(e.name);
        }
        EXPECT_EQ(left, kept) << "work files left in the program folder";
    }

    std::string Bytes(const std::string& path) const { return ReadFileBytes(path).value_or("<missing>"); }

    // The machine of the configuration, as "File > Select Machine" leaves it: line 4.
    void SelectMachine(int number) const {
        auto lines = ReadTextLines(program + "Tarnivex.cfg");
        ASSERT_TRUE(lines && lines->size() >= 4);
        (*lines)[3] = " " + std::to_string(number) + " ";
        ASSERT_TRUE(WriteTextLines(program + "Tarnivex.cfg", *lines));
    }

    test::TempDir dir;
    const std::string program = dir / "site/program/";
    const std::string job = dir / "site/jobs/PUNCH1/Tarnivex/";
    const std::string combiJob = dir / "site/jobs/COMBI1/Tarnivex/";
    const std::string boxLog = dir / "boxes.log";
    test::ScriptedUi ui;
};

// One clamp setting: single hits with a round and a square tool, the square turned; a linear
// pattern, a grid and an arc pattern; a stop after a hit. Tools of the sample's library.
const std::vector<std::string> kPlate = {
    "material Default",
    "sheet 1000 500",
    "thickness 1.5",
    "clamp 1 300",
    "clamp 2 700",
    "tool R10 A \"Diameter\" 10 0 0 0 type=1 class=20 settings=1",
    "tool R5 A \"Diameter\" 5 0 0 0 type=1 class=20 settings=1",
    "tool S20 B \"Square\" 20 0 0 0 type=2 class=20 settings=1",
    "punch 100 100 R10",
    "punch 200 100 S20 angle=45 end=stop:0",
    "punch 300 100 S20",
    "entity 220 x5=100 y5=200 x6=200 y6=200 p2=25 c1=5 tool=R5 name=Linear Pattern",
    "entity 225 x1=300 y1=200 p2=30 p4=40 c1=3 c2=2 tool=R10 name=Grid Pattern",
    "entity 230 x4=600 y4=250 p1=100 p10=0 p11=90 p12=30 c1=4 tool=R5 name=Arc Pattern",
};

TEST_F(JobRoad, PlateOnOneClampSettingThenSortedInTheSameInstallation) {
    // The installed sample holds PLATE for a new user to try: it is the drawing of the listing.
    const std::string installed = Bytes(job + "PLATE.drw");
    WriteJobDrawing("PLATE", kPlate);
    if (test::RewriteGolden()) {
        ASSERT_TRUE(ReplaceFile(std::string(TARNIVEX_SOURCE_DIR) + "/data/sample/jobs/PUNCH1/Tarnivex/PLATE.drw",
                                Bytes(job + "PLATE.drw")));
    } else {
        EXPECT_TRUE(installed == Bytes(job + "PLATE.drw")) << "the sample's PLATE.drw is not the listing's drawing";
    }
    const Driver first = Run({"PLATE", {"ORD-1042", "Ann"}, false, false});
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(first.shown, (std::vector<std::string>{"job", "header", "turret"}));
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    ExpectGolden(job + "PLATE.prg", "PLATE.prg");
    ExpectGolden(job + "PLATE.rpt", "PLATE.rpt");
    ExpectGolden(job + "PLATE.seq", "PLATE.seq");
    EXPECT_EQ(Bytes(job + "PLATE.usr"), "ORDER,ORD-1042\r\nOPERATOR,Ann\r\n******\r\n");
    EXPECT_EQ(Bytes(program + "Lastfile.lst"), "Tarnivex\r\nPLATE\r\n******\r\n");
    ExpectNoWorkFiles();

    // Again, sorted: the header comes filled from the values beside the drawing, the stations
    // from the saved sequence, and the program is punched tool by tool in sequence order.
    ui.Answer(MessageAnswer::Yes);  // overwrite the program of the first run
    const Driver sorted = Run({"PLATE", {"ORD-1043", "Ann"}, true, false});
    ASSERT_EQ(ui.Texts(), std::vector<std::string>{"Program \"PLATE\"\n\nAlready Exists!  Overwrite it ?"});
    EXPECT_EQ(sorted.shown, (std::vector<std::string>{"job", "header", "turret"}));
    EXPECT_EQ(sorted.prefilled, (std::vector<std::string>{"ORD-1042", "Ann"}));
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    ExpectGolden(job + "PLATE.prg", "PLATE-sorted.prg");
    EXPECT_EQ(Bytes(job + "PLATE.seq"), Bytes(GoldenPath("PLATE.seq")));
    EXPECT_EQ(Bytes(job + "PLATE.usr"), "ORDER,ORD-1043\r\nOPERATOR,Ann\r\n******\r\n");
    EXPECT_EQ(Bytes(program + "Lastfile.lst"), "Tarnivex\r\nPLATE\r\n******\r\n");
    ExpectNoWorkFiles();
}

// The user's punching settings: "Default" (feed 80 %), "Slow" (40 %) and "Fast" (120 %), as the
// material program keeps them: 186 bytes.
std::string UserSettingsStore() {
    std::string bytes;
    for (const auto& [name, feed] : std::vector<std::pair<std::string, std::int16_t>>{{"Default", 80}, {"Slow", 40}, {"Fast", 120}}) {
        PunchSettings set;
        set.Flag = -1;
        set.Name = name + std::string(kSettingsNameWidth - name.size(), ' ');
        set.AllowNibbling = -1;
        set.FeedPercent = feed;
        bytes += EncodeSettings(set, ProgramVariant::Kalvonis);
    }
    return bytes;
}

// The plate with its round 5 tool in the user's set 3.
std::vector<std::string> PlateWithSetThree() {
    std::vector<std::string> listing = kPlate;
    listing[6] = "tool R5 A \"Diameter\" 5 0 0 0 type=1 class=20 settings=3";
    return listing;
}

// A store that cannot be read, is empty, is cut short or holds random bytes in a set used to be
// taken for empty and written over with one default record, or posted set 3's tool with set 1's
// feed or a feed made of the bytes. Now the job stops where the material program meets it: the
// old program stays and the message names the store and the record.
TEST_F(JobRoad, ADamagedPunchingSettingsStoreStopsTheJobAndKeepsTheOldProgram) {
    const std::string store = dir / "site/data/Material/PUNCH1/Punch.stg";
    const std::string sound = UserSettingsStore();
    ASSERT_EQ(sound.size(), 186u);
    std::string randomSet = sound;
    std::mt19937 bytes(108);
    for (std::size_t i = 124; i < 186; ++i) randomSet[i] = static_cast<char>(bytes() & 0xFF);
    const auto flag = static_cast<std::int16_t>(static_cast<std::uint8_t>(randomSet[124]) |
                                                static_cast<std::uint8_t>(randomSet[125]) << 8);
    ASSERT_NE(flag, -1);
    ASSERT_NE(flag, 0);
    struct Case {
        const char* name;
        std::function<void()> damage;
        std::string message;  // the material program's, as its log line has it
    };
    const Case cases[] = {
        {"a folder", [&] { ASSERT_TRUE(RemoveFile(store) && MakeDirectory(store)); },
         "Punching Settings Cannot Be Read (Is a directory) :\\n\\n" + store},
        {"empty", [&] { ASSERT_TRUE(ReplaceFile(store, "")); }, "Punching Settings Store Is Empty :\\n\\n" + store},
        {"cut at 100 of 186 bytes", [&] { ASSERT_TRUE(ReplaceFile(store, sound.substr(0, 100))); },
         "Punching Settings Store Is Cut Short: 100 Bytes Are Not Whole Records Of 62 :\\n\\n" + store + ", record 2"},
        {"random bytes in set 3", [&] { ASSERT_TRUE(ReplaceFile(store, randomSet)); },
         "Damaged Punching Settings: Flag Is " + std::to_string(flag) + ", Not -1 Or 0 :\\n\\n" + store + ", record 3"},
    };
    WriteJobDrawing("PLATE", PlateWithSetThree());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ReplaceFile(job + "PLATE.prg", "old program\r\n"));
        std::filesystem::remove_all(store);
        ASSERT_TRUE(ReplaceFile(store, sound));
        c.damage();
        const std::string damaged = Bytes(store);
        ui.messages.clear();
        ui.Answer(MessageAnswer::Yes);  // overwrite the old program
        ui.Answer(MessageAnswer::Ok);   // the job is stopped
        Run({"PLATE", {"ORD-1042", "Ann"}, false, false}, 1);
        ASSERT_EQ(ui.messages.size(), 2u);
        EXPECT_NE(ui.messages[1].text.find("Material Program ended with status 1"), std::string::npos) << ui.messages[1].text;
        EXPECT_NE(ui.messages[1].text.find("Program Creation Aborted"), std::string::npos) << ui.messages[1].text;
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Kalvonis\tTarnivex\t" + c.message +
                                                    "\\n\\nThe Program Cannot Continue !\tOK\tOK"});
        EXPECT_EQ(Bytes(job + "PLATE.prg"), "old program\r\n");
        EXPECT_EQ(Bytes(store), damaged);
    }
    // Sound again, the job runs through and set 3's feed reaches its tool.
    std::filesystem::remove_all(store);
    ASSERT_TRUE(ReplaceFile(store, sound));
    ui.messages.clear();
    ui.Answer(MessageAnswer::Yes);
    Run({"PLATE", {"ORD-1042", "Ann"}, false, false});
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Program \"PLATE\"\n\nAlready Exists!  Overwrite it ?"});
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    const std::string program = Bytes(job + "PLATE.prg");
    EXPECT_NE(program.find(" F80\r\n"), std::string::npos) << program;
    EXPECT_NE(program.find(" F120\r\n"), std::string::npos) << program;
    EXPECT_EQ(Bytes(store), sound);
}

// A post-parameter file of random bytes, or a huge one, named no parameter the post processor
// knows: every punch lost its feed without a word. Now the export stops the job naming the file
// and the line, and the old program stays.
TEST_F(JobRoad, ADamagedPostParameterFileStopsTheJobAndKeepsTheOldProgram) {
    const std::string prm = dir / "site/data/Data/PUNCH1.prm";
    const std::string sound = Bytes(prm);
    const std::string head = "Post Parameters Available (Yes / No)         : Yes\r\nPost Parameter Names\r\n";
    std::string random;
    std::mt19937 bytes(5);
    for (int i = 0; i < 4096; ++i) random += static_cast<char>(bytes() & 0xFF);
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"random bytes after the switch", head + random,
         "Not A Post Parameter Line: It Holds A Control Character :\\n\\n" + prm + ", line 3"},
        {"huge", head + std::string(8 << 20, 'M'),
         "Post Parameter File Is Cut Short: It Has No End Line \"******\" :\\n\\n" + prm + ", line 4"},
    };
    WriteJobDrawing("PLATE", kPlate);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ReplaceFile(job + "PLATE.prg", "old program\r\n"));
        ASSERT_TRUE(ReplaceFile(prm, c.text));
        ui.messages.clear();
        ui.Answer(MessageAnswer::Yes);
        ui.Answer(MessageAnswer::Ok);
        Run({"PLATE", {"ORD-1042", "Ann"}, false, false}, 1);
        ASSERT_EQ(ui.messages.size(), 2u);
        EXPECT_NE(ui.messages[1].text.find("Material Program ended with status 1"), std::string::npos) << ui.messages[1].text;
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Kalvonis\tTarnivex\t" + c.message +
                                                    "\\n\\nThe Program Cannot Continue !\tOK\tOK"});
        EXPECT_EQ(Bytes(job + "PLATE.prg"), "old program\r\n");
        EXPECT_EQ(Bytes(prm), c.text);
    }
    ASSERT_TRUE(ReplaceFile(prm, sound));
    ui.messages.clear();
    ui.Answer(MessageAnswer::Yes);
    Run({"PLATE", {"ORD-1042", "Ann"}, false, false});
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    ExpectGolden(job + "PLATE.prg", "PLATE.prg");
}

// A turret index that cannot be read, or a default-turret line of a huge drawing-defaults file,
// dropped the preset turret without a word: the job went on with T1/T15/T2 where the preset
// gives T3/T16/T1. Now the turret dialog says why before the stations are confirmed; the user
// here cancels, and the old program stays.
TEST_F(JobRoad, APresetTurretThatCannotBeReadIsToldBeforeTheStationsAreConfirmed) {
    const std::string index = dir / "site/data/Turrets/PUNCH1/Full Library.lkp";
    const std::string drp = dir / "site/data/Data/PUNCH1.drp";
    const std::string soundIndex = Bytes(index);
    const std::string soundDrp = Bytes(drp);
    std::string random;
    std::mt19937 bytes(6);
    for (int i = 0; i < 2048; ++i) random += static_cast<char>(bytes() & 0xFF);
    random += "\r\n******\r\n";
    std::string huge;
    for (int n = 1; n <= 40000; ++n) huge += "Turret " + std::to_string(n) + ", 1 \r\n";
    struct Case {
        const char* name;
        std::function<void()> damage;
        std::string fault;
    };
    const Case cases[] = {
        {"empty index", [&] { ASSERT_TRUE(ReplaceFile(index, "")); }, index + ": Turret Index Is Empty"},
        {"random index", [&] { ASSERT_TRUE(ReplaceFile(index, random)); },
         index + ", line 1: Not A Turret Index Line: It Holds A Control Character"},
        {"huge index", [&] { ASSERT_TRUE(ReplaceFile(index, huge + "******\r\n")); },
         index + ", line 32768: Turret Index Holds More Entries Than There Are Turret Numbers"},
        {"index a folder", [&] { ASSERT_TRUE(RemoveFile(index) && MakeDirectory(index)); },
         index + ": Turret Index Cannot Be Read (Is a directory)"},
        {"huge drawing defaults", [&] {
             std::string text = soundDrp;
             text.replace(text.find("Standard Turret"), 15, std::string(1 << 20, 'S'));
             ASSERT_TRUE(ReplaceFile(drp, text));
         },
         drp + ", line 9: The Default Turret Name Is Longer Than 32 Characters"},
    };
    WriteJobDrawing("PLATE", kPlate);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ReplaceFile(job + "PLATE.prg", "old program\r\n"));
        std::filesystem::remove_all(index);
        ASSERT_TRUE(ReplaceFile(index, soundIndex));
        ASSERT_TRUE(ReplaceFile(drp, soundDrp));
        c.damage();
        ui.messages.clear();
        ui.Answer(MessageAnswer::Yes);  // overwrite the old program
        ui.Answer(MessageAnswer::Ok);    // the preset turret could not be read
        Answers answers{"PLATE", {"ORD-1042", "Ann"}, false, false};
        answers.cancelTurret = true;
        const Driver driver = Run(answers);
        EXPECT_EQ(driver.shown, (std::vector<std::string>{"job", "header", "turret"}));
        ASSERT_EQ(ui.messages.size(), 2u);
        EXPECT_EQ(driver.messagesBeforeConfirming, 2u) << "told before the stations were confirmed";
        EXPECT_EQ(ui.messages[1].text, "The Preset Turret Could Not Be Read.\n\n" + c.fault +
                                           "\n\nThe stations are given without it: check them before you confirm them.");
        EXPECT_EQ(Boxes(), std::vector<std::string>{});
        EXPECT_EQ(Bytes(job + "PLATE.prg"), "old program\r\n");
    }
}

// Longer than the X travel, with hits in the clamp band and a pattern over the whole length.
const std::vector<std::string> kRail = {
    "material Default",
    "sheet 3000 400",
    "thickness 1.5",
    "clamp 1 300",
    "clamp 2 1200",
    "tool R10 A \"Diameter\" 10 0 0 0 type=1 class=20 settings=1",
    "tool S20 B \"Square\" 20 0 0 0 type=2 class=20 settings=1",
    "punch 100 200 R10",
    "punch 320 12 R10",
    "punch 1210 15 R10",
    "entity 220 x5=200 y5=300 x6=2800 y6=300 p2=200 c1=14 tool=R10 name=Linear Pattern",
    "punch 2900 200 S20",
};

TEST_F(JobRoad, RailIsRepositionedAndItsCopyLeftInTheJobFolder) {
    WriteJobDrawing("RAIL", kRail);
    const Driver driver = Run({"RAIL", {"ORD-77", "Bo"}, false, true});
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(driver.shown, (std::vector<std::string>{"job", "header", "turret"}));
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    ExpectGolden(job + "RAIL.prg", "RAIL.prg");
    ExpectGolden(job + "RAIL.rpt", "RAIL.rpt");
    ExpectGolden(job + "RAIL.seq", "RAIL.seq");
    EXPECT_EQ(Bytes(job + "RAIL.usr"), "ORDER,ORD-77\r\nOPERATOR,Bo\r\n******\r\n");
    EXPECT_TRUE(FileExists(job + "Repositioned.drw"));
    EXPECT_EQ(Bytes(program + "Lastfile.lst"), "Tarnivex\r\nRAIL\r\n******\r\n");
    ExpectNoWorkFiles();
}

TEST_F(JobRoad, RailWithAPunchOffTheSheetStopsAtAutoReposition) {
    std::vector<std::string> listing = kRail;
    listing.push_back("punch 3050 200 R10");
    WriteJobDrawing("RAIL", listing);
    const Driver driver = Run({"RAIL", {"ORD-78", "Bo"}, false, true});
    EXPECT_TRUE(ui.messages.empty());  // the generator adds no message of its own
    EXPECT_EQ(driver.shown, (std::vector<std::string>{"job", "header", "turret"}));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Rodexil\tTarnivex\tAuto-Reposition Not Possible\\n"
                                                "Due To Punches Off The Sheet\tOK\tOK"});
    EXPECT_FALSE(FileExists(job + "RAIL.prg"));
    EXPECT_FALSE(FileExists(job + "RAIL.rpt"));
    EXPECT_FALSE(FileExists(job + "Repositioned.drw"));
    EXPECT_EQ(Bytes(program + "Lastfile.lst"), "Tarnivex\r\nRAIL\r\n******\r\n");
    // Auto-reposition leaves its copy of the drawing when it stops; its next run deletes it.
    ExpectNoWorkFiles({"RepoSrc.drw"});
}

// A bent part: the bend line at x = 200 (record 2) with its bend file; what the file lists on the
// far side moves by the sample material's allowance for 90 degrees at 1.5 mm (2.5 mm) along the
// bend's displacement direction, 180 degrees: towards the line.
const std::vector<std::string> kBracket = {
    "material Default",
    "sheet 400 200",
    "thickness 1.5",
    "clamp 1 300",
    "clamp 2 700",
    "tool R10 A \"Diameter\" 10 0 0 0 type=1 class=20 settings=1",
    "punch 100 100 R10",
    "punch 300 100 R10",
    "entity 220 x5=150 y5=50 x6=230 y6=50 p2=20 c1=5 tool=R10 name=Linear Pattern",
};

TEST_F(JobRoad, BracketIsUnfoldedAtItsBendLine) {
    DrawingEntity bend = test::MakeLine(kCodeLineLike, 200, 0, 200, 200);
    const BendLineFields fields(bend);
    fields.BendNumber() = 1;  // bend 1: its records are in "BRACKET.b01"
    fields.Thickness() = 1.5f;
    fields.BendAngle() = 90;
    fields.ShiftDirection() = 180;
    fields.Active() = 1;
    WriteJobDrawing("BRACKET", kBracket, {bend});
    // Beyond the bend: the second hit and the pattern that crosses the line.
    ASSERT_TRUE(ReplaceFile(job + "BRACKET.b01", BendLineRecordBytes({4, -1}) + BendLineRecordBytes({5, -1})));
    const Driver driver = Run({"BRACKET", {"ORD-5", "Cy"}, false, false});
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(driver.shown, (std::vector<std::string>{"job", "header", "turret"}));
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    ExpectGolden(job + "BRACKET.prg", "BRACKET.prg");
    EXPECT_TRUE(FileExists(job + "BRACKET.rpt"));
    EXPECT_EQ(Bytes(job + "BRACKET.usr"), "ORDER,ORD-5\r\nOPERATOR,Cy\r\n******\r\n");
    EXPECT_EQ(Bytes(program + "Lastfile.lst"), "Tarnivex\r\nBRACKET\r\n******\r\n");
    ExpectNoWorkFiles();
}

// The sample's multipart job for the punching and laser machine, as a new user runs it: Combi
// One chosen, "Nest" picked; the machine has no header fields and ticks auto-reposition, which
// runs with the machine's reposition settings; the tools come from its library.
TEST_F(JobRoad, CombiOneNestRunsWithAutoRepositionAsTheDialogOffersIt) {
    SelectMachine(2);
    const Driver driver = Run({"Nest", {}, false, true, true});
    for (const auto& m : ui.messages) ADD_FAILURE() << m.text;
    EXPECT_EQ(driver.shown, (std::vector<std::string>{"job", "turret"}));
    EXPECT_EQ(driver.repositionTicked, std::vector<bool>{true});
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    ExpectGolden(combiJob + "Nest.prg", "Nest.prg");
    ExpectGolden(combiJob + "Nest.seq", "Nest.seq");
    ExpectGolden(combiJob + "Nest.rpt", "Nest.rpt");
    EXPECT_TRUE(FileExists(combiJob + "Repositioned.drw"));
    EXPECT_EQ(Bytes(program + "Lastfile.lst"), "Tarnivex\r\nNest\r\n******\r\n");
    ExpectNoWorkFiles();
}

// The sample's plate with the custom shape "Keyhole" twice, tooled from the punching machine's
// shape library, and a round hole; auto-reposition as the dialog offers it (ticked) places the
// clamps.
TEST_F(JobRoad, KeyplateRunsWithItsCustomShapesFromTheShapeLibrary) {
    const Driver driver = Run({"KEYPLATE", {"ORD-9", "Di"}, false, true, true});
    EXPECT_EQ(driver.repositionTicked, std::vector<bool>{true});
    for (const auto& m : ui.messages) ADD_FAILURE() << m.text;
    EXPECT_EQ(driver.shown, (std::vector<std::string>{"job", "header", "turret"}));
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    ExpectGolden(job + "KEYPLATE.prg", "KEYPLATE.prg");
    ExpectGolden(job + "KEYPLATE.seq", "KEYPLATE.seq");
    EXPECT_EQ(Bytes(program + "Lastfile.lst"), "Tarnivex\r\nKEYPLATE\r\n******\r\n");
    ExpectNoWorkFiles();
}

// The multipart job's parts are drawings of the job folder too, each a job of its own.
class CombiOnePart : public JobRoad, public ::testing::WithParamInterface<std::string> {};

TEST_P(CombiOnePart, RunsAloneAsAJobOfItsOwn) {
    const std::string part = GetParam();
    SelectMachine(2);
    const Driver driver = Run({part, {}, false, false, true});
    for (const auto& m : ui.messages) ADD_FAILURE() << m.text;
    EXPECT_EQ(driver.shown, (std::vector<std::string>{"job", "turret"}));
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    ExpectGolden(combiJob + part + ".prg", "COMBI1-" + part + ".prg");
    EXPECT_EQ(Bytes(program + "Lastfile.lst"), "Tarnivex\r\n" + part + "\r\n******\r\n");
    ExpectNoWorkFiles();
}

INSTANTIATE_TEST_SUITE_P(Part, CombiOnePart, ::testing::Values("Bracket", "Cover"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace tarnivex
