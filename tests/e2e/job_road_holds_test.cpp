// The road holds its job from the drawing it reads to the pair it writes: a part that the front
// end moves, renames or deletes while the road works gets nothing of the road at its old name.
#include <gtest/gtest.h>

#include "common/files/file_dialog.h"
#include "frontend/front_end_settings.h"
#include "job_road.h"

namespace tarnivex {
namespace {

class JobRoadHolds : public JobRoad {
protected:
    void SetUp() override {
        JobRoad::SetUp();
        ASSERT_TRUE(MakeDirectories(other));
    }

    // The front end's File dialog, Ok on the part, as the user answers its question.
    void FrontEnd(FileAction action, const std::string& newName, const std::string& target,
                  const std::string& part = "PLATE") {
        test::ScriptedUi frontUi;
        Suite frontEnd;
        frontEnd.StartDirectory = program;
        const Status started = LoadSettings(frontEnd, frontUi, nullptr);
        ASSERT_TRUE(started) << started.Text();
        frontUi.Answer(MessageAnswer::Yes);  // "Move ... ?", "Rename ... ?", "Delete ... ?"
        frontUi.Answer(MessageAnswer::Ok);   // the count
        FileChoice choice;
        choice.Action = action;
        choice.Names = {part};
        choice.NewName = newName;
        choice.Target = target;
        choice.FileKinds = 3;
        (void)RunFileChoice(frontEnd, frontUi, choice);
        ASSERT_EQ(frontUi.messages.size(), 2u);
        EXPECT_EQ(frontUi.messages[1].text.find(" No Files"), std::string::npos) << frontUi.messages[1].text;
    }

    // The files of a job folder whose names start with `stem` and a ".", each with its bytes
    // where it is a program.
    std::vector<std::string> PartFiles(const std::string& folder, const std::string& stem) const {
        std::vector<std::string> names;
        for (const DirEntry& e : ListDirectory(folder)) {
            if (!StartsWithName(e.name, stem + ".")) continue;
            names.push_back(EqualsIgnoreCase(FileExtension(e.name), "prg") ? e.name + "=" + Bytes(folder + e.name) : e.name);
        }
        return names;
    }

