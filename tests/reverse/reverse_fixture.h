// A suite tree for reverse engineering: the usual two machines, the reverse program installed,
// a "Reverse.lst" of three processors whose first is the fake processor (installed under its
// stem in another letter case), and job directories "Tarnivex" and "Other" of machine 1.
#pragma once

#include <string>
#include <vector>

#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"

namespace tarnivex::test {

class ReverseTree {
public:
    explicit ReverseTree(const TempDir& dir);

    std::string ProgramFile(const std::string& name) const { return tree.ProgramDirectory() + name; }
    std::string Job(const std::string& directory) const { return tree.JobRoot() + "PUNCH1/" + directory + "/"; }

    void WriteReverseList(const std::vector<std::string>& lines) const;
    // The fake processor's script ("FakeReverse.cfg").
    void Script(const std::vector<std::string>& lines) const;
    // A processor that succeeds with this sheet line and these tool records and leaves a drawing.
    void Answer(const std::string& sheet, const std::vector<std::string>& tools, const std::string& flag = "0") const;
    // An NC program of a job directory, bytes as given.
    void PutProgram(const std::string& directory, const std::string& name, const std::string& bytes) const;
    // What the fake processor logged; "" when it never ran.
    std::string Log() const;

    SuiteTree tree;
};

}  // namespace tarnivex::test
