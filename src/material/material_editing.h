// What the material editor does without its window: the up-down steps of its number boxes, and
// OK's checks, question, finish-list update and file write.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "common/nc_text.h"
#include "common/suite.h"
#include "material/material_file.h"
#include "material/material_request.h"

namespace tarnivex {

class Ui;

inline constexpr const char* kInvalidMaterialDescription = "Invalid Material Description !";
inline constexpr const char* kInvalidFinish = "Invalid Finish !";
// A finish: up to 48 characters of a typed name, or none; it names no file and stands in no program.
inline constexpr NameRules kFinishRules{false, false, 48, true};

// The five number boxes: MaterialBox 1 to 3, then NibbleBox 1 and 2.
enum class MaterialNumberBox { Thickness, Weight, TensileStrength, MaxNibble, DefaultNibble };
inline constexpr std::size_t kMaterialNumberBoxes = 5;
// The message for a box whose number lies beyond the Single range: "Invalid Material Thickness !".
std::string InvalidNumberMessage(MaterialNumberBox box);

// "\"Brass\" Already Exists !", an empty line, "Overwrite It ?".
std::string MaterialExistsQuestion(const std::string& name);

// One click of an up-down control on its box's text: the number the text begins with (none
// gives 0) plus or minus 0.1, at least 0 and at most `upper` when given, with two decimals.
std::string StepMaterialValue(const std::string& text, bool up, std::optional<double> upper);
// The upper bound of a box's steps: 100 for the thickness, the machine's nibble-increment limit
// for the nibble increments, none for weight and tensile strength.
std::optional<double> StepLimit(const Suite& suite, MaterialNumberBox box);

// A box's number as stored: the text's leading number to the nearest 0.001 (halves to even) as
// a Single; nullopt when it lies beyond the Single range.
std::optional<float> MaterialBoxValue(const std::string& text);

// What the editor's controls hold at OK.
struct MaterialControls {
    std::string Description;  // the combo box's text, or the locked box's in the stand-alone start
    std::array<std::string, kMaterialNumberBoxes> Numbers;  // the five boxes' texts
    std::string Finish;       // the finish box's text
    MaterialRecord Values;    // type, library, feed rate, ram speed, function, M-codes, switches
    bool FeedFits = true;     // false: the feed text's number does not fit 16 bits
};

enum class MaterialOkOutcome {
    Written,             // the file was written: close the window
    InvalidDescription,  // focus to the name
    InvalidNumber,       // focus to `Box`
    InvalidFeed,         // focus to the feed rate
    Declined,            // No to the overwrite question: focus to the name
    InvalidFinish,       // focus to the finish
    WriteFailed,         // the file could not be written, said: the window stays open
};

struct MaterialOk {
    MaterialOkOutcome Outcome = MaterialOkOutcome::Written;
    MaterialNumberBox Box = MaterialNumberBox::Thickness;
    MaterialRecord Written;  // the record as written
};

// The editor's OK in the add, edit and request modes: the name checked as one plain name (1 to 32
// characters of the name keys, not "." or ".."; in every mode) and refused with the rule it
// breaks, the boxes' numbers, a finish typed (kFinishRules), the overwrite question for a new name
// of an existing material (add and edit), then the finish added to the finish list and the
// material file written. Nothing is written unless every check passed.
MaterialOk ConfirmMaterialOk(const Suite& suite, Ui& ui, const MaterialProgramState& state,
                             const MaterialControls& controls);

}  // namespace tarnivex
