// The program-wide settings of the common library: the suite configuration, the current
// machine with its data files and controller flags, its stations and turret, the current
// material and library. One `Suite` is owned by each program and passed by reference to the
// procedures (which talk to the user through a separate `Ui&`); nothing here is global.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/tool_records.h"
#include "platform/devices.h"
#include "platform/status.h"

namespace tarnivex {

// The running program, for the few procedures whose form differs between programs.
enum class ProgramVariant {
    Tarnivex32,  // front end
    Tarniprg,    // program generator
    Brevlon,     // post processor
    Rodexil,     // auto-reposition
    Tarnitol,    // tool library
    Tarnirvs,    // reverse engineering
    Kalvonis,    // material program
    Persolde,    // second material program
    Tarnibnd,    // bend allowances
    Tarnistk,    // stock manager
    Tarnishp,    // shape library
};

// One entry of "Machine.lst" (and of "Reverse.lst", where MaterialProgram stays empty).
struct MachineEntry {
    std::int16_t Number = 0;
    std::string Description;
    std::string FileStem;
    std::string MaterialProgram;
    std::string PostProgram;
};

// Extent of one clamp as the machine specification gives it: first value, then second value.
struct ClampRange {
    float MinPosition = 0.0f;
    float MaxPosition = 0.0f;
};

// ---- Station types and turret layout (filled by the station reader) ---------------------

struct StationType {
    std::int16_t Number = 0;     // 1..64; 0 where the file defines no type
    std::string Name;            // 18 characters, padded with blanks
    std::int16_t TypeClass = 0;  // 1..9 a cutting head, other values a punching type
    float Length1 = 0.0f;
    float Length2 = 0.0f;
    std::int16_t StationCount = 0;
    std::int16_t FreeStations = 0;
};

struct TurretStation {
    std::int16_t StationNumber = 0;
    std::int16_t StationValue = 0;
    std::int16_t TypeNumber = 0;
    std::int16_t TypeClass = 0;
    std::string Label;
    std::string Text2;
    bool Free = false;
};

struct StationState {
    std::array<StationType, 65> StationTypes{};   // indexed by type number 0..64
    std::array<std::int16_t, 65> PunchTypeList{};  // [0] = count, then punching type numbers
    std::int16_t CuttingHeadType = 0;
    std::string CuttingHeadName;
    std::vector<TurretStation> TurretLayout = std::vector<TurretStation>(1);  // [0] cleared
};

// ---- Current material, tool library and turret (filled by the material loader) ----------

struct MaterialState {
    std::string MaterialName;
    float MaterialThickness = 0.0f;
    std::string ToolLibraryName;
    float DefaultNibbleIncrement = 0.0f;
    std::array<std::int16_t, 24> ProfileValue{};  // only [23] is kept

    std::string ToolBase;        // DataDirectory "Tools/" stem "/" library "."
    std::string TurretBase;      // DataDirectory "Turrets/" stem "/" library "."
    std::string FullToolBase;
    std::string FullTurretBase;
    std::int16_t TurretCount = 0;
    // The four default tools of the library: [0] X shearing, [1] Y shearing, [2] clearing,
    // [3] nibbling (records 1 to 4 of ToolBase "dft").
    std::array<DefaultToolRecord, 4> DefaultTools{};
};

// ---- Last-file list ----------------------------------------------------------------------

struct LastFileState {
    // "Lastfile.lst" lives in ProgramDirectory; its reader keeps nothing in memory yet.
};

// ---- The context ---------------------------------------------------------------------------

// IntermotionMode: the Intermotion version the protocol text names by its digit, or an
// "IMOTION" control (a Quartz Rhodes machine too). Versions 3 to 5 and IMOTION send a header
// of directory and name in place of the leader.
enum IntermotionModeValue : std::int16_t {
    kNoIntermotion = 0,
    kIntermotion1 = 1,
    kIntermotion2 = 2,
    kIntermotion3 = 3,
    kIntermotion4 = 4,
    kIntermotion5 = 5,
    kImotion = 6,
};
// QuartzRhodesModel: only the MK1 model has its clamps shifted by an amount that depends on
// the sheet's length.
enum QuartzRhodesModelValue : std::int16_t { kNoQuartzRhodes = 0, kQuartzRhodesMk1 = 1, kQuartzRhodesOther = 2 };
// RainerMode: a machine that takes its programs from a Rainer floppy, and which index layout
// that floppy has (the second version's when the protocol text names "(V2)").
enum RainerModeValue : std::int16_t { kNoRainer = 0, kRainerFirstVersion = 1, kRainerSecondVersion = 2 };

struct Suite {
    ProgramVariant Variant = ProgramVariant::Tarnivex32;
    // Drive letters and serial ports of this machine ("Devices.cfg").
    DeviceMap Devices;
    // The folder the program was started in, where "Tarnivex.cfg" is opened by its bare
    // name. Empty: the process's current folder.
    std::string StartDirectory;

