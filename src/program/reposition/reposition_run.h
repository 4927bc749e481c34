// Rodexil, auto-reposition: takes the tooled working drawing of the job, finds clamp positions
// that no hit strikes, splits the part into zones with a reposition between them, writes the
// drawing back and reports the result in "Finished.flg". One run per start; its state is one
// RepositionRun, its work files have fixed names in the program directory.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "common/angles.h"
#include "common/suite.h"
#include "drawing/bind.h"
#include "drawing/drawing_file.h"
#include "program/job/job_files.h"
#include "program/job/job_lock.h"
#include "program/job/work_files.h"
#include "program/reposition/reposition_status.h"
#include "program/reposition/work_records.h"

namespace tarnivex {

class Ui;

// ---- Machine values of the run (the machine specification, in mm) ------------------------

inline float XAxisMinimum(const Suite& s) { return s.SpecValue[10]; }
inline float XAxisMaximum(const Suite& s) { return s.SpecValue[11]; }
inline float YAxisMaximum(const Suite& s) { return s.SpecValue[13]; }
inline float RepositionStroke(const Suite& s) { return s.SpecValue[15]; }
inline float RepositionYMinimum(const Suite& s) { return s.SpecValue[16]; }
inline float RepositionYMaximum(const Suite& s) { return s.SpecValue[17]; }
inline float RepositionXMargin(const Suite& s) { return s.SpecValue[19]; }
inline float ClampWidth(const Suite& s) { return s.SpecValue[22]; }
inline float MinimumClampGap(const Suite& s) { return s.SpecValue[23]; }
// A hit of a tool of this station type lying below the depth in Y strikes every clamp whose
// centre is within the half width of its X.
inline float ClampZoneHalfWidth(const StationType& t) { return t.Length1; }
inline float ClampZoneDepth(const StationType& t) { return t.Length2; }

// ---- The run ---------------------------------------------------------------------------------

// One clamp of the run: its allowed range (the machine's, shifted for clamp correction) and the
// place the run computes and moves.
struct RunClamp {
    float Position = 0;
    float MinPosition = 0;
    float MaxPosition = 0;
};

struct RepositionRun {
    // Set up at the start.
    std::string RepoSrcPath;
    std::string SettingsPath;      // the machine's reposition settings, for messages
    std::string SavedDrawingName;  // the result is also saved as this & ".drw" in the job directory
    int ClampStep = 1;             // 1..50
    std::int16_t ClampsInUse = 0;
    double ClampHalfWidth = 0;
    double ZoneStart = 0;
    double ZoneEnd = 0;
    double TravelOffset = 0;
    double TravelLength = 0;
    double EndMargin = 0;
    std::array<RunClamp, 5> MachineClamps{};  // clamps 1..4
    std::string ProgramName;
    std::string JobFolder;  // the job's folder of "Program.pth", ending in "/"
    std::string JobStem;    // the job's drawing without its extension, as "Program.pth" names it

    // Sheet analysis.
    float SheetX = 0;
    float SheetY = 0;
    double PartMinX = 10000;
    double PartMinY = 10000;
    double PartMaxX = -100;
    double PartMaxY = -100;
    double MaxZoneDepth = 0;
    double ClampInset = 0;
    double DodgeMove = 0;
    double ClampClearance = 0;

    // Clamp calculation and zone pass.
    double RepositionY = 0;
    std::array<double, 61> RepositionMoves{};  // moves 1..60
    std::int16_t RepositionCount = 0;
    std::int16_t ZoneIndex = 0;
    bool ZoneHasClampHits = false;
    std::int16_t EntityState = 0;  // where the last piece went; kept for the whole run
    bool RepositionsPresent = false;

    // Record counters of the work files.
    std::int32_t OutputCount = 0;      // "Repotemp.drw"
    std::int32_t ZoneRecordCount = 0;  // zone input to take
    std::int32_t DeferredCount = 0;    // "Repotemp.2"
    std::int32_t ClampHitCount = 0;    // "Repotemp.3"
    std::int32_t ZoneInputCount = 0;   // "Repotemp.4"
    std::int32_t HitPointCount = 0;    // "Repotemp.5"

    // Shared record buffers.
    RepositionWorkRecord WorkRecord;
    HitPoint HitRecord;
    // Entities that binding leaves as they are (in the context Bind), met last.
    SettledEntities Settled;
    BindContext SettledIn;

    // How this program turns polar into plane coordinates, and binds records.
    PolarForm Polar = PolarForm::Raw;
    BindContext Bind;
    WorkFiles Files{""};

