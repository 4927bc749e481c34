// File > Select Machine while a program comes in on the background's port: the port stays open,
// so the program is stored whole, every byte once, where it began; what comes after the change
// goes by the machine chosen. The front end's own code on the simulated line and the test's clock.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/sim_front_end.h"
#include "platform/files.h"
#include "quiet_dialog.h"

namespace tarnivex {
namespace {

// Every file under the job root but the folders' own, as "PUNCH1/Tarnivex/NAME".
std::vector<std::string> JobFiles(const test::SimFrontEnd& fe) {
    std::vector<std::string> files;
    for (const std::string& file : fe.JobFiles(""))
        if (file.find("/Tarnivex/") != std::string::npos) files.push_back(file);
    return files;
}

TEST(SelectMachineTest, AProgramComingInAtTheChangeIsStoredWholeWhereItBegan) {
    struct Case {
        const char* what;
        std::string head;  // before the change
        std::string tail;  // after it
        std::vector<std::pair<std::string, std::string>> files;  // below the job root
        std::string log;   // Receive.lst
    };
    const std::string next = "%\r\nN90 X9\r\n%\r\n";  // a program without a header, after the change
    const Case cases[] = {
        {"its header names its machine", "\x17PUNCH1\r\n\x18Tarnivex\r\n\x19HDR\r\n%\r\nN10 X1\r\nN20 X", "2\r\nN30 M30\r\n%\r\n",
         {{"COMBI1/Tarnivex/New Program 1.prg", next}, {"PUNCH1/Tarnivex/HDR.prg", "%\r\nN10 X1\r\nN20 X2\r\nN30 M30\r\n%\r\n"}},
         "HDR in Tarnivex for Punch One 20 Station\r\nNew Program 1 in Tarnivex for Combi One Punch And Laser\r\n"},
        {"no header: the machine selected when it began", "%\r\nN10 X1\r\nN20 X", "2\r\nN30 M30\r\n%\r\n",
         {{"COMBI1/Tarnivex/New Program 1.prg", next}, {"PUNCH1/Tarnivex/New Program 1.prg", "%\r\nN10 X1\r\nN20 X2\r\nN30 M30\r\n%\r\n"}},
         "New Program 1 in Tarnivex for Punch One 20 Station\r\nNew Program 1 in Tarnivex for Combi One Punch And Laser\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::SimFrontEnd fe(test::kDialogCms);
        fe.line.SendAt(100, c.head);
        // The change comes between two reads of the program; its end comes after it.
        fe.line.SendAt(700, c.tail);
        fe.line.SendAt(3000, next);
        fe.Start();
        while (fe.clock.Now() < fe.clock.At(400)) fe.Turn(20);
        ASSERT_TRUE(fe.Engine().Collecting());
        const int opens = fe.line.Opens();
        fe.SelectMachine(2);
        EXPECT_EQ(fe.line.Opens(), opens) << "the port was opened again";
        while (fe.clock.Now() < fe.clock.At(6000)) fe.Turn(20);
        fe.Exit();

        std::vector<std::string> expected;
        for (const auto& [file, bytes] : c.files) {
            expected.push_back(file);
            EXPECT_EQ(ReadFileBytes(fe.tree.JobRoot() + file).value_or("<none>"), bytes) << file;
        }
        EXPECT_EQ(JobFiles(fe), expected);
        EXPECT_EQ(ReadFileBytes(fe.tree.ProgramDirectory() + "Receive.lst").value_or("<none>"), c.log);
        EXPECT_TRUE(fe.messages.empty()) << fe.messages.front();
    }
}

}  // namespace
}  // namespace tarnivex
