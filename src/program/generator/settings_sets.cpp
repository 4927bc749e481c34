/*
 * Finds the punching sets that the working drawing's tools name, compares them with the sets in
 * the machine's store and, if the user agrees, rewrites the missing ones to set 1.
 * WorkingDrawingSets gathers tool and set pairs from the drawing; FindLackingSets keeps those the
 * store cannot serve. Its LackingSets result then feeds both the question text and the rewrite, so
 * it has to be built first. The rewrite goes back to the drawing files and matches by set number
 * alone. The warning for a machine without a material program needs no store and works from the
 * gathered pairs directly.
 */
#include "program/generator/settings_sets.h"

#include <algorithm>
#include <optional>

#include "common/record_io.h"
#include "common/text_format.h"
#include "drawing/drawing_file.h"
#include "material/punch_settings.h"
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
    // Dims is read with indexes 1 to 4 from the record but stored from 0 in the tool, hence the
    // shift by one.
    for (int i = 1; i <= 4; ++i) tool.Dims[static_cast<std::size_t>(i - 1)] = record.Dims(i);
    const auto columns = ToolColumnTexts(suite, tool);
    std::string text = TrimBlanks(TrimBlanks(columns[0]) + " " + columns[1]);
    // With both columns blank the description stands in, and the shape code when that is blank
    // too, so the user still has something to recognise the tool by.
    if (text.empty()) text = tool.Description.empty() ? tool.ShapeCode : tool.Description;
    return VisibleText(text);
}

// The store layout of the material program the machine names; none for a program of another
// make, whose store the road cannot judge.
std::optional<ProgramVariant> StoreVariant(const Suite& suite) {
    const std::string program = TrimBlanks(suite.MaterialProgram);
    if (EqualsIgnoreCase(program, "Kalvonis")) return ProgramVariant::Kalvonis;
    if (EqualsIgnoreCase(program, "Persolde")) return ProgramVariant::Persolde;
    return std::nullopt;
}

// Gives "No Sets" for 0, "1 Set" for 1 and "4 Sets" for 4.
std::string SetCount(std::int32_t n) {
    if (n == 0) return "No Sets";
    return std::to_string(n) + (n == 1 ? " Set" : " Sets");
}

}  // namespace

std::vector<ToolSettingsSet> WorkingDrawingSets(const Suite& suite) {
    std::vector<ToolSettingsSet> sets;
    DrawingFile drawing;
    DrawingEntity entity;
    if (!drawing.Open(WorkFiles(suite.ProgramDirectory).SplitDrawing(), DrawingFile::Mode::Read) || !drawing.Read(1, entity))
        return sets;
    // Taken from the header before the loop, because each later Read overwrites entity. The
    // smaller of the two counts keeps the loop inside the file when the header promises more
    // records than are there.
    const std::int32_t last = std::min(entity.RecordCount, drawing.RecordsOnFile());
    for (std::int32_t n = 2; n <= last; ++n) {
        // An unreadable record ends the search, but the pairs found up to it are still returned.
        if (!drawing.Read(n, entity)) break;
        for (const StationRecord* tool : {&entity.Tool, &entity.Tool2}) {
            if (tool->Defined == 0 || tool->SettingsIndex <= 0) continue;
            ToolSettingsSet named{ToolText(suite, *tool), tool->SettingsIndex};
            // Text and set number are compared together, so one tool used with sets 2 and 3 gives
            // two entries.
            if (std::find(sets.begin(), sets.end(), named) == sets.end()) sets.push_back(std::move(named));
        }
    }
    return sets;
}

LackingSets FindLackingSets(const Suite& suite) {
    LackingSets lacking;
    const auto variant = StoreVariant(suite);
    if (!variant) return lacking;
    // The store is read through a copy that carries the variant of the material program, which
    // leaves the caller's suite unchanged.
    Suite judged = suite;
    judged.Variant = *variant;
    const auto store = ReadSettingsStore(judged, suite.MachineStem);
    if (!store) return lacking;
    lacking.StorePath = store->Path;
    lacking.StoreCount = static_cast<std::int32_t>(store->Records.size());
    // Set 1 is there whatever the store holds: the material program makes it as it starts.
    const std::int32_t last = std::max<std::int32_t>(lacking.StoreCount, 1);
    for (ToolSettingsSet& tool : WorkingDrawingSets(suite)) {
        // WorkingDrawingSets passes on only sets above 0, so the subtraction cannot wrap. The
        // index may still lie past the records, which is why the range test comes before its use
        // in the next line.
        const auto at = static_cast<std::size_t>(tool.Set - 1);
        const bool deleted = tool.Set > 1 && tool.Set <= lacking.StoreCount && IsDeletedSet(store->Records[at]);
        if (deleted && std::find(lacking.Deleted.begin(), lacking.Deleted.end(), tool.Set) == lacking.Deleted.end())
            lacking.Deleted.push_back(tool.Set);
        // With three records of which the second is deleted, tools naming sets 1, 2 and 5 leave 2
        // and 5 in Tools and only 2 in Deleted. With an empty store last is 1, so set 1 passes and
        // set 2 is lacking.
        if (tool.Set > last || deleted) lacking.Tools.push_back(std::move(tool));
    }
    return lacking;
}

