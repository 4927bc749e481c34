// Reverse engineering's import of a drawing over a part, as a row of the step journal's table.
#include <gtest/gtest.h>

#include "common/files/program_files.h"
#include "drawing/entity.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/step_trials.h"
#include "platform/files.h"
#include "reverse/import_files.h"

namespace tarnivex {
namespace {

std::string Drw(const std::string& marker) {
    DrawingHeader header;
    header.RecordCount = 1;
    header.Text = marker + std::string(DrawingEntity::kTextWidth - marker.size(), ' ');
    std::string bytes(DrawingEntity::kSize, '\0');
    EncodeEntity(header, bytes.data());
    return bytes;
}

void Put(const std::string& root, const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(MakeDirectories(ParentPath(root + name)));
    ASSERT_TRUE(ReplaceFile(root + name, bytes));
}

void KeyPlates(const std::string& root) {
    Put(root, "src/KEYPLATE.drw", Drw("new"));
    Put(root, "src/KEYPLATE.bmp", "new preview");
    Put(root, "job/KEYPLATE.drw", Drw("old"));
    Put(root, "job/KEYPLATE.bmp", "old preview");
    Put(root, "job/KEYPLATE.dxf", "old dxf, which the new drawing does not bring");
    Put(root, "job/KEYPLATE.prg", "the program half stays");
}

bool Imported(const std::string& root) {
    test::ScriptedUi ui;
    ui.AllowUnexpected();
    ui.Answer(MessageAnswer::Yes);
    return reverse::ImportJobFile(ui, root + "src", root + "job", "KEYPLATE.drw") == 1;
}

test::StepRow ImportRow() {
    return {"an import of KEYPLATE's drawing over the job's KEYPLATE", KeyPlates, Imported, {"job"}, {}};
}

// Each slice of the table is a case, and so a process, of its own.
test::StepTrialCases ImportStepSlices() { return test::SlicesOf("ImportOverAPart", ImportRow); }

class ImportStepTrials : public testing::TestWithParam<test::StepTrialCase> {};

TEST_P(ImportStepTrials, EverySeamUnderEveryFault) { test::RunStepTrials(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Kinds, ImportStepTrials, testing::ValuesIn(ImportStepSlices()),
                         [](const testing::TestParamInfo<test::StepTrialCase>& info) { return test::TrialCaseName(info.param); });

TEST(ImportStepTrialSlices, TakeEverySeamUnderEveryFaultOnce) { test::ExpectEverySeamUnderEveryFaultOnce(ImportStepSlices()); }

// The front end moves or copies the part while reverse engineering imports over it: the part
// that arrives is the imported one, whole, and nothing imported is lost.
TEST(ImportTwoProgramTrials, AMoveOrCopyOfThePartStartedDuringTheImportTakesTheImportedPart) {
    for (const bool move : {true, false}) {
        test::RunTwoStepTrials({move ? "an import of KEYPLATE, then Move KEYPLATE To K2"
                                     : "an import of KEYPLATE, then Copy File As K2",
                                KeyPlates, Imported, [move](const std::string& root, Ui& ui) {
                                    return (move ? MoveProgramFiles : CopyProgramFiles)(ui, "PUNCH1", root + "job", "KEYPLATE",
                                                                                        root + "job", "K2",
                                                                                        DrawingAndProgramFiles) == 1;
                                }});
    }
}

}  // namespace
}  // namespace tarnivex
