// The standard turret panel of the tool library window as plain data and procedures: the rows
// of its five columns (STN, TYPE, SHAPE, SIZE, ANGLE) with each row's station position, the
// texts a station's tool shows, loading a turret into the working turret, putting a chosen tool
// in or taking it out, and saving. The window's table view shows a TurretListModel.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/suite.h"
#include "platform/status.h"
#include "tooling/tool_library_state.h"

namespace tarnivex {

class Ui;

// Rows the scroll range leaves in sight.
inline constexpr int kVisibleTurretRows = 19;

struct TurretRow {
    std::string Station;  // the layout's label of the position
    std::string Type;     // the station type's name, trimmed
    std::string Shape;
    std::string Size;
    std::string Angle;
    std::int16_t Position = 0;  // the row's item data: the position read from the station file
    bool operator==(const TurretRow&) const = default;
};

class TurretListModel {
public:
    // New rows: row 0 current (none when empty), the top row 0.
    void SetRows(std::vector<TurretRow> rows);
    const std::vector<TurretRow>& Rows() const { return rows_; }
    int RowCount() const { return static_cast<int>(rows_.size()); }
    int CurrentRow() const { return current_; }
    void SetCurrentRow(int row);
    int TopRow() const { return top_; }
    void SetTopRow(int row);
    // The scroll bar's maximum: rows beyond those in sight, never below 0.
    int ScrollMaximum() const { return RowCount() > kVisibleTurretRows ? RowCount() - kVisibleTurretRows : 0; }
    // Replaces the SHAPE, SIZE and ANGLE texts of a row.
    void SetToolTexts(int row, const std::string& shape, const std::string& size, const std::string& angle);

private:
    std::vector<TurretRow> rows_;
    int current_ = -1;
    int top_ = 0;
};

struct TurretToolTexts {
    std::string Shape;
    std::string Size;
    std::string Angle;
    bool operator==(const TurretToolTexts&) const = default;
};

// A dimension as the list shows it: millimetres as stored, or inches rounded to `inchDecimals`
// (halves to even); "0" before a leading point.
std::string TurretDimensionText(float millimetres, bool inch, int inchDecimals);
// The SHAPE, SIZE and ANGLE texts of a station by its shape code (upper-case letters only).
TurretToolTexts TurretColumnTexts(const std::string& shapeCode, const std::string& description,
                                  const std::array<float, 4>& dims, const std::string& angleText, bool inch,
                                  int inchDecimals);

// The menu's first steps: the working turret sized to the machine's stations and cleared,
// each station's type taken from the layout, the turret in hand cleared.
void StartWorkingTurret(const Suite& suite, TurretWindowState& turrets);

// Loads the station file of the turret in hand (the blank turret for number 0) into the working
// turret and gives the rows, inch values rounded to `inchDecimals` (4 editing, 3 creating).
Result<std::vector<TurretRow>> LoadTurretRows(const Suite& suite, TurretWindowState& turrets, int inchDecimals);

// Takes the tool of `chosen` for station `row` when it is a defined tool for the station's type:
// the working turret changes and the row's new texts come back; nullopt changes nothing.
std::optional<TurretToolTexts> AcceptChosenTool(const Suite& suite, TurretWindowState& turrets, int row,
                                                const StationRecord& chosen);
// Empties station `row`: a blank shape code, twelve blanks as description, zero dimensions.
TurretToolTexts RemoveStationTool(TurretWindowState& turrets, int row);

// Saves the working turret with the rows' positions and angle texts: a turret without a number
// gets the first free one and its index entry, placed by its name. On failure nothing of a new
// turret is left behind and the turret in hand keeps number 0.
Status SaveTurret(const Suite& suite, TurretWindowState& turrets, const std::vector<TurretRow>& rows);
// As the turret window saves it: the turrets folder held (tooling_hold.h), another program's step
// there waited for, naming it. Given up, or a note kept that stands: a failure already told.
Status SaveTurret(const Suite& suite, Ui& ui, TurretWindowState& turrets, const std::vector<TurretRow>& rows);

}  // namespace tarnivex
