/*
 * Takes a press of Delete or Copy from check to closing message, for custom shapes and for tooling
 * options alike. The checks touch no files: they give back either a refusal with the field to
 * focus or the question to ask. The runs then hand the chosen entries one by one to functions
 * declared elsewhere, with the current machine as the source, and count those that report success.
 * Shapes go on past a failure and collect its text, while tooling options stop at the first one.
 */
#include "shapes/shape_actions.h"

#include "shapes/shape_store.h"
#include "shapes/tooling_options.h"

namespace tarnivex {
namespace {

ShapeChoice Refused(const char* message, ShapeChoiceField field) { return {message, field, {}}; }

std::string Past(ShapeAction action) { return action == ShapeAction::Copy ? "Copied !" : "Deleted !"; }

}  // namespace

// Every index but 2 means Delete, not just 1.
ShapeAction ShapeActionOf(int index) { return index == 2 ? ShapeAction::Copy : ShapeAction::Delete; }

ShapeChoice CheckShapeChoice(ShapeAction action, std::size_t checked, bool destinationChosen) {
    // Tested before the destination, so a copy with neither chosen complains about the list first.
    if (checked == 0) return Refused("No Shapes Selected !", ShapeChoiceField::List);
    const bool copying = action == ShapeAction::Copy;
    if (copying && !destinationChosen) return Refused("No Destination Selected !", ShapeChoiceField::Destination);
    const std::string verb = copying ? "Copy " : "Delete ";
    return {{}, ShapeChoiceField::None, checked == 1 ? verb + "1 Shape ?" : verb + std::to_string(checked) + " Shapes ?"};
}

ShapeChoice CheckToolingChoice(ShapeAction action, std::size_t checked, bool destinationChosen) {
    if (checked == 0) return Refused("No Tooling Options Selected !", ShapeChoiceField::List);
    const bool copying = action == ShapeAction::Copy;
    if (copying && !destinationChosen) return Refused("No Destination Selected !", ShapeChoiceField::Destination);
    const std::string count = std::to_string(checked);
    std::string question;
    // Whole sentences rather than a shared verb, because the single delete question has no blank
    // before its question mark.
    if (copying) question = checked == 1 ? "Copy 1 Tooling Option ?" : "Copy " + count + " Tooling Options ?";
    else question = checked == 1 ? "Delete 1 Tooling Option?" : "Delete " + count + " Tooling Options ?";
    return {{}, ShapeChoiceField::None, question};
}

ShapeActs ActOnShapes(const Suite& suite, Ui& ui, ShapeAction action, const std::vector<std::string>& names,
                      std::int16_t destinationMachine) {
    ShapeActs acts;
    if (action == ShapeAction::Copy) {
        // Field 2 is the machine's file stem, which the copy needs to build folder names; a number
        // not in the list gives an empty one.
        const std::string destination = MachineNameOf(suite.ProgramDirectory, destinationMachine, 2);
        for (const std::string& name : names) {
            if (Status copied = CopyShapeToMachine(suite, ui, suite.MachineStem, "Custom", "", name, destination))
                ++acts.Done;
            else if (!copied.AlreadyShown)
                acts.Failures.push_back(copied.Text());
        }
    } else {
        for (const std::string& name : names) {
            const Result<bool> deleted = DeleteShape(suite, ui, suite.MachineStem, "Custom", "", name);
            // False means there was no such shape and passes silently. With one shape deleted, one
            // missing and one failing unshown, Done is 1 and Failures holds one text.
            if (deleted.Ok() && *deleted) ++acts.Done;
            else if (!deleted.Ok() && !deleted.Failure().AlreadyShown) acts.Failures.push_back(deleted.Failure().Text());
        }
    }
    return acts;
}

std::string ShapesDone(ShapeAction action, int done) {
    return done == 1 ? "1 Shape " + Past(action) : std::to_string(done) + " Shapes " + Past(action);
}

ToolingActs ActOnToolingOptions(const Suite& suite, Ui& ui, ShapeAction action, const ToolingFolder& folder,
                                const std::vector<ToolingRow>& chosen, const std::string& destination) {
    ToolingActs acts;
    for (const ToolingRow& option : chosen) {
        const Result<bool> acted =
            action == ShapeAction::Copy
                ? CopyToolingOption(suite, ui, suite.MachineStem, folder.Type, folder.Compensation, folder.Size,
                                    folder.Material, option, destination)
                : DeleteToolingOption(suite, ui, suite.MachineStem, folder.Type, folder.Compensation, folder.Size,
                                      folder.Material, option);
        // Done keeps what was achieved before the failure. If the first of four succeeds, the
        // second gives false and the third fails, Done is 1 and the fourth is never tried.
        if (!acted) {
            acts.Failure = acted.Failure();
            break;
        }
        if (*acted) ++acts.Done;
    }
    return acts;
}

std::string ToolingOptionsDone(ShapeAction action, int done) {
    return done == 1 ? "1 Tooling Option " + Past(action) : std::to_string(done) + " Tooling Options " + Past(action);
}

}  // namespace tarnivex