    // Work files open across procedures: the output drawing and the zone pass's files.
    DrawingFile Output;       // "Repotemp.drw"
    WorkRecordFile Deferred;  // "Repotemp.2"
    WorkRecordFile ClampHits; // "Repotemp.3"
    WorkRecordFile ZoneInput; // "Repotemp.4"
};

// What a procedure of the run works with.
struct RepositionContext {
    Suite& suite;
    Ui& ui;
    RepositionStatus& status;
    RepositionRun& run;
};

// ---- Settings ------------------------------------------------------------------------------

// The machine's reposition settings (data prefix & "arp"): line 1 the name under which the
// result is saved in the job directory, line 2 the clamp step.
struct RepositionSettings {
    std::string SavedDrawingName;
    int ClampStep = 1;
};

// The clamp step of a settings value: its leading number (upper-cased, trimmed; 0 without one)
// to the nearest whole number, halves to even, then held in 1..50.
int ClampStepValue(const std::string& value);
// Two lines, each read through ConfigValue; further lines are not read. A missing file or one
// of fewer than two lines is a failure naming the file.
Result<RepositionSettings> ReadRepositionSettings(const std::string& path);

// The common start-up of Rodexil (configuration, the job lock, machine, the "Default" material)
// and the run's set-up from the machine values and the reposition settings. The run serves the
// job of "Program.pth": its program name, its folder (which must still be there) and its
// machine, made current for this program alone whichever machine the user has chosen since.
// The lock is the job road's (or `job` holds it for this run).
Status LoadRepositionSetup(Suite& suite, Ui& ui, RepositionRun& run, JobLock& job);

// How far the clamp limits move for clamp correction at this sheet length: 0 up to 800,
// half the length beyond 800 up to 2000, then 600.
double ClampShift(double sheetLength);

// ---- Steps shared with the passes ------------------------------------------------------------

// Binds the entity in the run's context, leaving out a binding that is known to change nothing.
// `bytes` (DrawingEntity::kSize) receives its stored form. True when that form is known to come
// out of binding unchanged.
bool BindWorkEntity(RepositionRun& run, DrawingEntity& entity, char* bytes);
void BindWorkEntity(RepositionRun& run, DrawingEntity& entity);
// The record just read from `file` at `number`: when it was written settled, its entity is
// remembered as such.
void NoteSettled(RepositionRun& run, const WorkRecordFile& file, std::int32_t number);
// The stored form of an entity known to come out of binding unchanged.
void NoteSettled(RepositionRun& run, const char* bytes);

// Binds the record's entity, counts it and writes it at the new count in `file`.
Status WriteWorkRecord(RepositionContext& c, RepositionWorkRecord& record, WorkRecordFile& file,
                       std::int32_t& counter);
// Binds the entity, counts it and writes it at the new count of the output drawing, showing the
// count in the status window.
Status WriteOutputRecord(RepositionContext& c, DrawingEntity& entity);

// Ends the run as not possible: "Repotemp.2" and "Repotemp.5" deleted, a beep and the message,
// then the failure flag. Gives a failure already shown (or, when the flag cannot be written,
// why not).
Status StopReposition(RepositionContext& c, const std::string& text,
                      const FinishedFlag& flag = FinishedFlag{});

// Deletes a work file; a missing one is no error.
void DeleteWorkFile(const std::string& path);

// ---- The run --------------------------------------------------------------------------------

// A pass the run calls: a success goes on; a failure ends the run (a stop already shown, with
// its flag written, or a failure still to be shown).
using RepositionPass = std::function<Status(RepositionContext&)>;

// The clamp calculation by clamps in use (2 or any other count, 3, 4) and the zone pass.
struct RepositionPasses {
    RepositionPass CalculateTwoClampPositions;
    RepositionPass CalculateThreeClampPositions;
    RepositionPass CalculateFourClampPositions;
    RepositionPass ZonePass;
};

// The passes of the program: the clamp calculation with its searches and the zone pass with
// every splitter.
RepositionPasses PendingRepositionPasses();

// The question before the saved copy of the result replaces a file of its name in the job
// folder (Yes/No, default No: not replaced, the copy not saved).
std::string SavedDrawingExistsQuestion(const std::string& name, const std::string& folder);

// Where the runs remember the copies they saved, in the program folder: a file at a copy's
// path is replaced without the question above only while it holds what a run saved there.
inline constexpr const char* kSavedCopiesName = "Rodexil.sav";
bool IsOwnSavedCopy(const std::string& record, const std::string& saved);
// Remembers what `saved` holds now as a run's own copy.
Status RememberSavedCopy(const std::string& record, const std::string& saved);

// The run after the set-up, from the source copy to the result flag.
Status RunReposition(RepositionContext& c, const RepositionPasses& passes);

// The program: set-up and run. 0 when the repositioned drawing was written; 1 otherwise (a
// stop with its flag, or a failure shown without one).
int RodexilMain(Suite& suite, Ui& ui, RepositionStatus& status, const RepositionPasses& passes);

}  // namespace tarnivex
