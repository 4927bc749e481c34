// What a few controls need beyond the post definition: the cutting-stage subroutines collected
// in the stage file at the program start (P(9) = 10), and the rewrites of the finished program:
// the subroutine bodies moved behind the main program with block-range calls (P(9) = 1), an
// end-of-file byte (P(9) = 9), the stage file appended with "G09" lines moved up (P(9) = 10).
#pragma once

#include <string>
#include <vector>

#include "program/job/work_files.h"
#include "program/post/emitters/emitters.h"

namespace tarnivex {

// The stage subroutines, into the stage file that the caller has created: P(9) is 100 while
// they are written and 10 afterwards.
void StageSubroutines(PostContext& c);

// The subroutine split of a formatted program, in lines.
struct SubroutineSplit {
    bool Split = false;         // false: the program stays as it was formatted
    std::string MissingLabel;   // a call's label that the program never reached (then no split)
    std::vector<std::string> Program;      // the main program with rewritten calls
    std::vector<std::string> Subroutines;  // the renumbered subroutine bodies
    std::vector<std::string> End;          // the program's tail after its first "G03" line
};
SubroutineSplit SplitSubroutines(const std::vector<std::string>& program);

// Every line that contains "G09" moves before the line in front of it (a run of them as one).
std::vector<std::string> MoveG09Lines(const std::vector<std::string>& lines);

// The rewrite that P(9) asks for, on "Progmain.prg" of the program directory, replaced whole
// or not at all; a file that cannot be written stops the run. A split without its labels is
// left as formatted and said in the run's warnings.
void ControlRewrites(PostRun& run, const WorkFiles& work);

}  // namespace tarnivex