std::string LackingSetsQuestion(const std::string& programName, const LackingSets& lacking) {
    std::string text = "Drawing \"" + VisibleText(programName) + "\" Names Punching Settings That The Store Lacks:";
    for (const ToolSettingsSet& tool : lacking.Tools) {
        // A set beyond the end of the store is never in Deleted, so the suffix tells the two
        // reasons apart.
        const bool deleted = std::find(lacking.Deleted.begin(), lacking.Deleted.end(), tool.Set) != lacking.Deleted.end();
        text += "\nSet " + std::to_string(tool.Set) + " For The Tool \"" + tool.Tool + "\"" + (deleted ? " (Deleted)" : "");
    }
    return text + "\n\nThe Store Holds " + SetCount(lacking.StoreCount) + ":\n" + lacking.StorePath +
           "\n\nThe Program Would Be Made With The Values Of Set 1 \"Default\" In Their Place.\n\nGo On With Set 1 ?";
}

Status UseSetOneForLackingSets(const Suite& suite, const LackingSets& lacking) {
    std::vector<std::int32_t> sets;
    // Several tools may name the same set; the repeats do no harm, as the list is only searched.
    for (const ToolSettingsSet& tool : lacking.Tools) sets.push_back(tool.Set);
    if (sets.empty()) return Status::Success();
    const WorkFiles work(suite.ProgramDirectory);
    for (const std::string& path : {work.SplitDrawing(), work.MainDrawing()}) {
        // Only the main drawing may be absent. The split drawing is opened regardless, so that
        // failing to open it is reported rather than passed over.
        if (ResolveExisting(path).empty() && path != work.SplitDrawing()) continue;
        DrawingFile drawing;
        DrawingEntity entity;
        if (!drawing.Open(path, DrawingFile::Mode::ReadWrite) || !drawing.Read(1, entity)) return drawing.Failure();
        // The bytes as they stand, but for the set numbers: nothing else of the drawing changes.
        const std::int32_t last = std::min(entity.RecordCount, drawing.RecordsOnFile());
        for (std::int32_t n = 2; n <= last; ++n) {
            const char* read = drawing.ReadBytes(n);
            if (read == nullptr) return drawing.Failure();
            // The edits are made in a copy of the whole record, which is also what WriteBytes
            // gets.
            std::string record(read, DrawingEntity::kSize);
            bool changed = false;
            for (const std::size_t slot : {recordat::Tool, recordat::Tool2}) {
                char* tool = record.data() + slot;
                const std::int32_t set = fieldbytes::LoadLong(tool + recordat::SettingsIndex);
                // A slot that is not defined keeps its number even if it matches, just as
                // WorkingDrawingSets ignores such slots.
                if (fieldbytes::LoadInteger(tool + recordat::Defined) == 0 ||
                    std::find(sets.begin(), sets.end(), set) == sets.end())
                    continue;
                fieldbytes::StoreLong(tool + recordat::SettingsIndex, 1);
                changed = true;
            }
            // Both slots are handled before the single write, and records without a match are not
            // written at all.
            if (changed && !drawing.WriteBytes(n, record.data())) return drawing.Failure();
        }
        if (!drawing.Close()) return drawing.Failure();
    }
    return Status::Success();
}

std::string NoMaterialProgramWarning(const Suite& suite) {
    std::vector<std::int32_t> numbers;
    for (const ToolSettingsSet& tool : WorkingDrawingSets(suite)) {
        // Tools sharing a set are reduced to one number in order of first appearance: sets 3, 1, 3
        // are listed as "3, 1".
        if (std::find(numbers.begin(), numbers.end(), tool.Set) == numbers.end()) numbers.push_back(tool.Set);
    }
    if (numbers.empty()) return {};
    std::string list;
    for (const std::int32_t n : numbers) list += (list.empty() ? "" : ", ") + std::to_string(n);
    const std::string machineList = suite.ProgramDirectory + "Machine.lst";
    const std::string found = ResolveExisting(machineList);
    // The Status serves only to format the path and message together; the caller receives its
    // text, not a failure.
    return Status::Failure(found.empty() ? machineList : found,
                           "\"" + VisibleText(TrimSpace(suite.MachineDescription)) +
                               "\" names no material program: no punching settings were exported, so the program "
                               "carries none of the values of the sets its tools name (" + list + ")")
        .Text();
}

}  // namespace tarnivex
