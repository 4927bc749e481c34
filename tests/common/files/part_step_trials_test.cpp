// The front end's steps on parts as rows of the step journal's table: every seam, every fault.
#include <gtest/gtest.h>

#include "common/files/job_transfer.h"
#include "common/files/program_files.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/step_trials.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

using test::StepRow;

void Put(const std::string& root, const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(MakeDirectories(ParentPath(root + name)));
    ASSERT_TRUE(ReplaceFile(root + name, bytes));
}

// The part's files in "PUNCH1/A": PLATE with both halves; KEYPLATE with a "dxf" that no file of
// PLATE replaces, and PLATE in "PUNCH1/B" that a move goes over.
void Parts(const std::string& root) {
    for (const char* ext : {"drw", "bmp", "prg", "rpt", "nst"}) Put(root, std::string("PUNCH1/A/PLATE.") + ext, std::string("plate ") + ext);
    for (const char* ext : {"drw", "bmp", "dxf"}) Put(root, std::string("PUNCH1/A/KEYPLATE.") + ext, std::string("keyplate ") + ext);
    Put(root, "PUNCH1/B/PLATE.drw", "older plate drawing");
    Put(root, "PUNCH1/B/PLATE.stp", "older plate set-up");
}

// A step as the file dialog makes it, every question answered Yes.
bool Answered(const std::function<int(Ui&)>& step) {
    test::ScriptedUi ui;
    ui.AllowUnexpected();
    for (int i = 0; i < 4; ++i) ui.Answer(MessageAnswer::Yes);
    return step(ui) == 1;
}

StepRow CopyFileAsRow() {
    return {"Copy File As over another part of the folder", Parts,
            [](const std::string& root) {
                return Answered([&](Ui& ui) {
                    return CopyProgramFiles(ui, "PUNCH1", root + "PUNCH1/A", "PLATE", root + "PUNCH1/A", "KEYPLATE",
                                            DrawingFiles);
                });
            },
            {"PUNCH1/A"},
            {}};
}

StepRow MoveRow() {
    return {"Move File To another folder over the part there", Parts,
            [](const std::string& root) {
                return Answered([&](Ui& ui) {
                    return MoveProgramFiles(ui, "PUNCH1", root + "PUNCH1/A", "PLATE", root + "PUNCH1/B", "PLATE",
                                            DrawingAndProgramFiles);
                });
            },
            {"PUNCH1/A", "PUNCH1/B"},
            {}};
}

StepRow RenameRow() {
    return {"Rename File As in its folder", Parts,
            [](const std::string& root) {
                return Answered([&](Ui& ui) {
                    return MoveProgramFiles(ui, "PUNCH1", root + "PUNCH1/A", "PLATE", root + "PUNCH1/A", "BRACKET",
                                            DrawingAndProgramFiles);
                });
            },
            {"PUNCH1/A"},
            {}};
}

StepRow DeleteRow() {
    return {"Delete File of both halves", Parts,
            [](const std::string& root) {
                test::ScriptedUi ui;
                ui.AllowUnexpected();
                return DeleteProgramFiles(ui, root + "PUNCH1/A", "PLATE", DrawingAndProgramFiles);
            },
            {"PUNCH1/A"},
            {}};
}

StepRow ImportRow() {
    return {"the import dialog's job files over the job's", Parts,
            [](const std::string& root) {
                test::ScriptedUi ui;
                ui.AllowUnexpected();
                const std::string job = root + "PUNCH1/B/";
                return ReplaceJobFiles(ui, {{root + "PUNCH1/A/PLATE.drw", job + "PLATE.drw"}, {root + "PUNCH1/A/PLATE.bmp", job + "PLATE.bmp"}},
                                       {job + "PLATE.stp"});
            },
            {"PUNCH1/B"},
            {}};
}

class PartStepTrials : public testing::TestWithParam<StepRow (*)()> {};

TEST_P(PartStepTrials, EveryPartStepAtEverySeamUnderEveryFault) { test::RunStepTrials(GetParam()()); }

std::string KindName(const testing::TestParamInfo<StepRow (*)()>& info) {
    static const char* const names[] = {"CopyFileAs", "Move", "Rename", "Delete", "Import"};
    return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Kinds, PartStepTrials, testing::Values(CopyFileAsRow, MoveRow, RenameRow, DeleteRow, ImportRow),
                         KindName);

}  // namespace
}  // namespace tarnivex
