// A standard suite tree whose data files the front end restores, exports and opens: the fixture of the
// data files' tests.
#pragma once

#include "frontend/data_files.h"

#include <sys/stat.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/suite_config.h"
#include "fixtures/damaged_file.h"
#include "fixtures/forked_child.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "frontend/front_end_menus.h"
#include "frontend/front_end_settings.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/rewrite_turn.h"

namespace tarnivex::test {

using Paths = std::set<std::string>;

// Every file below a folder, as paths relative to it.
inline void Collect(const std::string& root, const std::string& relative, Paths& out) {
    // Paths are joined as plain text, so `root` must end in a slash and `relative` be empty or end
    // in one. Folders are entered but not listed themselves, so an empty one leaves no trace in
    // the result.
    for (const DirEntry& e : ListDirectory(root + relative)) {
        if (e.isDirectory) Collect(root, relative + e.name + "/", out);
        else out.insert(relative + e.name);
    }
}
// The result is a sorted set, so two trees compare equal whatever order the folders were listed
// in.
inline Paths Tree(const std::string& root) {
    Paths out;
    Collect(WithTrailingSlash(root), "", out);
    return out;
}

// The constructor lays out the tree; a test then calls Start before it uses what StartSuite fills
// in, or builds a Suite of its own on the same tree.
class DataFilesTest : public ::testing::Test {
protected:
    DataFilesTest() : tree(dir) {
        tree.Standard();
        suite.StartDirectory = tree.ProgramDirectory();
    }
    // Kept out of the constructor because ASSERT_TRUE returns from its function, which a
    // constructor does not allow.
    void Start() {
        const Status s = StartSuite(suite);
        ASSERT_TRUE(s.Ok) << s.Text();
        // The factory's settings as the send reads them: all twenty lines.
        Put(Default("PUNCH1.cms"), WholeCms("9600"));
    }
    // A machine's communications settings, whole, told apart by the baud rate.
    static std::string WholeCms(const std::string& baud) {
        const char* const lines[] = {"Protocol : Standard RS232 Tape", "Port Number : 1", "Baud Rate : ",
                                     "Parity : E", "Data Bits : 7", "Stop Bits : 2", "Handshake : XON/XOFF",
                                     "Start Mode : AUTO", "Start Character : ", "Leader : 50,0",
                                     "End Of Block : 1,13,1,10", "End Of Program : 1,37", "Fourth Code String : ",
                                     "Never Send Characters : 0", "Drop On Receive : 0,127", "Receive Time Out : 5000",
                                     "Pause After Start (ms) : 500", "Pause After Header (ms) : 100",
                                     "Pause After Block (ms) : 0", "Pause After End (ms) : 500"};
        std::string text;
        // The baud rate is added where the text equals "Baud Rate : " exactly, so that entry and
        // this comparison must change together.
        for (const char* line : lines) text += std::string(line) + (std::string(line) == "Baud Rate : " ? baud : "") + "\r\n";
        return text;
    }
    std::string Default(const std::string& name) const { return tree.DataDirectory() + "Data/Default/" + name; }
    static std::string Read(const std::string& path) { return ReadFileBytes(path).value_or("<missing>"); }
    // Folders on the way are created first, and a file already there is replaced.
    static void Put(const std::string& path, const std::string& content) {
        ASSERT_TRUE(MakeDirectories(ParentPath(path)));
        ASSERT_TRUE(ReplaceFile(path, content)) << path;
    }

    // Declared before `tree`, which is built from it: members are constructed in this order and
    // destroyed in reverse.
    test::TempDir dir;
    test::SuiteTree tree;
    Suite suite;
    test::ScriptedUi ui;
};

}  // namespace tarnivex::test
