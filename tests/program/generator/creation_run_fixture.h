// The creation run with stand-in dialogs, passes and children, each logged: shared by the
// creation run tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "material/material_request.h"
#include "drawing/drawing_file.h"
#include "generator_fixture.h"
#include "program/generator/creation_run.h"
#include "program/hits/hits_run.h"
#include "common/text_format.h"
#include "common/warning_list.h"
#include "platform/process.h"
#include "program/job/job_files.h"
#include "program/job/work_files.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "fixtures/forked_child.h"
#include "platform/step_journal.h"
#include "program/job/job_copy.h"

namespace tarnivex {

using test::GeneratorTest;
using test::StandInDialogs;

// The header and turret dialogs of one run, each show taking the next step; every show,
// pass run and child start goes into one log.
class RunDialogs : public StandInDialogs {
public:
    using Stage = std::function<void(Generator&)>;
    // The log is kept by reference, so it has to outlive this object.
    explicit RunDialogs(std::vector<std::string>& log) : log_(log) {}
    // Program.usr is read before the step runs, so the entry shows what the dialog found and not
    // what the step then wrote to it.
    Status ShowHeaderDialog(Suite&, Generator& g, Ui&) override {
        log_.push_back("header");
        usrAtHeader.push_back(ReadFileBytes(usrPath).value_or("<missing>"));
        // Calling front() on an empty list is undefined. An unexpected show is therefore reported
        // as a test failure, and Cancel is set so that the run ends instead of asking again.
        if (header.empty()) {
            ADD_FAILURE() << "the header dialog was shown once more than expected";
            g.Cancel = true;
            return Status::Success();
        }
        // The step is copied out before the erase, which destroys the element it came from.
        Stage step = header.front();
        header.erase(header.begin());
        step(g);
        return Status::Success();
    }
    // This works like the header dialog, but takes its steps from the other list and keeps no
    // record of Program.usr.
    Status ShowTurretDialog(Suite&, Generator& g, Ui&) override {
        log_.push_back("turret");
        if (turret.empty()) {
            ADD_FAILURE() << "the turret dialog was shown once more than expected";
            g.Cancel = true;
            return Status::Success();
        }
        Stage step = turret.front();
        turret.erase(turret.begin());
        step(g);
        return Status::Success();
    }
    // Ok leaves the generator's flags alone, which the run takes as going on without
    // auto-reposition.
    static void Ok(Generator&) {}
    static void Back(Generator& g) { g.Back = true; }
    static void Cancel(Generator& g) { g.Cancel = true; }
    static void Reposition(Generator& g) { g.AutoReposition = true; }

    // Both lists are used up from the front. Steps left over at the end of a run are not reported,
    // so a test that needs the exact number of shows checks the log.
    std::vector<Stage> header, turret;
    std::vector<std::string> usrAtHeader;  // "Program.usr" as each header show found it
    std::string usrPath;

private:
    std::vector<std::string>& log_;
};

// Tests set the dialog steps, the flag line and the pass results, call Run, and then read the
// shared log and the program directory. Both seams can be replaced after SetUp.
class CreationRunTest : public GeneratorTest {
protected:
    void SetUp() override {
        GeneratorTest::SetUp();
        // Library, drawing, header definition and programs are all in place before
        // InitProgramGenerator is called on them.
        WriteLibrary({"Std, 1", "******"}, {1});
        SaveDrawing("Part");
        WriteHeaderDefinition({"ORDER : Order Number, 1", "FORMAT"});
        tree.InstallPrograms({"Rodexil.exe", "Kalvonis.exe", "Brevlon.exe"});
        ASSERT_TRUE(InitProgramGenerator(suite, generator, ui));
        // Without this path each header show would record "<missing>", whatever the run had
        // written.
        dialogs.usrPath = Program("Program.usr");
        dialogs.steps = {StandInDialogs::Accept("Part")};
        // The outcome and the warnings are read when the passes run, so a test may set them at any
        // time before Run.
        seams.Passes = [this](HitsRun& run) {
            log.push_back("passes");
            for (const auto& w : passWarnings) run.Warnings.push_back(w);
            return passOutcome;
        };
        // The request is copied at the moment of the start because the run deletes it again later.
        // The default ProcessEnd stands for a child that ended well, so the run goes on to the
        // next stage.
        seams.Shell = [this](Ui&, const std::string& program, const std::string& directory) -> std::optional<ProcessEnd> {
            const std::string name = BaseName(program);
            log.push_back(name);
            EXPECT_EQ(directory, suite.ProgramDirectory);
            requestAtStart[name] = ReadFileBytes(Program("Settings.cfg")).value_or("<missing>");
            // The ending is stripped so that "Rodexil.exe" and "Rodexil" both write the flag.
            if (StripExtension(name) == "Rodexil" && !flagLine.empty()) dir.Write("program/Finished.flg", flagLine + "\r\n");
            return ProcessEnd{};
        };
    }
    // No lines at all give an empty file, which the tests treat as a case of its own.
    void WriteHeaderDefinition(const std::vector<std::string>& lines) const {
        std::string text;
        for (const auto& l : lines) text += l + "\r\n";
        ASSERT_TRUE(ReplaceFile(tree.DataFile("PUNCH1.usr"), text));
    }
    // The creation runs inside the job loop and is not called directly, so that Back at the header
    // dialog can lead to the job dialog again.
    Status Run() {
        return RunJobLoop(suite, generator, ui, dialogs, [this](Suite& s, Generator& g, Ui& u) {
            return RunProgramCreation(s, g, u, dialogs, seams);
        });
    }
    std::string LastFile() const { return Bytes(Program("Lastfile.lst")); }
    // Another job on the part, accepted and auto-repositioned, in the same test: what the last
    // one started and showed is forgotten.
    void NextRepositionedJob() {
        // flagLine, the seams and the generator's own flags are left alone here; a test that
        // changes them between jobs has to set them itself.
        log.clear();
        ui.messages.clear();
        dialogs.shown = 0;
        dialogs.steps = {StandInDialogs::Accept("Part")};
        dialogs.header = {RunDialogs::Ok};
        dialogs.turret = {RunDialogs::Reposition};
    }

    // It is declared ahead of dialogs, which holds a reference to it, so it is constructed first
    // and destroyed last.
    std::vector<std::string> log;
    RunDialogs dialogs{log};
    CreationSeams seams;
    Status passOutcome = Status::Success();
    std::vector<std::string> passWarnings;
    std::string usrAtTurret;
    std::string flagLine;  // what the stand-in auto-reposition writes; empty: no flag file
    // The keys are the file names as started, so "Kalvonis.exe" and "Kalvonis" would be two
    // entries. "<missing>" means there was no request at that start.
    std::map<std::string, std::string> requestAtStart;
};

// The middle line is the name of the accepted job. A const at namespace scope has internal
// linkage, so each test file that includes this header gets a copy of its own without a clash at
// link time.
const std::string kLastPart = "Tarnivex\r\nPart\r\n******\r\n";
const std::string kOverwrite = "Program \"Part\"\n\nAlready Exists!  Overwrite it ?";

}  // namespace tarnivex
