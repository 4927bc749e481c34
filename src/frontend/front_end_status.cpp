/*
 * Builds both status line texts; only the machine's description is trimmed.
 */
#include "common/text_format.h"
#include "frontend/front_end_settings.h"

namespace tarnivex {

StatusTexts StatusLineTexts(const Suite& suite) {
    return {" " + suite.JobDirectoryName, TrimBlanks(suite.MachineDescription) + " "};
}

}  // namespace tarnivex
