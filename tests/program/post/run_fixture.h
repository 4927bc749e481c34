// The program folder of a post run, as the program generator leaves it, with a small post
// definition and a job folder: shared by the post run tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <limits>
#include <map>
#include <memory>
#include <functional>

#include "common/part_steps.h"
#include "common/warning_list.h"
#include "drawing/drawing_file.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/step_journal.h"
#include "program/hits/shape_library.h"
#include "common/nc_text.h"
#include "program/post/run/job_input.h"
#include "program/post/run/post_run.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/forked_child.h"
#include "fixtures/nc_comments.h"
#include "fixtures/read_permissions.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"

namespace tarnivex {

using Lines = std::vector<std::string>;

// A program folder with the job files the generator leaves and a small post definition.
struct JobFolder {
    // Builds everything inside the temporary folder, so a test can call Run at once or overwrite
    // single files first. The service lambda below captures this, so a copied or moved JobFolder
    // would still record into the old one.
    JobFolder() {
        suite.ProgramDirectory = dir / "prog/";
        suite.DataDirectory = dir / "data/";
        suite.DataPrefix = dir / "data/Data/TEST.";
        suite.MachineDescription = "Test Punch 20 Station";
        suite.MachineTypeCode = 20;
        suite.TurretStationCount = 20;
        // Stations are numbered from 1 and their number matches TurretStationCount; change both
        // together.
        for (int k = 1; k <= 20; ++k) {
            TurretStation s;
            s.StationNumber = static_cast<std::int16_t>(k);
            s.Text2 = std::to_string(k);
            suite.Stations.TurretLayout.push_back(s);
        }
        dir.WriteLines("jobs/JOB1/keep", {});
        dir.Write("jobs/JOB1/BRACKET.drw", "the job's drawing");  // the program goes beside it
        // Names the job: the path without extension, the drawing name and the folder name. Tests
        // rewrite this file to post another job, such as QUAD, from the same program folder.
        dir.WriteLines("prog/Program.pth", {dir / "jobs/JOB1/BRACKET", "BRACKET ", " JOB1"});
        dir.WriteLines("prog/Program.seq", {"Standard Turret,1", "A,ROUND 10,10,0,0,0,0,1,3",
                                            "D,OBROUND 20X5,20,5,0,0,90,2,7", "******"});
        dir.WriteLines("prog/Program.usr", {"Customer,ACME", "Drawing number,D-42", "Notes", "******", "ignored"});
        // Each section ends at its row of stars. The words in brackets are defined in TEST.wrd
        // below, so a word added here needs a line there.
        dir.WriteLines("data/Data/TEST.pst",
                       {"PROGRAM_START=TRUE", "[BLOCK_NUMBER1] (PROGRAM [NAME] JOB [JOB])", "[BLOCK_NUMBER1] G90 [CUST]",
                        "******", "PROGRAM_END=TRUE", "[BLOCK_NUMBER1] M30", "******", "PROGRAM_REPORT=TRUE",
                        "Program  [NAME]", "Turret  [TURRET]", "******", "MULTIPART_START", "******", "END"});
        dir.WriteLines("data/Data/TEST.wrd",
                       {"BLOCK_NUMBER1 [P1][CONV=N][FORMAT=D0]", "CUST [V1][CONV=*]", "NAME [S2][CONV=*]", "JOB [S1][CONV=*]",
                        "TURRET [S13][CONV=*]"});
        // The first block of 10 and the step of 10 go with the N10, N20, N30 that the tests expect
        // in the program.
        dir.WriteLines("data/Data/TEST.tme", {"P1,First block:10", "P4,Block step:10", "M12,Last angle:-999",
                                              "X5,anything:3", "V7,Speed: 2.5mm", "******"});
        // Leaves a valid drawing with a header and no entities, for tests that never write their
        // own. The header member is already set, as members are initialized before this body runs.
        WriteDrawing(header, {});
        run.Services.LoadMaterialAndLibrary = [this](Suite&, Ui&, std::string& name) {
            // Noted before the fallback below overwrites it, so the list holds the name asked for
            // and not "Default".
            loaded.push_back(name);
            if (name != "MILD STEEL 2") name = "Default";
        };
        run.Services.ReadMaterial = [](const Suite&, const std::string& material, int field) -> std::string {
            if (field == 11) return material == "MILD STEEL 2" ? "Steel Tools" : "Full Library";
            return field == 1 ? "3" : "";
        };
    }

    // The header is record 1 and counts itself: two entities give a RecordCount of 3 and land in
    // records 2 and 3. A failed ASSERT only leaves this method, so the caller carries on with the
    // test marked as failed.
    void WriteDrawing(DrawingHeader h, const std::vector<DrawingEntity>& entities) {
        DrawingFile file;
        ASSERT_TRUE(file.Open(dir / "prog/Progmain.drw", DrawingFile::Mode::Create));
        h.RecordCount = static_cast<std::int32_t>(entities.size()) + 1;
        ASSERT_TRUE(file.Write(1, h));
        for (std::size_t i = 0; i < entities.size(); ++i) ASSERT_TRUE(file.Write(static_cast<std::int32_t>(i) + 2, entities[i]));
        ASSERT_TRUE(file.Close());
    }

    static DrawingHeader Header() {
        DrawingHeader h;
        h.Text = "  MILD STEEL 2";
        // The fields object writes through to h, so the values set below are in the header that is
        // returned.
        const HeaderFields header(h);
        header.SheetX() = 1250;
        header.SheetY() = 2500;
        header.Thickness() = 2;
        header.Clamp(1) = 300;
        header.Clamp(2) = 900;
        return h;
    }

    // Uses the same suite, ui and run each time, so messages from an earlier run stay in the list
    // until a test clears them.
    int Run() { return RunPost(suite, ui, run); }
    Lines Output(const std::string& name) const { return SplitTextLines(dir.Read(name)); }

    // Declared first, so it is ready before the other members and destroyed after them.
    test::TempDir dir;
    Suite suite;
    test::ScriptedUi ui;
    PostRun run;
    DrawingHeader header = Header();
    Lines loaded;
};

// Runs a job that must stop: the one message it shows, and no pair beside the drawing.
inline std::string AbortOf(JobFolder& job) {
    // The answer is queued before the run, because the message is shown while the run is going on.
    // The job must come with no earlier messages and no posted pair, or the checks below fail.
    job.ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(job.Run(), 1);
    EXPECT_EQ(job.ui.messages.size(), 1u);
    // ASSERT cannot be used in a function that returns a value, so this check keeps messages[0]
    // from being read on an empty list.
    if (job.ui.messages.empty()) return "";
    EXPECT_EQ(job.ui.messages[0].title, "Post Processor");
    EXPECT_FALSE(FileExists(job.dir / "jobs/JOB1/BRACKET.prg"));
    EXPECT_FALSE(FileExists(job.dir / "jobs/JOB1/BRACKET.rpt"));
    return job.ui.messages[0].text;
}

}  // namespace tarnivex
