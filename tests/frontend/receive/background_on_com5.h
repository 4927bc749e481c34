// The background receive of a suite tree on a simulated COM5, for the cases that drive it with a
// clock of their own: "%" ends a program, a time-out of 1 s, no handshake.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "common/suite_config.h"
#include "fixtures/suite_tree.h"
#include "platform/files.h"

namespace tarnivex::test {

// The three-line header the suite's send writes for PUNCH1.
inline std::string SendHeader(const std::string& name) { return "\x17PUNCH1\r\n\x18Tarnivex\r\n\x19" + name + "\r\n"; }

// Writes the background's settings into the tree, starts the suite on it and makes its job folder.
inline void StartWithBackgroundOnCom5(SuiteTree& tree, Suite& suite) {
    SuiteTree::WriteLines(tree.ProgramDirectory() + "Tarnivex.cms",
                          {"Protocol : Fanuc", "Port : 5", "9600", "E", "7", "2", "Handshake : none", "Start : AUTO",
                           "Start :", "Leader :", "End Of Block :", "End : 1,37", "Fourth :", "Never Send :", "Drop :",
                           "Time Out : 1000"});
    suite.StartDirectory = tree.ProgramDirectory();
    const Status s = StartSuite(suite);
    EXPECT_TRUE(s.Ok) << s.Text();
    MakeDirectories(suite.JobDirectory);
}

}  // namespace tarnivex::test