    // Suite configuration ("Tarnivex.cfg") and what is derived from it.
    std::string ProgramDirectory;  // ends in "/"
    std::string DataDirectory;     // ends in "/"
    std::string JobRoot;           // ends in "/"
    std::int16_t MachineNumber = 0;
    std::string JobDirectoryName;  // the current job folder's name
    // Lines 4 and 5 as this program last read or wrote them: a rewrite of the configuration
    // writes only the values this program has changed since, and keeps what another program
    // chose meanwhile.
    std::int16_t ConfiguredMachineNumber = 0;
    std::string ConfiguredJobDirectoryName;
    std::string JobDirectory;      // its full path, ends in "/"
    std::string ProgramDrive;      // root of the drive holding ProgramDirectory
    std::string RevSubsDirectory;
    std::string UndoStem;
    bool DrawInstalled = false;
    bool ReverseInstalled = false;
    // Element 0 holds only the count in its Number; entries 1..count follow in file order.
    std::vector<MachineEntry> MachineTable = std::vector<MachineEntry>(1);
    std::int16_t MachineCount = 0;
    std::vector<MachineEntry> ReverseTable = std::vector<MachineEntry>(1);
    std::int16_t ReverseCount = 0;
    std::string PdfReaderPath;
    std::string ManualsDirectory;
    bool ManualsAvailable = false;
    std::int16_t NestingState = 0;  // 0 no nesting, 1 offered but off, 2 on
    std::string LogoPicturePath;    // front end: picture named by "Tarnilogo.cfg", when it exists
    // What the start-up did that the user is told once the program can show it (the first
    // start's copy of the defaults made again); SettleSuiteFolders tells it.
    std::vector<std::string> StartNotes;

    // Current machine.
    std::string MachineDescription;
    std::string MachineStem;
    std::string MaterialProgram;
    std::string PostProgram;
    std::string DataPrefix;  // DataDirectory "Data/" stem "."
    std::string MaterialDirectory;
    std::string StockListPath;
    std::string FinishListPath;
    std::string BendEquationPath;
    std::string ShapesDirectory;
    std::string CustomShapesDirectory;
    std::string UndefinedShapesDirectory;

    // Machine data files: measurement system, specification, post-parameter switch.
    bool Imperial = false;
    bool InchDisplay = false;
    std::int16_t MachineTypeCode = 0;
    bool Punching = false;
    bool Profiling = false;
    bool PunchAndProfile = false;
    std::int16_t TurretStationCount = 0;
    std::int16_t DirectionOption = 0;
    std::array<float, 24> SpecValue{};  // indexed by mch line: 5..13, 15..20, 22, 23
    bool SpecSwitch = false;
    std::int16_t ClampCount = 0;
    std::array<ClampRange, 5> ClampPositions{};  // 1..ClampCount; [0] unused
    bool PostParameterSwitch = false;

    // Controller flags, from the cms protocol text and the machine description.
    bool TerminalHeader = false;
    std::int16_t IntermotionMode = kNoIntermotion;
    std::int16_t QuartzRhodesModel = kNoQuartzRhodes;
    bool WestinghouseControl = false;
    bool Ge550Control = false;
    bool RaskinControl = false;
    bool ZizizoMachine = false;
    std::int16_t RainerMode = kNoRainer;
    bool BoschTrumpfMachine = false;

    StationState Stations;
    MaterialState Material;
    LastFileState LastFile;
};

}  // namespace tarnivex
