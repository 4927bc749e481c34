// The front end's steps on parts as rows of the step journal's table: every seam, every fault.
#include <gtest/gtest.h>

#include "common/files/job_transfer.h"
#include "common/files/program_files.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/step_trials.h"
#include "platform/files.h"
#include "platform/step_journal.h"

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

// Each slice of a kind's table is a case, and so a process, of its own. A file changed since a
// kill is put back at every seam of the putting back, for every file the step changes: a move,
// which changes both halves in two folders, makes that fault the longest of all, in parts.
test::StepTrialCases PartStepSlices() {
    using test::TrialFault;
    test::StepTrialCases cases = test::SlicesOf("CopyFileAs", CopyFileAsRow);
    cases += test::SlicesOf("Move", MoveRow, {{TrialFault::ChangedSince, 32}, {TrialFault::SettlementKilled, 2}});
    cases += test::SlicesOf("Rename", RenameRow, {{TrialFault::ChangedSince, 14}, {TrialFault::SettlementKilled, 2}});
    cases += test::SlicesOf("Delete", DeleteRow);
    cases += test::SlicesOf("Import", ImportRow);
    return cases;
}

class PartStepTrials : public testing::TestWithParam<test::StepTrialCase> {};

TEST_P(PartStepTrials, EverySeamUnderEveryFault) { test::RunStepTrials(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Kinds, PartStepTrials, testing::ValuesIn(PartStepSlices()),
                         [](const testing::TestParamInfo<test::StepTrialCase>& info) { return test::TrialCaseName(info.param); });

TEST(PartStepTrialSlices, TakeEverySeamOfEveryKindUnderEveryFaultOnce) {
    test::ExpectEverySeamUnderEveryFaultOnce(PartStepSlices());
}

// ---- Two programs at once ------------------------------------------------------------------

// The parts of "PUNCH1/A" and "PUNCH1/B" (Parts), and in "FLOPPY" a new KEYPLATE to import.
void PartsAndFloppy(const std::string& root) {
    Parts(root);
    Put(root, "FLOPPY/KEYPLATE.drw", "imported keyplate drw");
    Put(root, "FLOPPY/KEYPLATE.bmp", "imported keyplate bmp");
    ASSERT_TRUE(MakeDirectories(root + "EXPORT"));
}

bool Import(const std::string& root) {
    return Answered([&](Ui& ui) { return ImportFile(ui, root + "FLOPPY", root + "PUNCH1/A", "KEYPLATE.drw"); });
}

// The job road's post as it puts the job's new program and report in place: one step, under the
// job folder's lock, once what a step cut off there is completed.
bool Post(const std::string& root, Ui& ui) {
    FolderLock lock;
    if (lock.Take({root + "PUNCH1/A"}, "Brevlon: Program PLATE", ui) != FolderLock::Outcome::Taken) return false;
    if (!SettleFolder(root + "PUNCH1/A")) return false;
    FileStep step("Replace PLATE.prg PLATE.rpt");
    step.Replace(root + "PUNCH1/A/PLATE.prg", "posted program");
    step.Replace(root + "PUNCH1/A/PLATE.rpt", "posted report");
    return static_cast<bool>(step.Commit());
}

bool Posted(const std::string& root) {
    test::ScriptedUi ui;
    return Post(root, ui);
}

bool CopyAsNewp(const std::string& root) {
    return Answered([&](Ui& ui) {
        return CopyProgramFiles(ui, "PUNCH1", root + "PUNCH1/A", "PLATE", root + "PUNCH1/A", "NEWP", DrawingAndProgramFiles);
    });
}

using Second = std::function<bool(const std::string&, Ui&)>;

Second Moved(const char* from, const char* name, const char* to, const char* as, int kind) {
    return [=](const std::string& root, Ui& ui) {
        return MoveProgramFiles(ui, "PUNCH1", root + from, name, root + to, as, kind) == 1;
    };
}
Second Copied(const char* from, const char* name, const char* to, const char* as, int kind) {
    return [=](const std::string& root, Ui& ui) {
        return CopyProgramFiles(ui, "PUNCH1", root + from, name, root + to, as, kind) == 1;
    };
}
Second Deleted(const char* folder, const char* name) {
    return [=](const std::string& root, Ui& ui) { return DeleteProgramFiles(ui, root + folder, name, DrawingAndProgramFiles); };
}
Second Exported(const char* name, int kinds) {
    return [=](const std::string& root, Ui& ui) {
        return ExportFile(ui, "PUNCH1", root + "PUNCH1/A", name, root + "EXPORT", name, kinds, false, false, "prg") == 1;
    };
}

test::TwoStepRow ImportThenMove() {
    return {"an import of KEYPLATE, then Move KEYPLATE To K2", PartsAndFloppy, Import,
            Moved("PUNCH1/A", "KEYPLATE", "PUNCH1/A", "K2", DrawingFiles)};
}
test::TwoStepRow ImportThenCopy() {
    return {"an import of KEYPLATE, then Copy File As K2", PartsAndFloppy, Import,
            Copied("PUNCH1/A", "KEYPLATE", "PUNCH1/A", "K2", DrawingFiles)};
}
test::TwoStepRow ImportThenExport() {
    return {"an import of KEYPLATE, then Export File", PartsAndFloppy, Import, Exported("KEYPLATE", DrawingFiles)};
}
test::TwoStepRow PostThenMove() {
    return {"the post of PLATE, then Move PLATE to another folder", PartsAndFloppy, Posted,
            Moved("PUNCH1/A", "PLATE", "PUNCH1/B", "PLATE", DrawingAndProgramFiles)};
}
test::TwoStepRow PostThenRename() {
    return {"the post of PLATE, then Rename PLATE As P2", PartsAndFloppy, Posted,
            Moved("PUNCH1/A", "PLATE", "PUNCH1/A", "P2", DrawingAndProgramFiles)};
}
test::TwoStepRow PostThenCopy() {
    return {"the post of PLATE, then Copy File As P2", PartsAndFloppy, Posted,
            Copied("PUNCH1/A", "PLATE", "PUNCH1/A", "P2", ProgramFiles)};
}
test::TwoStepRow PostThenExport() {
    return {"the post of PLATE, then Export File", PartsAndFloppy, Posted, Exported("PLATE", ProgramFiles)};
}
test::TwoStepRow PostThenLookupExport() {
    return {"the post of PLATE, then Export File as a numbered program in Work.lkp", PartsAndFloppy, Posted,
            [](const std::string& root, Ui& ui) {
                return ExportFile(ui, "PUNCH1", root + "PUNCH1/A", "PLATE", root + "EXPORT", "PLATE", 0, true, false, "") == 1;
            }};
}
// A copy that another program cut off is completed by the Delete's own settlement before it
// lists what it drops: the whole new part goes.
test::TwoStepRow CopyThenDelete() {
    return {"Copy File As NEWP, then Delete NEWP", PartsAndFloppy, CopyAsNewp, Deleted("PUNCH1/A", "NEWP")};
}
// A part the job did not have, imported and deleted: none of its files stays.
test::TwoStepRow ImportThenDelete() {
    return {"an import of a new part GASKET, then Delete GASKET",
            [](const std::string& root) {
                PartsAndFloppy(root);
                Put(root, "FLOPPY/GASKET.drw", "gasket drw");
                Put(root, "FLOPPY/GASKET.bmp", "gasket bmp");
            },
            [](const std::string& root) {
                return Answered([&](Ui& ui) { return ImportFile(ui, root + "FLOPPY", root + "PUNCH1/A", "GASKET.drw"); });
            },
            Deleted("PUNCH1/A", "GASKET")};
}
test::TwoStepRow CopyElsewhereThenDelete() {
    return {"a copy of PLATE into another folder as NEWP, then Delete NEWP there", PartsAndFloppy,
            [](const std::string& root) {
                return Answered([&](Ui& ui) {
                    return CopyProgramFiles(ui, "PUNCH1", root + "PUNCH1/A", "PLATE", root + "PUNCH1/B", "NEWP", DrawingAndProgramFiles);
                });
            },
            Deleted("PUNCH1/B", "NEWP")};
}
test::TwoStepRow RenameThenRename() {
    return {"Rename PLATE As NEWP, then Rename NEWP As N2", PartsAndFloppy,
            [](const std::string& root) {
                return Answered([&](Ui& ui) {
                    return MoveProgramFiles(ui, "PUNCH1", root + "PUNCH1/A", "PLATE", root + "PUNCH1/A", "NEWP", DrawingAndProgramFiles);
                });
            },
            Moved("PUNCH1/A", "NEWP", "PUNCH1/A", "N2", DrawingAndProgramFiles)};
}

// The other way round: the post comes while the front end copies the part, and waits for it.
test::TwoStepRow CopyThenPost() {
    return {"Copy File As P2, then the post of PLATE", PartsAndFloppy,
            [](const std::string& root) {
                return Answered([&](Ui& ui) {
                    return CopyProgramFiles(ui, "PUNCH1", root + "PUNCH1/A", "PLATE", root + "PUNCH1/A", "P2", ProgramFiles);
                });
            },
            Post};
}

class TwoProgramTrials : public testing::TestWithParam<test::TwoStepRow (*)()> {};

TEST_P(TwoProgramTrials, TheSecondStepStartedAtEverySeamOfTheFirstComesAfterIt) { test::RunTwoStepTrials(GetParam()()); }

std::string PairName(const testing::TestParamInfo<test::TwoStepRow (*)()>& info) {
    static const char* const names[] = {"ImportThenMove",   "ImportThenCopy",          "ImportThenExport",
                                        "PostThenMove",     "PostThenRename",          "PostThenCopy",
                                        "PostThenExport",   "PostThenLookupExport",    "CopyThenDelete",
                                        "ImportThenDelete", "CopyElsewhereThenDelete", "RenameThenRename",
                                        "CopyThenPost"};
    return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Pairs, TwoProgramTrials,
                         testing::Values(ImportThenMove, ImportThenCopy, ImportThenExport, PostThenMove, PostThenRename,
                                         PostThenCopy, PostThenExport, PostThenLookupExport, CopyThenDelete,
                                         ImportThenDelete, CopyElsewhereThenDelete, RenameThenRename, CopyThenPost),
                         PairName);

}  // namespace
}  // namespace tarnivex
