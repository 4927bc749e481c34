#include "material/settings_editing.h"

#include "common/nc_text.h"
#include "common/text_format.h"
#include "platform/files.h"
#include "platform/rewrite_turn.h"
#include "platform/ui.h"

namespace tarnivex {
namespace {

bool SameName(const std::string& a, const std::string& b) { return ToUpper(a) == ToUpper(b); }

std::string Padded(const std::string& name) {
    std::string padded = name;
    padded.resize(kSettingsNameWidth, ' ');
    return padded;
}

}  // namespace

std::string ExistingNameQuestion(const std::string& name) {
    return "\"" + name + "\" Settings Already Exists !\n\nOverwrite Them ?";
}

std::string SharedSetQuestion(const std::string& name) {
    return "Changes to \"" + name + "\" Settings\nWill Affect All Tools/Drawings That Share Them !\n\nOverwrite Them ?";
}


namespace {

// The record ChooseSettingsRecord picks, without its questions.
std::int32_t RecordFor(const Suite& suite, const MaterialProgramState& state, const std::string& name,
                       const PunchSettings& edited) {
    std::int32_t record = 0;
    if (!(SettingsEditorModeOf(state.SettingsMode).ToolRequest && name.empty())) record = SettingsIndex(suite, name);
    if (record == 0) {
        PunchSettings stored = edited;
        stored.Name = Padded(name);
        record = FindSameSettings(suite, stored);
    }
    return record;
}

}  // namespace

SettingsRecordChoice ChooseSettingsRecord(const Suite& suite, Ui& ui, const MaterialProgramState& state,
                                          const std::string& name, bool changed, const PunchSettings& edited) {
    SettingsRecordChoice choice;
    const bool toolMode = SettingsEditorModeOf(state.SettingsMode).ToolRequest;
    if (!(toolMode && name.empty())) {
        choice.Record = SettingsIndex(suite, name);
        std::string question;
        if (!SameName(name, state.CurrentSettingsName)) {
            if (choice.Record > 0) question = ExistingNameQuestion(name);
        } else if (toolMode && changed) {
            question = SharedSetQuestion(name);
        }
        if (!question.empty() && !AskYesNo(ui, question)) {
            choice.Declined = true;
            return choice;
        }
    }
    if (choice.Record == 0) {
        // A new name goes to the end; an unnamed set of a tool reuses an equal unnamed record.
        PunchSettings stored = edited;
        stored.Name = Padded(name);
        choice.Record = FindSameSettings(suite, stored);
    }
    return choice;
}

SettingsOk ConfirmSettingsOk(const Suite& suite, Ui& ui, const MaterialProgramState& state,
                             const SettingsControls& controls) {
    const std::string name = TrimBlanks(controls.Description);
    const bool toolMode = SettingsEditorModeOf(state.SettingsMode).ToolRequest;
    // A set's name stands in no program and names no file; a tool's set may have none.
    NameRules rules;
    rules.AsPath = false;
    rules.Longest = kSettingsNameWidth;
    rules.MayBeEmpty = toolMode;
    if (const std::string why = NameRefusal(kInvalidSettingsDescription, name, rules); !why.empty()) {
        Tell(ui, why, true);
        return {SettingsOkOutcome::InvalidDescription, 0};
    }
    if (!controls.FeedFits) {
        Tell(ui, kInvalidFeedRate, true);
        return {SettingsOkOutcome::InvalidFeed, 0};
    }
    PunchSettings edited = controls.Values;
    edited.Flag = -1;
    edited.Name = Padded(name);
    SettingsRecordChoice choice;
    // The record is chosen again, and the set stored, in one turn on the store: another program
    // may have added a set at the end, or one of this name, while a question was open.
    Status failed;
    {
        RewriteLock turn;
        for (;;) {
            choice = ChooseSettingsRecord(suite, ui, state, name, controls.Changed, edited);
            if (choice.Declined) return {SettingsOkOutcome::Declined, 0};
            // A wait for another program's save that the user gives up leaves the window as it is.
            if (TakeRewriteTurn(turn, SettingsStorePath(suite), ui) == RewriteTurn::GaveUp)
                return {SettingsOkOutcome::Declined, 0};
            if (RecordFor(suite, state, name, edited) == choice.Record) break;
            turn.Unlock();
        }
        if (Status stored = StoreSettings(suite, choice.Record, edited); !stored) {
            failed = Status::Failure(SettingsStorePath(suite), "Cannot Write File").Because(stored);
        } else if (toolMode) {
            if (Status replied = WriteSettingsReply(suite, state, choice.Record); !replied)
                failed = Status::Failure(RequestFilePath(suite), "Cannot Write File").Because(replied);
        }
    }
    // Told once the turn is given back: a box left open holds up no other program's save.
    if (!failed) {
        Tell(ui, failed.Text());
        return {SettingsOkOutcome::WriteFailed, 0};
    }
    return {SettingsOkOutcome::Stored, choice.Record};
}

std::string DeleteSettingsQuestion(std::size_t count, const std::string& name) {
    if (count == 1) return "Delete \"" + name + "\" ?";
    return "Delete " + std::to_string(count) + " Settings ?";
}

std::string SettingsDeletedReport(std::size_t count) {
    if (count == 1) return "1 Settings Record Deleted !";
    return std::to_string(count) + " Settings Records Deleted !";
}

bool ConfirmDeleteSettings(const Suite& suite, Ui& ui, const std::vector<SettingsListEntry>& chosen,
                           const std::string& currentName) {
    if (!AskYesNo(ui, DeleteSettingsQuestion(chosen.size(), currentName))) return false;
    std::vector<std::int32_t> records;
    for (const auto& entry : chosen) records.push_back(entry.ItemData);
    if (Status deleted = DeleteSettings(suite, records); !deleted) {
        Tell(ui, Status::Failure(SettingsStorePath(suite), "Cannot Write File").Because(deleted).Text());
        return false;
    }
    Tell(ui, SettingsDeletedReport(chosen.size()));
    return true;
}

}  // namespace tarnivex
