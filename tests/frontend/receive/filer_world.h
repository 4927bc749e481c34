// A suite tree with the background receive on a simulated COM5, stepped on the test's clock,
// for the filer's tests.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "background_on_com5.h"
#include "common/suite_config.h"
#include "fixtures/sim_line.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "frontend/receive/background_receive.h"
#include "platform/files.h"
#include "platform/step_journal.h"

namespace tarnivex::test {

// A suite tree with the background on a simulated COM5: "%" ends a program, a time-out of 1 s.
class FilerWorld {
public:
    FilerWorld() : tree(dir) {
        tree.Standard();
        StartWithBackgroundOnCom5(tree, suite);
    }

    std::unique_ptr<BackgroundReceive> StartFrontEnd() {
        auto receive = std::make_unique<BackgroundReceive>(suite, line, clock, PortThreading::Stepped);
        receive->OpenBackgroundReceive();
        return receive;
    }
    // The port's turns and the window's until the clock reads `ms`.
    void RunUntil(BackgroundReceive& receive, std::int64_t ms) {
        while (clock.Now() < clock.At(ms)) {
            const auto before = clock.Now();
            receive.Engine().Step(20);
            receive.Service(0);
            if (clock.Now() == before) clock.Advance(std::chrono::milliseconds(20));
        }
        receive.WaitUntilFiled();
    }
    // The port's turns alone: what it hands over waits for the filer.
    void RunPortUntil(BackgroundReceive& receive, std::int64_t ms) {
        while (clock.Now() < clock.At(ms)) {
            const auto before = clock.Now();
            receive.Engine().Step(20);
            if (clock.Now() == before) clock.Advance(std::chrono::milliseconds(20));
        }
    }
    // The files of a folder by name; a folder lock a killed holder left is no file of anyone's.
    static std::map<std::string, std::string> Files(const std::string& folder) {
        std::map<std::string, std::string> files;
        for (const DirEntry& e : ListDirectory(folder))
            if (!e.isDirectory && e.name != kFolderLockName) files[e.name] = ReadFileBytes(folder + e.name).value_or("<unreadable>");
        return files;
    }
    std::string Job() const { return tree.JobRoot() + "PUNCH1/Tarnivex/"; }
    std::string Log() const { return ReadFileBytes(tree.ProgramDirectory() + "Receive.lst").value_or(""); }
    // What a receive leaves in the program folder: work files, notes, leftovers of steps.
    std::vector<std::string> LeftInProgramFolder() const {
        std::vector<std::string> left;
        for (const DirEntry& e : ListDirectory(tree.ProgramDirectory())) {
            const std::string upper = ToUpper(e.name);
            if (e.name == kFolderLockName) continue;
            if ((upper.rfind("RECEIVE", 0) == 0 && upper != "RECEIVE.LST") || IsJournalFile(e.name)) left.push_back(e.name);
        }
        return left;
    }

    TempDir dir;
    SuiteTree tree;
    Suite suite;
    SimClock clock;
    SimLine line{clock};
};

}  // namespace tarnivex::test
