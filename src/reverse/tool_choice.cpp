/*
 * Turns the records of a shape file into the lists of a choice and the confirmed choice into a
 * station record. FillSizeList pairs each text with its record number, ReadShapeRecord takes that
 * number and reads the file again, and the record it returns feeds FillStationList, AngleEntries
 * and ChosenTool. Nothing is kept between calls, so a number is good only with the same tool base
 * and letter it was listed for.
 */
#include "reverse/tool_choice.h"

#include "common/numbers.h"
#include "common/text_format.h"
#include "drawing/entity_helpers.h"
#include "reverse/tooling_rows.h"
#include "tooling/expression.h"

namespace tarnivex::reverse {
namespace {

std::vector<ToolRecord> ShapeRecords(const std::string& toolBase, char letter) {
    // Only for a record of a list filled before: a damaged file lists nothing, and was named then.
    return ReadToolFile(toolBase + std::string(1, letter)).value_or(std::vector<ToolRecord>{});
}

}  // namespace

const std::array<ToolShape, 14> kToolShapes = {{
    {"Diameter", 'A'}, {"Square", 'B'}, {"Rad-Square", 'C'}, {"Rectangle", 'D'}, {"Rad-Rect", 'E'},
    {"Obround", 'F'}, {"Single-D", 'G'}, {"Double-D", 'H'}, {"Cannon-D", 'I'}, {"Hexagon", 'J'},
    {"Keyway", 'K'}, {"Louvre", 'L'}, {"Cruciform", 'M'}, {"Special", 'S'},
}};

std::string ToolDimensionText(float millimetres, SizeRounding rounding, bool inchDisplay) {
    if (rounding == SizeRounding::ShapeChoice) {
        if (!inchDisplay) return FormatDecimal(millimetres, -1);
        // 12.3 mm is 0.48425 inch: a shape choice lists 0.484, the list filled on opening 0.4843.
        return FormatDecimal(RoundHalfEven(static_cast<double>(millimetres) / 25.4, 3), -1);
    }
    const double shown = inchDisplay ? RoundHalfEven(static_cast<double>(millimetres) / 25.4, 4)
                                     : RoundHalfEven(static_cast<double>(millimetres), 3);
    return FormatDecimal(shown, -1);
}

SizeListFill FillSizeList(const std::string& toolBase, char letter, SizeRounding rounding, bool inchDisplay) {
    SizeListFill fill;
    const auto read = LoadToolFile(toolBase + std::string(1, letter));
    if (!read) {
        fill.Failure = read.Failure();
        return fill;
    }
    const std::vector<ToolRecord>& records = *read;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const ToolRecord& record = records[i];
        if (letter == 'S') {
            if (TrimBlanks(record.ShapeName).empty()) continue;
        } else if (!(record.Dims[0] > 0.1f && record.Dims[0] < 1000.0f)) {
            // The range test is negated as a whole, so a dimension that is not a number is skipped
            // as well.
            continue;
        }
        fill.Items.push_back(ShapeSizeText(letter, record.Dims, record.ShapeName, [&](double v) {
            return ToolDimensionText(static_cast<float>(v), rounding, inchDisplay);
        }));
        // The number counts the records of the file, not the rows listed: if record 2 is skipped,
        // the second row carries 3. The row index alone would fetch the wrong record.
        fill.RecordNumbers.push_back(static_cast<std::int32_t>(i + 1));
    }
    return fill;
}

ToolRecord ReadShapeRecord(const std::string& toolBase, char letter, std::int32_t r) {
    const std::vector<ToolRecord> records = ShapeRecords(toolBase, letter);
    // Tested before r - 1 becomes an index, so 0 and negative numbers never reach the vector.
    if (r < 1 || static_cast<std::size_t>(r) > records.size()) return ToolRecord{};
    return records[static_cast<std::size_t>(r - 1)];
}

StationListFill FillStationList(const Suite& suite, const ToolRecord& record) {
    StationListFill fill;
    for (const StationPair& pair : record.Stations) {
        // This also bounds the type number to 1 to 60 before it is used as an index below.
        if (!StationDefined(suite, pair.TypeNumber)) continue;
        fill.Items.push_back(TrimBlanks(suite.Stations.StationTypes[static_cast<std::size_t>(pair.TypeNumber)].Name));
        fill.Pairs.push_back(pair);
    }
    return fill;
}

std::vector<std::string> AngleEntries(const ToolRecord& record) {
    std::vector<std::string> entries;
    for (float angle : record.Angles)
        if (angle >= 0.0f) entries.push_back(FormatDecimal(angle, -1));
    return entries;
}

double IndexAngleValue(const std::string& text) {
    const auto value = EvaluateExpression(text, ExpressionGrammar::WithoutFunctions);
    return value ? RoundHalfEven(*value, 3) : 0.0;
}

StationRecord ChosenTool(const ToolRecord& record, StationPair station, double fixedAngle, double indexAngle) {
    StationRecord tool;
    ClearStationRecord(tool);
    tool.Defined = -1;
    // A record without a letter gets a blank one, which ApplyToolChoice refuses, as it does a
    // Defined of 0.
    tool.ShapeCode = record.ShapeCode.empty() ? std::string(" ") : record.ShapeCode.substr(0, 1);
    tool.Description = record.ShapeName;
    // Pads a short name with blanks and cuts a long one, so the description has its full width
    // either way.
    tool.Description.resize(StationRecord::kDescriptionWidth, ' ');
    for (int d = 1; d <= 4; ++d) tool.Dims(d) = record.Dims[static_cast<std::size_t>(d - 1)];
    tool.Station = station;
    tool.AngleOffset = static_cast<float>(fixedAngle);
    tool.Angle = static_cast<float>(indexAngle);
    return tool;
}

}  // namespace tarnivex::reverse
