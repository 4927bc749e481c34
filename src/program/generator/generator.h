// The program generator's spine: its program-wide state, the start-up, the job loop with the
// working copies of the drawing and its side files, the work-file clean-up, the turret preset
// and the preview colour. The loop is a library function on a context made for one program
// directory, so that tests run it in-process on a small tree.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/suite.h"
#include "drawing/entity.h"
#include "platform/status.h"
#include "program/hits/tool_list.h"

namespace tarnivex {

class Ui;

// What the generator's dialogs and the creation run share; beside the `Suite`.
struct Generator {
    std::string ProgramName;  // the drawing's name without extension; also the NC program's
    std::string JobStem;      // job directory path and program name
    std::string MaterialName;
    bool Back = false;
    bool Cancel = false;
    // The job stopped without its program for a cause it has told (not the user's Cancel): the
    // generator ends with a failing status, so that a caller never takes the job for done.
    bool Aborted = false;
    // The job folder holds the program and report that this road made.
    bool Made = false;
    // The road put in place (and told) the program and report that a road of a job had made
    // before it was cut off: a job folder changed without a program made by this road.
    bool PutCutOffInPlace = false;
    std::string PresetTurretName;          // empty: none
    std::int16_t PresetTurretNumber = -1;  // -1: none
    Status PresetTurretFault;              // why the preset turret could not be read, if it could not
    StationRecord DefaultCuttingTool;      // the tool given to profiles on a profiling machine
    std::uint32_t PreviewColour = 0xFFFFFF;  // colour value 0x00BBGGRR of the job dialog's preview
    ToolList Tools;
    bool AutoReposition = false;  // the turret dialog's auto-reposition request
};

// The one way the job loop shows its modal dialogs. The program wires it to the Qt forms;
// tests to a driver that acts on the real form offscreen.
class GeneratorDialogs {
public:
    virtual ~GeneratorDialogs() = default;
    // The job dialog: returns when it has unloaded, having set the program name and job path
    // stem (accepted) or the Cancel flag, or neither (closed through its window frame).
    virtual void ShowJobDialog(Suite& suite, Generator& generator, Ui& ui) = 0;
    // The turret dialog "Turret Setup": returns when it has unloaded, having set the Back flag,
    // the Cancel flag, or neither (confirmed: the final "Program.seq" and its copy beside the
    // drawing written, the auto-reposition request set). Closing it through its window frame
    // cancels. A job file that cannot be read or written comes back as the failure. Dialog sets
    // that never show it (the job dialog's tests) fail when asked to.
    virtual Status ShowTurretDialog(Suite& suite, Generator& generator, Ui& ui);
    // The header dialog "Program Header": returns when it has unloaded, having set the Back flag,
    // the Cancel flag, or neither (Ok: "Program.usr" and the job's ".usr" written; or closed
    // through its window frame, nothing written). A definition or value file that cannot be
    // read or written comes back as the failure. Dialog sets that never show it fail.
    virtual Status ShowHeaderDialog(Suite& suite, Generator& generator, Ui& ui);
};

// The program-creation run; sets the Back or Cancel flag as its stages end. A failure ends the
// job through the failure path.
using CreationRun = std::function<Status(Suite& suite, Generator& generator, Ui& ui)>;

// "Tarnivex.cfg" from the start folder, the machine, the material "Default", the profile tool,
// an empty tool list with every station type's stations free again, the preview colour.
Status InitProgramGenerator(Suite& suite, Generator& generator, Ui& ui);

// Deletes, in order, every file of the program directory that matches a work-file pattern.
Status DeleteWorkFiles(const Suite& suite);

// Preset turret from the machine's drawing defaults (lines 8 and 9) and the library's turret
// index. A missing or short drawing-defaults file fails. A default turret line, turret index or
// preset turret file that is there but cannot be read, or is not what its format says, leaves
// no preset and says why in PresetTurretFault, for the turret dialog to tell.
Status SelectDefaultTurret(const Suite& suite, Generator& generator, const std::string& material);

// Preview background colour: the second item of "Tarnivex.col", white without the file.
void ReadColours(const Suite& suite, Generator& generator);

// Steps of one pass after the job dialog accepted a drawing: "Program.pth", the working copies
// of the drawing and its side files, the bend pass on a bent drawing, the second working copy,
// the material and the preset turret. Sets the Cancel and Aborted flags (with a message) when
// the drawing cannot be made into a program, and when it names a material that the database
// lacks and the user does not choose to go on with "Default" (the default answer); going on, the
// job is Default's, with Default's preset turret.
Status PrepareJob(Suite& suite, Generator& generator, Ui& ui);

// How the settlement of a job's note ended for the road about to read the job's files.
enum class JobNoteSettled {
    GoOn,      // nothing stood in the way; what a cut-off road had made was put in place and told
    Remedied,  // a note that could not be settled was deleted with what it set aside, as the
               // user asked: the job's program is to be made again
    Stopped,   // told: a note that runs or cannot be settled, kept as the user chose
};

// Settles the note that a road of the job (`jobStem`) left when it was cut off while replacing
// the job's program and report, before the road reads the job's files or asks about them. What
// it puts in place is told; a note that cannot be settled is shown with every file it leaves and
// the user is offered its remedy (No, the default, keeps everything: the job stops). A step that
// another program makes in the job folder meanwhile (another road's post replacing its program,
// a copy in the front end) is waited for, its holder named; Cancel stops, the job untouched.
JobNoteSettled SettleRoadsJob(Generator& generator, Ui& ui, const std::string& jobStem);

// A save of the job's files (header values, program sequence) whose wait for the job folder the
// user cancelled: nothing was saved there, and the dialog keeps what the user typed.
bool SaveWaitCancelled(const Status& failure);

// The job loop from the first job dialog to the end: work files deleted, "Lastfile.lst" written
// when the job passed the job dialog. A failure comes back with the work files left in place.
// The whole loop holds the program folder's job lock; when another job holds it and the user
// chooses not to wait, the loop ends at once, touching nothing, and the job counts as aborted.
Status RunJobLoop(Suite& suite, Generator& generator, Ui& ui, GeneratorDialogs& dialogs, const CreationRun& run);

// The whole program on a context: start-up, the job loop, the end. Failures are shown as the
// start-up shows its failures. Returns the exit status, which says what the job folder holds:
// 0 the program and report this road made, whole beside the drawing (and only then); 1 what it
// held before, the job having stopped for a cause it told (also a wait the user cancelled);
// 2 the program and report that a road cut off had made, put in place by this road (told),
// which made none; 3 what it held before, the user having left the job (Cancel, "Overwrite it ?"
// answered No).
int GeneratorMain(Suite& suite, Generator& generator, Ui& ui, GeneratorDialogs& dialogs, const CreationRun& run);

// The creation run until it lands: does nothing.
Status EmptyCreationRun(Suite& suite, Generator& generator, Ui& ui);

}  // namespace tarnivex
