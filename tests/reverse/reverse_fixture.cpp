/*
 * Lays out on disk what a reverse run needs and scripts the fake processor that the run starts.
 * The constructor builds the tree, the processor list and the link to the fake; Answer composes a
 * script of a successful run and passes it to Script, which replaces the one before. After a run,
 * Log gives back what the fake wrote.
 */
#include "reverse_fixture.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/files.h"

namespace tarnivex::test {

ReverseTree::ReverseTree(const TempDir& dir) : tree(dir) {
    tree.Standard();
    tree.InstallPrograms({"Tarnirvs.exe"});
    WriteReverseList({"1, Fanuc Reverse, FANUC, fanrvs", "2, Amada Reverse, AMADA, amarvs",
                      "3, Trumpf Reverse, TRUMPF, trurvs", "******"});
    EXPECT_TRUE(MakeDirectories(Job("Tarnivex")));
    EXPECT_TRUE(MakeDirectories(Job("Other")));
    std::filesystem::create_symlink(FAKE_REVERSE_PATH, ProgramFile("FanRvs"));
}

void ReverseTree::WriteReverseList(const std::vector<std::string>& lines) const {
    SuiteTree::WriteLines(ProgramFile("Reverse.lst"), lines);
}

void ReverseTree::Script(const std::vector<std::string>& lines) const {
    SuiteTree::WriteLines(ProgramFile("FakeReverse.cfg"), lines);
}

void ReverseTree::Answer(const std::string& sheet, const std::vector<std::string>& tools,
                         const std::string& flag) const {
    // Each "write" takes the lines up to its "end" as the file's content. The flag gets two more
    // values, so "0" is written as "0,0,0".
    std::vector<std::string> lines = {"write Reverse.sht", sheet, "end", "write Reverse.trt"};
    lines.insert(lines.end(), tools.begin(), tools.end());
    lines.insert(lines.end(), {"end", "write Finished.flg", flag + ",0,0", "end", "write @drawing", "drawing", "end"});
    Script(lines);
}

void ReverseTree::PutProgram(const std::string& directory, const std::string& name, const std::string& bytes) const {
    ASSERT_TRUE(ReplaceFile(Job(directory) + name + ".prg", bytes));
}

std::string ReverseTree::Log() const { return ReadFileBytes(ProgramFile("FakeReverse.log")).value_or(""); }

}  // namespace tarnivex::test
