// The driver of the job road's end-to-end tests: a fresh sample installation, the generator's
// job loop run in this process with its dialogs driven offscreen as a user would, and the built
// programs it starts. Shared by the test files of the road.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <filesystem>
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
#include "fixtures/nc_comments.h"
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
#include "program/job/job_files.h"
#include "program/job/job_lock.h"
#include "program/job/work_files.h"
#include "frontend/data_files.h"
#include "fixtures/forked_child.h"
#include "common/suite_config.h"
#include "platform/atomic_file.h"
#include "fixtures/read_permissions.h"
#include "material/material_request.h"
#include "material/punch_settings.h"
#include "fixtures/record_listing.h"
#include "fixtures/file_size_limit.h"
#include "program/generator/job_dialog.h"

namespace tarnivex {

// The question before an old program is replaced.
inline const std::string kOverwrite = "Program \"PLATE\"\n\nAlready Exists!  Overwrite it ?";

inline std::string GoldenPath(const std::string& name) { return std::string(TARNIVEX_SOURCE_DIR) + "/tests/e2e/golden/" + name; }

// The program's lines as the control reads them: every CR, LF or CR LF ends one.
inline std::vector<std::string> ControlLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.push_back(line);
            line.clear();
        } else {
            line += text[i];
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The dialog answers of one job.
struct Answers {
    std::string drawing;                // picked in the job dialog
    std::vector<std::string> header;    // typed into the header dialog's fields, in order
    bool sort = false;                  // the turret dialog's sort option
    bool reposition = false;            // the turret dialog's auto-reposition box
    bool keepReposition = false;        // leave the box as the dialog shows it
    std::vector<std::string> headerAgain = {};  // typed again when Ok refused the first values
    bool cancelTurret = false;          // cancel the turret dialog instead of confirming it
    bool okAgainAsTyped = false;        // Ok again, nothing retyped, where a dialog stayed open after Ok
};

// Acts on the real forms, offscreen, as a user would; records what was shown and what the
// header dialog showed before it was typed into.
struct Driver : QtGeneratorDialogs {
    explicit Driver(Answers a) : answers(std::move(a)) {}
    void ShowJobDialog(Suite& suite, Generator& generator, Ui& ui) override {
        if (atJobDialog) atJobDialog();
        shown.push_back("job");
        NameForm form(suite, generator, ui);
        form.Form_Load();
        form.show();
        QApplication::processEvents();
        const auto items = form.NameList->findItems(ToQString(answers.drawing), Qt::MatchFixedString);
        ASSERT_EQ(items.size(), 1) << answers.drawing << " is not in the job dialog's list";
        form.NameList->setCurrentItem(items[0]);
        form.NameOk->click();
        jobDialogOpen.push_back(!form.Unloaded());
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
        if (beforeHeaderOk) beforeHeaderOk();
        form.HeaderOk->click();
        if (!form.Unloaded() && answers.okAgainAsTyped) {
            for (std::size_t i = 0; i < answers.header.size(); ++i) keptHeader.push_back(FromQString(form.Text[i + 1]->text()));
            if (beforeOkAgain) beforeOkAgain();
            form.HeaderOk->click();
        }
        if (!form.Unloaded() && !answers.headerAgain.empty()) {
            headerRefused = true;
            for (std::size_t i = 0; i < answers.headerAgain.size(); ++i)
                form.Text[i + 1]->setText(ToQString(answers.headerAgain[i]));
            form.HeaderOk->click();
        }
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
            if (beforeTurretOk) beforeTurretOk();
            form.LayoutOk->click();
            if (!form.Unloaded() && answers.okAgainAsTyped) {
                turretStayedOpen = true;
                if (beforeOkAgain) beforeOkAgain();
                form.LayoutOk->click();
            }
            if (afterTurret) afterTurret();
        }
        return form.Failure();
    }
    Answers answers;
    std::function<void()> afterTurret;  // what happens meanwhile, once the turret dialog is done
    std::function<void()> atJobDialog;  // what happens meanwhile, as the job dialog comes up
    std::function<void()> beforeHeaderOk;  // meanwhile, as the values typed are confirmed
    std::function<void()> beforeTurretOk;  // meanwhile, as the stations are confirmed
    std::function<void()> beforeOkAgain;   // meanwhile, before a dialog left open is confirmed again
    std::vector<std::string> keptHeader;   // the header's fields when its first Ok left it open
    bool turretStayedOpen = false;         // the turret dialog stayed open after its first Ok
    std::vector<std::string> shown;
    std::vector<std::string> prefilled;
    std::vector<bool> repositionTicked;  // the box as the turret dialog came up
    std::vector<bool> jobDialogOpen;     // the job dialog still open after its Ok
    bool headerRefused = false;          // the header dialog stayed open after the first Ok
    std::size_t messagesBeforeConfirming = 0;  // messages shown when the stations were confirmed
};