    const std::string other = dir / "site/jobs/PUNCH1/Other/";
};

// The front end moves PLATE to "Other", renames it to PLATE2 or deletes it once the turret
// dialog is done (the road's children then run), or before the header values are confirmed.
// The post used to put the new program at the old name, beside no drawing, the generator ending
// 0: "Other" held the old program beside the drawing, and a Delete brought a PLATE program back.
// Now nothing of the road lands at the old name: the post, or the road's own save, finds the
// drawing gone and says so, and the road ends 1.
TEST_F(JobRoadHolds, APartMovedRenamedOrDeletedWhileItsRoadWorksGetsNothingAtItsOldName) {
    enum class When { ChildrenRun, HeaderOk };
    const std::string gone = "Drawing \"PLATE\" Was Moved, Renamed Or Deleted While Its Program Was Being Made :\n" + job +
                             "PLATE.drw Is No Longer There.\nNothing Was Written In Its Old Place: Make The Program "
                             "Again From The Drawing Where It Is Now.";
    const struct Case {
        const char* what;
        When when;
        FileAction action;
        std::string newName, target;
        std::string folder, stem;  // where the part is then
    } cases[] = {
        {"moved as the children run", When::ChildrenRun, FileAction::Move, "", "Other", other, "PLATE"},
        {"renamed as the children run", When::ChildrenRun, FileAction::Rename, "PLATE2", "", job, "PLATE2"},
        {"deleted as the children run", When::ChildrenRun, FileAction::Delete, "", "", "", ""},
        {"moved before the header values are confirmed", When::HeaderOk, FileAction::Move, "", "Other", other, "PLATE"},
        {"deleted before the header values are confirmed", When::HeaderOk, FileAction::Delete, "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& folder : {job, other})
            for (const DirEntry& e : ListDirectory(folder)) ASSERT_TRUE(RemoveFile(folder + e.name));
        WriteJobDrawing("PLATE", kPlate);
        ASSERT_TRUE(ReplaceFile(job + "PLATE.prg", "old program\r\n"));
        ui.messages.clear();
        ui.Answer(MessageAnswer::Yes);  // overwrite the old program
        ui.Answer(MessageAnswer::Ok);   // the job is stopped
        Driver driver({"PLATE", {"ORD-1042", "Ann"}, false, false});
        const auto act = [&] { FrontEnd(c.action, c.newName, c.target); };
        if (c.when == When::ChildrenRun) driver.afterTurret = act;
        else driver.beforeHeaderOk = act;
        EXPECT_EQ(StartGenerator(program, driver, ui), 1);

        EXPECT_EQ(PartFiles(job, "PLATE"), std::vector<std::string>{}) << "nothing at the old name";
        if (!c.folder.empty()) {
            const std::vector<std::string> moved = PartFiles(c.folder, c.stem);
            EXPECT_NE(std::find(moved.begin(), moved.end(), c.stem + ".prg=old program\r\n"), moved.end())
                << "the program beside the drawing is the one it had";
            EXPECT_NE(std::find(moved.begin(), moved.end(), c.stem + ".drw"), moved.end());
        }
        if (c.when == When::ChildrenRun) {
            EXPECT_EQ(driver.shown, (std::vector<std::string>{"job", "header", "turret"}));
            EXPECT_EQ(ui.Texts(), (std::vector<std::string>{kOverwrite, "Post Processor ended with status 1 :\n" + program +
                                                                             "Brevlon\n\nProgram Creation Aborted"}));
            EXPECT_EQ(Boxes(), std::vector<std::string>{"Brevlon\tPost Processor\tUnable to copy the NC program to " + job +
                                                        "PLATE\\n" + LoggedText(gone) + "\\n\\nProgram Aborted\tOK\tOK"});
        } else {
            EXPECT_EQ(driver.shown, (std::vector<std::string>{"job", "header"}));
            EXPECT_EQ(ui.Texts(), (std::vector<std::string>{kOverwrite, gone + "\n\nProgram Creation Aborted"}));
            EXPECT_EQ(Boxes(), std::vector<std::string>{});
            ExpectNoWorkFiles();
        }
    }
}

// Auto-reposition saves a copy of the repositioned drawing in the job's folder. A part moved to
// "Other" as the road's children ran got that copy in its old folder all the same, beside no
// drawing of the road. Now auto-reposition finds the drawing gone, saves nothing and stops the job,
// saying so.
TEST_F(JobRoadHolds, ARepositionedPartMovedWhileItsRoadWorksGetsNoCopyInItsOldFolder) {
    WriteJobDrawing("RAIL", kRail);
    Driver driver({"RAIL", {"ORD-77", "Bo"}, false, true});
    driver.afterTurret = [&] { FrontEnd(FileAction::Move, "", "Other", "RAIL"); };
    EXPECT_EQ(StartGenerator(program, driver, ui), 1);

    EXPECT_FALSE(FileExists(job + "Repositioned.drw")) << "no copy in the old folder";
    EXPECT_FALSE(FileExists(other + "Repositioned.drw"));
    EXPECT_EQ(PartFiles(job, "RAIL"), std::vector<std::string>{});
    EXPECT_EQ(PartFiles(other, "RAIL"), (std::vector<std::string>{"RAIL.drw", "RAIL.seq", "RAIL.usr"}));
    EXPECT_TRUE(ui.messages.empty());  // the generator adds no message of its own
    EXPECT_EQ(driver.shown, (std::vector<std::string>{"job", "header", "turret"}));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Rodexil\tTarnivex\tDrawing \"RAIL\" Was Moved, Renamed Or Deleted While "
                                                "Its Program Was Being Made :\\n" + job + "RAIL.drw Is No Longer There."
                                                "\\nNothing Was Written In Its Old Place: Make The Program Again From The "
                                                "Drawing Where It Is Now.\tOK\tOK"});
    ExpectNoWorkFiles();
}

}  // namespace
}  // namespace tarnivex
