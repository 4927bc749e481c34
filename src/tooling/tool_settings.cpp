#include "tooling/tool_settings.h"

#include "common/numbers.h"
#include "common/text_format.h"
#include "material/material_request.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/ui.h"

namespace tarnivex {
namespace {

constexpr const char* kUnavailable = "Tool Settings are Unavailable !";

// The machine list names the material program: it must stay a name inside the program folder.
std::string MaterialProgramPath(const Suite& suite) {
    const std::string file = TrimBlanks(suite.MaterialProgram) + ".exe";
    return IsPlainName(file) ? ProgramPath(suite.ProgramDirectory, file) : std::string();
}

void RemoveRequest(const Suite& suite) {
    const std::string request = ResolveExisting(RequestFilePath(suite));
    if (!request.empty() && FileExists(request)) RemoveFile(request);
}

}  // namespace

std::int32_t RunToolSettings(Suite& suite, Ui& ui, std::int16_t mode, std::int32_t index,
                             const std::function<void(bool)>& setWindowEnabled) {
    const std::string program = MaterialProgramPath(suite);
    if (program.empty()) {
        Tell(ui, kUnavailable, true);
        return index;
    }
    if (index < 1) index = 1;
    if (Status written = WriteRequestValues(suite, {IntegerText(mode), suite.Material.MaterialName, LongText(index)});
        !written) {
        Tell(ui, written.Text());
        RemoveRequest(suite);
        return index;
    }

    if (setWindowEnabled) setWindowEnabled(false);
    const auto ended = RunAndPoll(ui, program, suite.ProgramDirectory);
    if (setWindowEnabled) setWindowEnabled(true);

    if (!ended) {
        Tell(ui, kUnavailable, true);
    } else if (const auto values = ReadRequestValues(suite); values && values->size() >= 3) {
        // A cancelled program leaves the request as it was written: the index comes back.
        const auto answer = ToLong32(LeadingNumber((*values)[2]));
        if (answer) index = *answer < 1 ? 1 : *answer;
    }
    RemoveRequest(suite);
    return index;
}

void RunSettingsManager(Suite& suite, Ui& ui, const std::function<void(bool)>& setMenusEnabled) {
    const std::string program = MaterialProgramPath(suite);
    if (program.empty()) {
        Tell(ui, kUnavailable, true);
        return;
    }
    if (setMenusEnabled) setMenusEnabled(false);
    if (Status written = WriteRequestValues(suite, {"4"}); !written) {
        Tell(ui, written.Text());
    } else if (!RunAndPoll(ui, program, suite.ProgramDirectory)) {
        Tell(ui, kUnavailable, true);
    }
    RemoveRequest(suite);
    if (setMenusEnabled) setMenusEnabled(true);
}

}  // namespace tarnivex
