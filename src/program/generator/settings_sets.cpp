#include "program/generator/settings_sets.h"

#include <algorithm>

#include "common/text_format.h"
#include "drawing/drawing_file.h"
#include "platform/files.h"
#include "platform/status.h"
#include "platform/visible_text.h"
#include "program/generator/turret_model.h"
#include "program/job/job_files.h"
#include "program/job/work_files.h"

namespace tarnivex {

namespace {

// The tool as the turret dialog's SHAPE and SIZE columns show it.
std::string ToolText(const Suite& suite, const StationRecord& record) {
    SequenceTool tool;
    tool.ShapeCode = TrimBlanks(record.ShapeCode);
    tool.Description = TrimBlanks(record.Description);
    for (int i = 1; i <= 4; ++i) tool.Dims[static_cast<std::size_t>(i - 1)] = record.Dims(i);
    const auto columns = ToolColumnTexts(suite, tool);
    std::string text = TrimBlanks(TrimBlanks(columns[0]) + " " + columns[1]);
    if (text.empty()) text = tool.Description.empty() ? tool.ShapeCode : tool.Description;
    return VisibleText(text);
}

}  // namespace

std::vector<ToolSettingsSet> WorkingDrawingSets(const Suite& suite) {
    std::vector<ToolSettingsSet> sets;
    DrawingFile drawing;
    DrawingEntity entity;
    if (!drawing.Open(WorkFiles(suite.ProgramDirectory).SplitDrawing(), DrawingFile::Mode::Read) || !drawing.Read(1, entity))
        return sets;
    const std::int32_t last = std::min(entity.RecordCount, drawing.RecordsOnFile());
    for (std::int32_t n = 2; n <= last; ++n) {
        if (!drawing.Read(n, entity)) break;
        for (const StationRecord* tool : {&entity.Tool, &entity.Tool2}) {
            if (tool->Defined == 0 || tool->SettingsIndex <= 0) continue;
            ToolSettingsSet named{ToolText(suite, *tool), tool->SettingsIndex};
            if (std::find(sets.begin(), sets.end(), named) == sets.end()) sets.push_back(std::move(named));
        }
    }
    return sets;
}

std::string NoMaterialProgramWarning(const Suite& suite) {
    std::vector<std::int32_t> numbers;
    for (const ToolSettingsSet& tool : WorkingDrawingSets(suite)) {
        if (std::find(numbers.begin(), numbers.end(), tool.Set) == numbers.end()) numbers.push_back(tool.Set);
    }
    if (numbers.empty()) return {};
    std::string list;
    for (const std::int32_t n : numbers) list += (list.empty() ? "" : ", ") + std::to_string(n);
    const std::string machineList = suite.ProgramDirectory + "Machine.lst";
    const std::string found = ResolveExisting(machineList);
    return Status::Failure(found.empty() ? machineList : found,
                           "\"" + VisibleText(TrimSpace(suite.MachineDescription)) +
                               "\" names no material program: no punching settings were exported, so the program "
                               "carries none of the values of the sets its tools name (" + list + ")")
        .Text();
}

}  // namespace tarnivex
