// The folders of golden/: one case each, its inputs and its expected outputs.
#pragma once

#include <string>

#include "common/suite.h"
#include "fixtures/temp_dir.h"
#include "platform/ui.h"
#include "program/post/run/post_run.h"

namespace tarnivex::test {

struct GoldenSetup {
    std::string programDirectory;  // where the job files and "Progmain.drw" lie
    std::string jobStem;           // the job's copies: jobStem + ".prg" and ".rpt"
};

std::string GoldenFolder();
// The sample installation in dir/site/ (made once per folder), with the built programs.
std::string InstallSample(const TempDir& dir);
// The program folder of the case, with its machine, job files and drawing; the suite set up
// (or started, for a case on the sample installation) and the run's services given.
GoldenSetup PrepareCase(const std::string& name, const TempDir& dir, Suite& suite, PostRun& run, Ui& ui);
// Lines of a text, joined with LF alone.
std::string JoinLinesLf(const std::string& text);

}  // namespace tarnivex::test
