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

// Only this program's own: the request of another that still runs is left to it.
void RemoveRequest(const Suite& suite) { (void)RemoveOwnRequest(suite); }

void TellNotPlaced(Ui& ui, const Status& placed) {
    if (!placed.AlreadyShown) Tell(ui, RequestNotPlacedText(placed));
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
    if (Status placed = PlaceRequest(suite, ui, {IntegerText(mode), suite.Material.MaterialName, LongText(index)});
        !placed) {
        TellNotPlaced(ui, placed);
        RemoveRequest(suite);
        return index;
    }

    if (setWindowEnabled) setWindowEnabled(false);
    const auto ended = RunAndPoll(ui, program, suite.ProgramDirectory);
    if (setWindowEnabled) setWindowEnabled(true);

    if (!ended) {
        Tell(ui, kUnavailable, true);
    } else if (const auto request = ReadRequest(suite);
               request && request->Writer == ThisRequestWriter() && request->Values.size() >= 3) {
        // A cancelled program leaves the request as it was written: the index comes back. A
        // reply is this program's only when it names this program as the request's writer.
        const auto answer = ToLong32(LeadingNumber(request->Values[2]));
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
    if (Status placed = PlaceRequest(suite, ui, {"4"}); !placed) {
        TellNotPlaced(ui, placed);
    } else if (!RunAndPoll(ui, program, suite.ProgramDirectory)) {
        Tell(ui, kUnavailable, true);
    }
    RemoveRequest(suite);
    if (setMenusEnabled) setMenusEnabled(true);
}

}  // namespace tarnivex
