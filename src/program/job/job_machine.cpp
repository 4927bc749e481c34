/*
 * Compares trimmed descriptions to find the job's machine in the suite's table and loads it by its
 * number; an unnamed or already current machine returns false before the table is looked at.
 */
#include "program/job/job_machine.h"

#include "common/machine_list.h"
#include "common/text_format.h"

namespace tarnivex {

Result<bool> SelectJobMachine(Suite& suite, const std::string& description, const std::string& jobDirectoryName) {
    const std::string wanted = TrimBlanks(description);
    if (wanted.empty() || wanted == TrimBlanks(suite.MachineDescription)) return false;
    const MachineEntry* match = nullptr;
    // Entry 0 is passed over, as in StartForJob. The search goes on after a match, because only
    // then does a second one show.
    for (std::size_t i = 1; i < suite.MachineTable.size(); ++i) {
        if (TrimBlanks(suite.MachineTable[i].Description) != wanted) continue;
        if (match) return Status::Failure(suite.ProgramDirectory + "Machine.lst", "The Job's Machine \"" + wanted + "\" Is In The List More Than Once");
        match = &suite.MachineTable[i];
    }
    if (!match) return Status::Failure(suite.ProgramDirectory + "Machine.lst", "The Job's Machine \"" + wanted + "\" Is Not In The List");
    if (Status loaded = LoadMachine(suite, match->Number, jobDirectoryName, MachineScope::ThisProgram); !loaded)
        return loaded;
    return true;
}

}  // namespace tarnivex
