// The machine a job was made for. "Program.pth" names it by its description; the programs that
// work on the job after the program generator (the material program's export, the post
// processor) work for that machine, whichever machine the user has made current since.
#pragma once

#include <string>

#include "common/suite.h"
#include "platform/status.h"

namespace tarnivex {

// Makes the job's machine current for this program alone ("Tarnivex.cfg" is left as the user
// left it). Nothing changes when the current machine carries the description, or when the job
// names none (a file of an older generator). Otherwise the one machine of the list with that
// description is loaded, with the job's directory: true then, and the caller loads the
// material again. No machine of that description, or more than one, is the failure.
Result<bool> SelectJobMachine(Suite& suite, const std::string& description, const std::string& jobDirectoryName);

}  // namespace tarnivex
