// What the punching-settings editor does on OK and what the settings manager does on a delete,
// without their windows: the description check, the questions before a set is overwritten, the
// choice of the record number, the store and the reply of a tool's request.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/suite.h"
#include "material/material_request.h"
#include "material/punch_settings.h"

namespace tarnivex {

class Ui;

inline constexpr const char* kInvalidSettingsDescription = "Invalid Settings Description !";
inline constexpr const char* kInvalidFeedRate = "Invalid Feed Rate (%) !";
inline constexpr const char* kNoSettingsSelected = "No Settings Selected !";

// "\"Thin\" Settings Already Exists !", an empty line, "Overwrite Them ?".
std::string ExistingNameQuestion(const std::string& name);
// "Changes to \"Thin\" Settings", "Will Affect All Tools/Drawings That Share Them !", an empty
// line, "Overwrite Them ?".
std::string SharedSetQuestion(const std::string& name);

// What the editor's controls hold at OK.
struct SettingsControls {
    std::string Description;  // the description text as it stands
    bool Changed = false;     // SettingsChanged
    PunchSettings Values;     // every field but the name, as the controls give them
    bool FeedFits = true;     // false: the feed text's number does not fit 16 bits
};

enum class SettingsOkOutcome {
    Stored,              // the record was written (and in tool mode the reply): close the window
    InvalidDescription,  // refused with its message: focus to the description
    InvalidFeed,         // refused with its message: focus to the feed rate box
    Declined,            // No to a question: focus to the description
    WriteFailed,         // the store or the reply could not be written, the message shown
};

struct SettingsRecordChoice {
    bool Declined = false;
    std::int32_t Record = 0;  // where the set goes
};

// The record number for a set named `name` (trimmed, valid): in add and edit mode the set of
// that name (with the existing-name question when it is another set than the one edited), in
// tool mode likewise, with the shared-set question for a changed set of the tool's own name;
// a name no set holds, and in tool mode an empty name, take FindSameSettings of `edited`.
SettingsRecordChoice ChooseSettingsRecord(const Suite& suite, Ui& ui, const MaterialProgramState& state,
                                          const std::string& name, bool changed, const PunchSettings& edited);

struct SettingsOk {
    SettingsOkOutcome Outcome = SettingsOkOutcome::Stored;
    std::int32_t Record = 0;  // Stored: the record written
};
// The editor's OK: checks, questions, the record stored with flag -1 and the name padded, and in
// tool mode (kToolSettingsRequest) the reply written to the request file. Nothing is written unless
// every check passed and every question was answered Yes.
SettingsOk ConfirmSettingsOk(const Suite& suite, Ui& ui, const MaterialProgramState& state,
                             const SettingsControls& controls);

// "Delete \"Thin\" ?" for one set, "Delete 3 Settings ?" for several.
std::string DeleteSettingsQuestion(std::size_t count, const std::string& name);
// "1 Settings Record Deleted !", "2 Settings Records Deleted !".
std::string SettingsDeletedReport(std::size_t count);
// The settings manager's delete of the chosen entries (item data = record numbers): the
// question (`currentName` names the one set), then the names blanked and the report. False when
// No was answered or the store could not be written (its message shown).
bool ConfirmDeleteSettings(const Suite& suite, Ui& ui, const std::vector<SettingsListEntry>& chosen,
                           const std::string& currentName);

}  // namespace tarnivex
