/*
 * Turns a turret's station file into list rows and writes the edited turret back. LoadTurretRows
 * reads the file, fills the working turret's parallel vectors and returns the rows;
 * AcceptChosenTool and RemoveStationTool then change one element of those vectors and hand back
 * the new texts for that row. The caller has to put these texts into the rows itself, because
 * saving takes shape, description and dimensions from the working turret but position and angle
 * from the rows. Both SaveTurret forms first take their own kind of lock and then share
 * WriteSavedTurret.
 */
#include "tooling/turret_rows.h"

#include "tooling/turret_actions.h"

#include <algorithm>
#include <cmath>

#include "common/numbers.h"
#include "common/text_format.h"
#include "platform/files.h"
#include "tooling/tool_procedures.h"
#include "tooling/tooling_hold.h"
#include "tooling/turret_index.h"

namespace tarnivex {

// ---- Rows --------------------------------------------------------------------------------

void TurretListModel::SetRows(std::vector<TurretRow> rows) {
    rows_ = std::move(rows);
    current_ = rows_.empty() ? -1 : 0;
    top_ = 0;
}

// -1 is accepted and means no current row; any other index outside the list is ignored, so the old
// row stays current.
void TurretListModel::SetCurrentRow(int row) {
    if (row >= -1 && row < RowCount()) current_ = row;
}

// Unlike SetCurrentRow, this pulls a bad value into range instead of ignoring it: with 24 rows the
// maximum is 5, so asking for 9 gives 5. A list of 19 rows or fewer stays at 0.
void TurretListModel::SetTopRow(int row) { top_ = std::clamp(row, 0, ScrollMaximum()); }

// Station, Type and Position keep their values, since a change of tool does not move the station.
// A row outside the list is ignored.
void TurretListModel::SetToolTexts(int row, const std::string& shape, const std::string& size,
                                   const std::string& angle) {
    if (row < 0 || row >= RowCount()) return;
    TurretRow& r = rows_[static_cast<std::size_t>(row)];
    r.Shape = shape;
    r.Size = size;
    r.Angle = angle;
}

// ---- Texts -------------------------------------------------------------------------------

namespace {

std::string DisplayText(double value) { return WithLeadingZero(FormatDecimal(value, -1)); }

}  // namespace

std::string TurretDimensionText(float millimetres, bool inch, int inchDecimals) {
    if (!inch) return WithLeadingZero(FormatDecimal(millimetres, -1));
    // The division is done in double and rounded before formatting, which hides the float's own
    // error: 12.7 mm at 3 decimals becomes 0.5 and shows as "0.5".
    return DisplayText(RoundHalfEven(static_cast<double>(millimetres) / 25.4, inchDecimals));
}

TurretToolTexts TurretColumnTexts(const std::string& shapeCode, const std::string& description,
                                  const std::array<float, 4>& dims, const std::string& angleText, bool inch,
                                  int inchDecimals) {
    // Only a single character counts as a code. An empty or longer string gives three empty texts,
    // and the angle is dropped with them.
    if (shapeCode.size() != 1) return {};
    // Takes the dimension number 1 to 4 and shifts it to the array's index 0 to 3.
    const auto d = [&](int k) { return TurretDimensionText(dims[static_cast<std::size_t>(k - 1)], inch, inchDecimals); };
    const char code = shapeCode[0];
    std::string size;
    switch (code) {
        case 'A':
        case 'B':
        case 'J': size = d(1); break;
        case 'C': size = d(1) + "r" + d(4); break;
        case 'D':
        case 'F':
        case 'G':
        case 'H':
        case 'I':
        case 'L': size = d(1) + "x" + d(2); break;
        case 'E': size = d(1) + "x" + d(2) + "r" + d(4); break;
        case 'K': {
            // The width shows without its sign, whatever sign it was stored with.
            const double third = inch ? RoundHalfEven(static_cast<double>(dims[2]) / 25.4, inchDecimals) : dims[2];
            const std::string width =
                inch ? DisplayText(std::fabs(third)) : WithLeadingZero(FormatDecimal(std::fabs(dims[2]), -1));
            // For example, 10, 3 and -2 in millimetres give "10x3w2".
            size = d(1) + "x" + d(2) + "w" + width;
            break;
        }
        case 'M': size = d(1) + "w" + d(3) + "r" + d(4); break;
        // A special tool has its description in the SIZE column and the fixed word under SHAPE,
        // where the other shapes show their description.
        case 'S': return {"Special   ", description, angleText};
        // Other codes, the single blank left by RemoveStationTool among them, show nothing at all,
        // not even the angle.
        default: return {};
    }
    return {description, size, angleText};
}

// ---- Working turret ----------------------------------------------------------------------

namespace {

// A negative count is treated as no stations; cast directly, it would become a huge size.
std::size_t StationCountOf(const Suite& suite) {
    return static_cast<std::size_t>(std::max<int>(0, suite.TurretStationCount));
}

// The layout's stations: positions 1 to this hold an entry.
int LayoutStations(const Suite& suite) {
    // Element 0 is not a position, hence the minus one. The cast comes first so that an empty
    // layout gives -1, which no position can pass, instead of wrapping around.
    return static_cast<int>(suite.Stations.TurretLayout.size()) - 1;
}

// The type number indexes StationTypes directly from 0; a number outside the table gives an empty
// name.
std::string TypeName(const Suite& suite, std::int16_t type) {
    if (type < 0 || static_cast<std::size_t>(type) >= suite.Stations.StationTypes.size()) return "";
    return TrimBlanks(suite.Stations.StationTypes[static_cast<std::size_t>(type)].Name);
}

// The check uses the shape codes alone. That covers the other three vectors only as long as all
// four keep the same length, as StartWorkingTurret leaves them.
bool InRange(const TurretWindowState& turrets, int row) {
    return row >= 0 && static_cast<std::size_t>(row) < turrets.Turret.TurretShapeCodes.size();
}

}  // namespace

void StartWorkingTurret(const Suite& suite, TurretWindowState& turrets) {
    const std::size_t count = StationCountOf(suite);
    WorkingTurret& t = turrets.Turret;
    t.TurretShapeCodes.assign(count, "");
    t.TurretDescriptions.assign(count, "");
    t.TurretDims.assign(count, {});
    t.TurretStationTypes.assign(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const int p = static_cast<int>(i) + 1;
        // Row 0 is layout position 1. Stations beyond the layout keep type 0.
        if (p <= LayoutStations(suite)) t.TurretStationTypes[i] = suite.Stations.TurretLayout[static_cast<std::size_t>(p)].TypeNumber;
    }
    turrets.CurrentTurret = {};
}

Result<std::vector<TurretRow>> LoadTurretRows(const Suite& suite, TurretWindowState& turrets, int inchDecimals) {
    const int count = static_cast<int>(StationCountOf(suite));
    // The file is read before anything is changed, so a failed read leaves the working turret as
    // it was.
    const auto stations = ReadTurretStations(TurretFilePath(suite.Material.TurretBase, turrets.CurrentTurret.Number),
                                             count, LayoutStations(suite));
    if (!stations) return stations.Failure();
    WorkingTurret& t = turrets.Turret;
    // The vectors are resized only when the station count no longer matches. StartWorkingTurret
    // also clears CurrentTurret, so the entry is kept aside and put back; otherwise the turret
    // being loaded would lose its number and name, and a later save would treat it as new.
    if (t.TurretStationTypes.size() != static_cast<std::size_t>(count)) {
        const TurretIndexEntry current = turrets.CurrentTurret;
        StartWorkingTurret(suite, turrets);
        turrets.CurrentTurret = current;
    }
    std::vector<TurretRow> rows;
    // The vectors hold `count` elements, so the reader must not return more stations than it was
    // asked for.
    for (std::size_t i = 0; i < stations->size(); ++i) {
        const TurretFileStation& s = (*stations)[i];
        t.TurretShapeCodes[i] = s.ShapeCode;
        t.TurretDescriptions[i] = s.Description;
        t.TurretDims[i] = s.Dims;
        const TurretToolTexts texts =
            TurretColumnTexts(s.ShapeCode, s.Description, s.Dims, s.AngleText, suite.InchDisplay, inchDecimals);
        TurretRow row;
        // The label follows the position read from the file, while the type below follows the
        // row's index. A position outside the layout leaves the label empty.
        if (s.Station >= 1 && s.Station <= LayoutStations(suite))
            row.Station = suite.Stations.TurretLayout[static_cast<std::size_t>(s.Station)].Label;
        row.Type = TypeName(suite, t.TurretStationTypes[i]);
        row.Shape = texts.Shape;
        row.Size = texts.Size;
        row.Angle = texts.Angle;
        row.Position = s.Station;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<TurretToolTexts> AcceptChosenTool(const Suite& suite, TurretWindowState& turrets, int row,
                                                const StationRecord& chosen) {
    if (!InRange(turrets, row)) return std::nullopt;
    const auto i = static_cast<std::size_t>(row);
    WorkingTurret& t = turrets.Turret;
    // All tests come before the first write, so a refusal leaves the station untouched. The type
    // must equal the one the layout gave this station.
    if (TrimBlanks(chosen.ShapeCode).empty() || chosen.Station.TypeNumber != t.TurretStationTypes[i] ||
        chosen.Defined == 0)
        return std::nullopt;
    t.TurretShapeCodes[i] = chosen.ShapeCode;
    t.TurretDescriptions[i] = TrimBlanks(chosen.Description);
    for (int k = 1; k <= 4; ++k) t.TurretDims[i][static_cast<std::size_t>(k - 1)] = chosen.Dims(k);
    // Stations of this class show "idx" in place of a number, and that text is also what a later
    // save writes as the angle.
    const std::string angle =
        IsStation20To39(chosen.Station.TypeClass) ? "idx" : WithLeadingZero(FormatDecimal(chosen.AngleOffset, -1));
    // Inch sizes are rounded to 3 decimals here, whatever the rows were loaded with.
    return TurretColumnTexts(t.TurretShapeCodes[i], t.TurretDescriptions[i], t.TurretDims[i], angle,
                             suite.InchDisplay, 3);
}

TurretToolTexts RemoveStationTool(TurretWindowState& turrets, int row) {
    if (InRange(turrets, row)) {
        const auto i = static_cast<std::size_t>(row);
        // One blank, not an empty string: WriteSavedTurret tells an emptied station from one that
        // never had a code by this difference.
        turrets.Turret.TurretShapeCodes[i] = " ";
        turrets.Turret.TurretDescriptions[i] = std::string(12, ' ');
        turrets.Turret.TurretDims[i] = {};
    }
    // The blank texts come back even when the row is out of range and nothing was changed.
    return {std::string(12, ' '), std::string(12, ' '), " "};
}

namespace {

// The turret written, the index's turn held and the folder settled by the caller.
Status WriteSavedTurret(const Suite& suite, TurretWindowState& turrets, const std::vector<TurretRow>& rows) {
    const std::string& prefix = suite.Material.TurretBase;
    const WorkingTurret& t = turrets.Turret;
    const bool isNew = turrets.CurrentTurret.Number < 1;
    std::int16_t number = turrets.CurrentTurret.Number;
    // A saved turret is written only while the index still lists it as it was opened: another
    // program may have deleted it since and given its number to another turret.
    if (!isNew) {
        const auto now = ReadTurretEntries(prefix + "lkp");
        if (!now) return now.Failure();
        if (Status listed = TurretStillListed(prefix + "lkp", *now, turrets.CurrentTurret, "Saved"); !listed) return listed;
    }
    if (isNew) {
        const auto free = NewTurretNumber(prefix);
        if (!free) return free.Failure();
        number = *free;
    }
    // The smallest of the three sizes bounds the loop, so neither the rows nor the working turret
    // are read past their end.
    const std::size_t count = std::min({StationCountOf(suite), rows.size(), t.TurretShapeCodes.size()});
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < count; ++i) {
        TurretFileStation s;
        s.Station = rows[i].Position;
        s.ShapeCode = t.TurretShapeCodes[i];
        s.Description = t.TurretDescriptions[i];
        s.Dims = t.TurretDims[i];
        // The working turret has no angle of its own. After a removal the row's " " trims to empty
        // while the code " " is not empty, so "0" is written; with an empty code the angle stays
        // empty.
        s.AngleText = TrimBlanks(rows[i].Angle);
        // A blank shape code (a station emptied by Remove Tool) counts as a tool here.
        if (s.AngleText.empty() && !s.ShapeCode.empty()) s.AngleText = "0";
        s.TypeNumber = t.TurretStationTypes[i];
        lines.push_back(TurretWindowLine(s));
    }
    if (isNew) {
        // The station file and its entry stand together or not at all.
        const TurretIndexEntry entry{TrimBlanks(turrets.CurrentTurret.Name), number};
        if (Status written = NewTurretStep(prefix, entry, lines); !written) return written;
    } else if (Status written = WriteTurretFile(TurretFilePath(prefix, number), lines); !written) {
        return written;
    }
    // Set only after the write succeeded. A new turret that failed keeps its number below 1 and
    // can be saved again as new; after a success the next save rewrites the same file.
    turrets.CurrentTurret.Number = number;
    return Status::Success();
}

}  // namespace

Status SaveTurret(const Suite& suite, TurretWindowState& turrets, const std::vector<TurretRow>& rows) {
    const std::string& prefix = suite.Material.TurretBase;
    // A new turret is numbered, and its file and entry written, in one turn on the index; a
    // saved one is rewritten in it too, for the generator's save changes the same file.
    RewriteLock turn;
    // The turn is taken before settling, and settling comes before WriteSavedTurret reads the
    // index. `turn` lives until the function returns, so it covers the whole write.
    if (Status turned = TakeTurretIndexTurn(turn, prefix); !turned) return turned;
    if (Status settled = SettleTurretSteps(prefix); !settled) return settled;
    return WriteSavedTurret(suite, turrets, rows);
}

Status SaveTurret(const Suite& suite, Ui& ui, TurretWindowState& turrets, const std::vector<TurretRow>& rows) {
    const std::string& prefix = suite.Material.TurretBase;
    ToolingHold hold;
    // The folder is not asked for if the index could not be made. `hold` is a local of this
    // function so that it outlives the call to WriteSavedTurret below.
    if (!MakeMissingTurretIndex(ui, prefix) ||
        !hold.Take(ui, "Save Turret \"" + TrimBlanks(turrets.CurrentTurret.Name) + "\"", {ParentPath(prefix)}, {prefix + "lkp"}))
        return Status::Failure(prefix + "lkp", "not saved").MarkShown();
    return WriteSavedTurret(suite, turrets, rows);
}

}  // namespace tarnivex
