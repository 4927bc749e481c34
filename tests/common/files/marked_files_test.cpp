// What a step leaves beside a part (its kept and waiting contents, marked) never travels with
// the part: a copy, a move and an export take the user's files only, and leave the marked ones
// where they are, for the note that names them.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "common/files/job_transfer.h"
#include "common/files/program_files.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/atomic_file.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

using Names = std::set<std::string>;

Names NamesIn(const std::string& folder) {
    Names out;
    for (const DirEntry& e : ListDirectory(folder)) out.insert(e.name);
    return out;
}

TEST(MarkedFiles, ACopyAMoveOrAnExportNeverCarriesAMarkedFileAlong) {
    const std::string mark(1, kLeftoverMark);
    // Named as a dead step's kept and waiting contents, and as a name merely marked.
    const Names marked = {"PLATE.drw" + mark + "old4242-abcdef", "PLATE.prg" + mark + "new4242-abcdef",
                          "PLATE" + mark + "bak"};
    const struct {
        const char* what;
        std::function<int(Ui&, const std::string& job, const std::string& other)> step;
        Names other;  // what the other folder holds after
    } cases[] = {
        {"Copy File As", [](Ui& ui, const std::string& job, const std::string& other) {
             return CopyProgramFiles(ui, "PUNCH1", job, "PLATE", other, "K2", DrawingAndProgramFiles);
         }, {"K2.drw", "K2.prg"}},
        {"Move", [](Ui& ui, const std::string& job, const std::string& other) {
             return MoveProgramFiles(ui, "PUNCH1", job, "PLATE", other, "PLATE", DrawingAndProgramFiles);
         }, {"PLATE.drw", "PLATE.prg"}},
        {"Export File", [](Ui& ui, const std::string& job, const std::string& other) {
             return ExportFile(ui, "PUNCH1", job, "PLATE", other, "PLATE", DrawingAndProgramFiles, false, false, "prg");
         }, {"PLATE.drw", "PLATE.prg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const std::string job = dir / "PUNCH1/Job A/", other = dir / "PUNCH1/Job B/";
        dir.Write("PUNCH1/Job A/PLATE.drw", "drawing");
        dir.Write("PUNCH1/Job A/PLATE.prg", "program");
        for (const std::string& name : marked) dir.Write("PUNCH1/Job A/" + name, "left by a step");
        ASSERT_TRUE(MakeDirectories(other));
        test::ScriptedUi ui;
        ui.AllowUnexpected();
        ASSERT_EQ(c.step(ui, job, other), 1);
        EXPECT_EQ(NamesIn(other), c.other);
        for (const std::string& name : marked) EXPECT_TRUE(PathExists(job + name)) << "stays where it was";
    }
}

}  // namespace
}  // namespace tarnivex
