#include "tooling/special_tool_export.h"

#include <algorithm>
#include <utility>

#include "common/drive_list.h"
#include "common/record_io.h"
#include "common/text_format.h"
#include "common/tool_records.h"
#include "platform/files.h"
#include "platform/rewrite_turn.h"
#include "tooling/library_files.h"

namespace tarnivex {

Result<std::vector<ExportableTool>> ExportableTools(const std::string& toolBase) {
    const std::string path = toolBase + "S";
    if (Status made = TouchRecordFile(path); !made) return made;
    const auto records = LoadToolFile(path);
    if (!records) return records.Failure();
    // A damaged index (cut short among them) is named, not taken for one without these tools.
    const auto index = ReadSpecialToolIndex(toolBase + "lkp");
    if (!index) return index.Failure();
    std::vector<ExportableTool> tools;
    for (const ToolRecord& record : *records) {
        const std::string name = TrimBlanks(TrimFixedText(record.ShapeName));
        if (name.empty() || record.Stations[0].TypeNumber <= 0) continue;
        std::int16_t number = -1;
        for (const SpecialToolEntry& entry : *index)
            if (number < 0 && entry.Name == name) number = entry.Number;
        // A tool the index lacks (-1) has no drawing, whatever files lie beside the library.
        if (number < 0 || !FileExists(toolBase + IntegerText(number))) continue;
        tools.push_back({name, number});
    }
    return tools;
}

std::string ExportDestination(const std::string& folder) { return WithTrailingSlash(TrimSpace(folder)); }

std::string ExportQuestion(const std::vector<std::string>& names, const std::string& destination) {
    const std::string what =
        names.size() == 1 ? "\"" + names.front() + "\"" : std::to_string(names.size()) + " Tools";
    return "Export " + what + "\nTo \"" + destination + "\" ?";
}

std::string ExportCountText(int copies) {
    return copies == 1 ? "1 Tool Exported !" : std::to_string(copies) + " Tools Exported !";
}

ExportOutcome ExportDrawings(const std::string& toolBase, const std::vector<ExportableTool>& tools,
                             const std::string& destination) {
    ExportOutcome outcome;
    // Each tool as the list showed it, its name, found again in the index and the special shape
    // file read under their turns (another tool library may have deleted it since and given its
    // drawing's number to another tool), and copied before the turns are let go.
    RewriteLock shapes;
    RewriteLock index;
    for (const auto& [turn, suffix] : {std::pair<RewriteLock*, const char*>{&shapes, "S"}, {&index, "lkp"}}) {
        if (const RewriteTurnEnd taken = TakeRewriteTurn(*turn, toolBase + suffix); taken.GaveUp()) {
            outcome.Problems.push_back(taken.Failure.Text());
            return outcome;
        }
    }
    const auto now = ExportableTools(toolBase);
    if (!now) {
        outcome.Problems.push_back(now.Failure().Text());
        return outcome;
    }
    for (ExportableTool tool : tools) {
        const auto found = std::find_if(now->begin(), now->end(), [&](const ExportableTool& t) { return t.Name == tool.Name; });
        if (found == now->end()) {
            outcome.Problems.push_back("\"" + tool.Name + "\" Not Exported : The Library Has Changed Since Its List Was Read: Tool \"" +
                                       tool.Name + "\" Is No Longer There As Listed. Open The List Again To See The Library As It Is Now.");
            continue;
        }
        tool.Number = found->Number;
        // The name comes from the drawing package: it must stay a file of the destination.
        if (!IsPlainName(tool.Name)) {
            outcome.Problems.push_back("Invalid Tool Name \"" + tool.Name + "\" : Not Exported");
            continue;
        }
        // Through a temporary beside the target, so a failed copy leaves an old file whole.
        const Status copied = CopyFileBytes(toolBase + IntegerText(tool.Number), destination + tool.Name);
        if (!copied) {
            outcome.Problems.push_back("\"" + tool.Name + "\" Not Exported : " + copied.Text());
            continue;
        }
        ++outcome.Copies;
    }
    return outcome;
}

std::string ExportLocationPath(const Suite& suite) { return suite.DataPrefix + "xtl"; }

Status WriteExportLocation(const Suite& suite, const std::string& destination) {
    return WriteTextLines(ExportLocationPath(suite), {TrimSpace(destination), "******"});
}

// ---- The dialog ---------------------------------------------------------------------------

SpecialToolExport::SpecialToolExport(Suite& suite, ToolLibraryState& state, Ui& ui)
    : suite_(suite), state_(state), ui_(ui) {}

void SpecialToolExport::Load() {
    Tools.clear();
    Selected.clear();
    if (state_.ExportPath.empty() || !PathDriveReady(suite_, state_.ExportPath))
        state_.ExportPath = suite_.ProgramDrive.empty() ? "/" : suite_.ProgramDrive;
    auto tools = ExportableTools(suite_.Material.ToolBase);
    if (!tools) {
        Tell(ui_, tools.Failure().Text());
        return;
    }
    Tools = std::move(*tools);
    Selected.assign(Tools.size(), false);
}

SpecialToolExport::OkResult SpecialToolExport::Ok(const std::string& folder) {
    const std::string destination = ExportDestination(folder);
    std::vector<ExportableTool> chosen;
    for (std::size_t i = 0; i < Tools.size() && i < Selected.size(); ++i)
        if (Selected[i]) chosen.push_back(Tools[i]);
    if (chosen.empty()) {
        Tell(ui_, "No Tools Selected !", true);
        return OkResult::NothingSelected;
    }
    std::vector<std::string> names;
    for (const ExportableTool& tool : chosen) names.push_back(tool.Name);
    if (AskYesNo(ui_, ExportQuestion(names, destination))) {
        if (!PathDriveReady(suite_, destination)) {
            Tell(ui_, "Disc Not Ready !", true);
            // One more try once the user has put the disc in.
            if (!PathDriveReady(suite_, destination)) return OkResult::NotReady;
        }
        const ExportOutcome outcome = ExportDrawings(suite_.Material.ToolBase, chosen, destination);
        if (!outcome.Problems.empty()) {
            std::string text;
            for (const std::string& line : outcome.Problems) text += (text.empty() ? "" : "\n") + line;
            Tell(ui_, text);
        }
        Tell(ui_, ExportCountText(outcome.Copies));
    }
    if (Status written = WriteExportLocation(suite_, destination); !written) Tell(ui_, written.Text());
    state_.ExportPath = destination;
    return OkResult::Closed;
}

bool SpecialToolExport::DriveChosen(const std::string& root) {
    if (PathDriveReady(suite_, root) && DirectoryExists(root)) return true;
    Tell(ui_, "Drive Not Ready !", true);
    return false;
}

}  // namespace tarnivex