// A fresh sample installation made by the command a new user runs, with the built programs.
inline std::string LoggedText(const std::string& text);
inline int StartGenerator(const std::string& program, Driver& driver, Ui& ui,
                          const std::function<std::function<void()>()>& around = {});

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
    Driver Run(const Answers& answers, const std::function<void()>& afterTurret = {}, int exitStatus = 0) {
        Driver driver(answers);
        driver.afterTurret = afterTurret;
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

    // The same road unattended (each box logged and answered with its default: No) stops at the
    // question, ends 1 and makes no program.
    void ExpectUnattendedStopAt(const std::string& question) {
        ASSERT_TRUE(RemoveFile(job + "PLATE.prg"));
        ui.messages.clear();
        {
            LoggedUi unattended(ui, "Tarniprg", boxLog);
            Driver driver({"PLATE", {"ORD-1042", "Ann"}, false, false});
            EXPECT_EQ(StartGenerator(program, driver, unattended), 1);
            EXPECT_EQ(driver.shown, std::vector<std::string>{"job"});
        }
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Tarniprg\tTarnivex\t" + LoggedText(question) + "\tYes/No\tNo"});
        EXPECT_FALSE(FileExists(job + "PLATE.prg"));
        ExpectNoWorkFiles();
    }

    // A question the road asks before the dialogs after the job's: No stops the job with a
    // failing status and keeps the old program; unattended, the same stop; Yes makes the program.
    void ExpectAskedThenMadeOnYes(const std::string& question) {
        ASSERT_TRUE(ReplaceFile(job + "PLATE.prg", "old program\r\n"));
        ui.Answer(MessageAnswer::Yes);  // overwrite the old program
        ui.Answer(MessageAnswer::No);
        const Driver stopped = Run({"PLATE", {"ORD-1042", "Ann"}, false, false}, {}, 1);
        EXPECT_EQ(stopped.shown, std::vector<std::string>{"job"});
        ASSERT_EQ(ui.messages.size(), 2u);
        EXPECT_EQ(ui.Texts(), (std::vector<std::string>{kOverwrite, question}));
        EXPECT_EQ(ui.messages[1].buttons, MessageButtons::YesNo);
        EXPECT_EQ(ui.messages[1].defaultButton, MessageAnswer::No);
        EXPECT_EQ(Boxes(), std::vector<std::string>{});
        EXPECT_EQ(Bytes(job + "PLATE.prg"), "old program\r\n");
        EXPECT_EQ(Bytes(program + "Lastfile.lst"), "Tarnivex\r\nPLATE\r\n******\r\n");
        ExpectNoWorkFiles();

        // Unattended, each box logged and answered with its default: the same stop, in the log.
        ExpectUnattendedStopAt(question);

        ui.Answer(MessageAnswer::Yes);
        const Driver made = Run({"PLATE", {"ORD-1042", "Ann"}, false, false});
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{question});
        EXPECT_EQ(made.shown, (std::vector<std::string>{"job", "header", "turret"}));
        EXPECT_EQ(Boxes(), std::vector<std::string>{});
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
inline const std::vector<std::string> kPlate = {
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

// Longer than the X travel, with hits in the clamp band and a pattern over the whole length.
inline const std::vector<std::string> kRail = {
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

// The user's punching settings: "Default" (feed 80 %), "Slow" (40 %) and "Fast" (120 %), as the
// material program keeps them: 186 bytes.
inline std::string UserSettingsStore() {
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
inline std::vector<std::string> PlateWithSetThree() {
    std::vector<std::string> listing = kPlate;
    listing[6] = "tool R5 A \"Diameter\" 5 0 0 0 type=1 class=20 settings=3";
    return listing;
}

// The machine's material program replaced by a script that does `fault` in the program folder
// and then, unless it says otherwise, runs the built material program: another program acting on
// the road's request between the road's writing and its material program's reading.
inline void MaterialProgramDoes(const std::string& program, const std::string& fault) {
    const std::string script = "#!/bin/sh\n" + fault + "\nexec '" + std::string(TARNIVEX_BINARY_DIR) + "/bin/Kalvonis'\n";
    ASSERT_TRUE(RemoveFile(program + "Kalvonis"));
    ASSERT_TRUE(ReplaceFile(program + "Kalvonis", script));
    ASSERT_EQ(::chmod((program + "Kalvonis").c_str(), 0755), 0);
}

// A box as a child's box log has it: a line feed as "\n".
inline std::string LoggedText(const std::string& text) {
    std::string logged;
    for (const char ch : text) logged += ch == '\n' ? std::string("\\n") : std::string(1, ch);
    return logged;
}

// One start of the generator on the user's answers through `ui`, with `around` made while the
// creation run works (after the job dialog and the working copies); its exit status.
inline int StartGenerator(const std::string& program, Driver& driver, Ui& ui,
                          const std::function<std::function<void()>()>& around) {
    Suite suite;
    suite.Variant = ProgramVariant::Tarniprg;
    suite.StartDirectory = program;
    Generator generator;
    const CreationRun run = [&](Suite& s, Generator& g, Ui& u) {
        const std::function<void()> undo = around ? around() : std::function<void()>{};
        Status status = RunProgramCreation(s, g, u, driver);
        if (undo) undo();
        return status;
    };
    return GeneratorMain(suite, generator, ui, driver, run);
}

// Another program generator's job on the same installation, in the middle of its road: it holds
// the job lock and has written its job file, until the test lets it go on.
inline int OtherGeneratorsJob(const std::string& program) {
    SilentUi silent;
    JobLock lock;
    const auto entry = lock.Enter(program, "Combi One Punch And Laser", silent);
    if (!entry || *entry != JobEntry::Own) return 2;
    if (!WriteProgramPaths(program + "Program.pth", {"/elsewhere/COMBI1/Tarnivex/Nest", "Nest", "Tarnivex",
                                                     "Combi One Punch And Laser"}))
        return 3;
    test::ForkedChild::Pause();
    return 0;
}

}  // namespace tarnivex
