// What the shape library window's Delete and Copy buttons decide, without the window, for the
// custom shapes and for the tooling options of a shape: the choice checked (something chosen, a
// destination for a copy), the question asked, each chosen entry acted on and the closing
// message counting what was done.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/suite.h"
#include "platform/status.h"
#include "shapes/tooling_options.h"

namespace tarnivex {

class Ui;

// The button's index: 1 Delete, 2 Copy.
enum class ShapeAction { Delete = 1, Copy = 2 };
ShapeAction ShapeActionOf(int index);

// Where the focus goes after a refusal.
enum class ShapeChoiceField { None, List, Destination };

struct ShapeChoice {
    std::string Message;  // a refusal; empty when the question is asked
    ShapeChoiceField Field = ShapeChoiceField::None;
    std::string Question;  // the question for the checked entries
};

// The custom shapes: "No Shapes Selected !", "No Destination Selected !" (copying), else
// "Delete 1 Shape ?", "Copy 3 Shapes ?".
ShapeChoice CheckShapeChoice(ShapeAction action, std::size_t checked, bool destinationChosen);
// The tooling options: "No Tooling Options Selected !", "No Destination Selected !", else
// "Delete 1 Tooling Option?", "Delete 2 Tooling Options ?", "Copy 1 Tooling Option ?".
ShapeChoice CheckToolingChoice(ShapeAction action, std::size_t checked, bool destinationChosen);

struct ShapeActs {
    int Done = 0;                       // shapes deleted or copied
    std::vector<std::string> Failures;  // why each copy or delete that was not made failed, in order
};

// Deletes the checked custom shapes of the current machine, or copies them to the machine of
// that number; a shape that is missing, or already there, is not counted, and a copy or delete
// that fails says why while the others go on.
ShapeActs ActOnShapes(const Suite& suite, Ui& ui, ShapeAction action, const std::vector<std::string>& names,
                      std::int16_t destinationMachine);
// "1 Shape Deleted !", "3 Shapes Copied !", "0 Shapes Deleted !".
std::string ShapesDone(ShapeAction action, int done);

// The folder of a shape whose tooling options are listed, one per material or tool library.
struct ToolingFolder {
    std::string Type;
    std::string Compensation;
    std::string Size;
    std::string Material;
};

struct ToolingActs {
    int Done = 0;                         // options deleted or copied
    Status Failure = Status::Success();   // the option that failed: the ones after it are left alone
};

// Deletes the checked options of the folder, or copies them to the folder `destination` of the
// same shape, in the order given.
ToolingActs ActOnToolingOptions(const Suite& suite, Ui& ui, ShapeAction action, const ToolingFolder& folder,
                                const std::vector<ToolingRow>& chosen, const std::string& destination);
// "1 Tooling Option Deleted !", "2 Tooling Options Copied !".
std::string ToolingOptionsDone(ShapeAction action, int done);

}  // namespace tarnivex
