// The turret dialog's rows without the dialog: which tools the working drawing needs, which
// station each takes, the program sequence that records both, and what the dialog's buttons do
// to the rows and to the job's files. The form shows a `TurretModel` and calls these.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/suite.h"
#include "drawing/entity.h"
#include "platform/status.h"
#include "program/generator/generator.h"
#include "program/job/job_files.h"

namespace tarnivex {

// The turret named in line 1 of the program sequence; number 0 is the untooled turret.
struct ProgramTurret {
    std::int16_t Number = 0;
    std::string Name;
    bool operator==(const ProgramTurret&) const = default;
};

// The auto-reposition box: ticked (1) or not (0), and whether the user may change it.
struct RepositionBox {
    int Value = 0;
    bool Enabled = true;
    bool operator==(const RepositionBox&) const = default;
};

inline constexpr int kTurretVisibleRows = 22;

// One showing of the dialog. Row k of every table describes the same tool; rows are permuted
// together, and their order is the order of the sequence.
struct TurretModel {
    int ToolCount = 0;
    std::vector<std::string> ToolKeys;      // fields 1 to 8 of the row's final sequence line
    std::vector<std::int16_t> ToolTypes;    // station type the tool needs
    std::vector<std::int16_t> ToolStations;  // 0: none
    std::vector<std::array<std::string, 4>> ToolTexts;  // SHAPE, SIZE, ANGLE, STATION
    bool InvalidTooling = false;
    bool AutoConfirm = false;
    // Set while code changes rows or the selection, so that the lists' handlers ignore it.
    bool Busy = false;
    int Selected = -1;  // the selected row of the four lists; -1 none
    ProgramTurret Turret;
    std::int32_t WorkingRecordCount = 0;  // RecordCount of "Progsplt.drw" at the load
    std::int16_t SavedTurretCount = 0;
    bool LoadTurretEnabled = false;
    RepositionBox Reposition;
    // Tools of the drawing that the current library lacks (or that found no room in the list);
    // their rows stay, and the dialog names them once when it loads.
    std::vector<std::string> MissingTools;
    // Why the preset turret could not be read (the generator's), told once when the dialog loads.
    Status PresetTurretFault;
};

// What the dialog tells when the preset turret could not be read: the file, the line and the
// cause, before the user confirms stations that were given without it.
std::string PresetTurretFaultText(const Status& fault);

// ---- The clamp check and the auto-reposition box ----

// Where the creation run will move the clamps of a sheet of this length on a machine with
// the clamp correction: (800 - X) / 2 up to 2000, -600 above; 0 otherwise.
double ClampShift(const Suite& suite, double sheetX);
// The header's clamps, shifted, against the machine's clamp ranges and its minimum gap.
bool ClampsValid(const Suite& suite, const DrawingHeader& header);
RepositionBox RepositionBoxFor(const Suite& suite, bool hasRepositions, bool clampsValid);

// ---- Texts of a row ----

// "idx" for a station that turns its tool, else the angle's plain decimal text.
std::string ToolAngleText(std::int16_t typeClass, float angle);
// The four column texts of a sequence line; dimensions shown in inches on an imperial machine.
// A station outside the station table shows no name.
std::array<std::string, 4> ToolColumnTexts(const Suite& suite, const SequenceTool& tool);
// Name shown for a station: the station table's label; empty for 0 or a station not in the table.
std::string StationName(const Suite& suite, std::int16_t station);

// ---- The rows ----

// Decides the rows and their first stations from the generator's tool list, the job's saved
// sequence (job path stem ".seq") or the preset turret, and writes the provisional
// "Program.seq". Sets ToolCount, takes the stations it gives out of the free set and, with a
// saved sequence, sets the program turret to the saved one.
Status UpdateProgramSequence(Suite& suite, Generator& generator, TurretModel& model);

// The dialog's load: stations read afresh, the working drawing's clamps judged and its tools
// collected, the auto-reposition box set, the sequence rebuilt and read back into the rows.
Status LoadTurretRows(Suite& suite, Generator& generator, TurretModel& model);

// The dialog's unload: the saved turrets counted again, for the next showing.
void UnloadTurretRows(const Suite& suite, TurretModel& model);

// The selected row one place down or up; nothing at the ends.
void MoveToolDown(TurretModel& model);
void MoveToolUp(TurretModel& model);
// Rows by station, ascending, by the Shell sort of the "Auto" button (gaps halved, halves to
// even); rows without a station come first. The selection goes to row 0 when rows move.
void AutoSortRows(TurretModel& model);

// Every row but the cutting tool's has a station, and no two rows share one.
bool LayoutAllocated(const TurretModel& model, std::int16_t cuttingToolType);
inline constexpr const char* kStationsIncompleteMessage = "All Tools Must Be Allocated a Valid Station";

// The final "Program.seq" lines of the rows.
std::vector<std::string> FinalSequenceLines(const TurretModel& model);

// Ok once the check passed: the final sequence into "Program.seq" and beside the drawing (under
// the job folder's lock, waited for while another program holds it: a wait the user cancelled
// changes nothing there and fails as WaitGivenUp); with the sort option the working drawing
// sorted by it and "Progmain.*" made again from "Progsplt.*"; the auto-reposition request from
// the box.
Status ConfirmTurret(Suite& suite, Generator& generator, const TurretModel& model, bool sortTools,
                     bool autoReposition, Ui& ui);

// Replaces "Progmain.*" by copies of "Progsplt.drw" and of the side files of "Progsplt.*"
// that travel (every extension but dxf, drg, drw, prg, rpt, inf, usr and seq).
Status ReplaceMainCopies(const std::string& programDirectory);

}  // namespace tarnivex
