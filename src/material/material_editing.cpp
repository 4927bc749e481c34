#include "material/material_editing.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "common/nc_text.h"
#include "common/numbers.h"
#include "common/text_format.h"
#include "material/material_lists.h"
#include "material/material_load.h"
#include "platform/files.h"
#include "material/settings_editing.h"
#include "platform/ui.h"

namespace tarnivex {

std::string InvalidNumberMessage(MaterialNumberBox box) {
    switch (box) {
        case MaterialNumberBox::Thickness: return "Invalid Material Thickness !";
        case MaterialNumberBox::Weight: return "Invalid Material Weight !";
        case MaterialNumberBox::TensileStrength: return "Invalid Tensile Strength !";
        case MaterialNumberBox::MaxNibble: return "Invalid Maximum Nibble Increment !";
        case MaterialNumberBox::DefaultNibble: return "Invalid Default Nibble Increment !";
    }
    return "";
}

std::string MaterialExistsQuestion(const std::string& name) { return "\"" + name + "\" Already Exists !\n\nOverwrite It ?"; }

std::string StepMaterialValue(const std::string& text, bool up, std::optional<double> upper) {
    double value = LeadingNumber(text);
    if (!std::isfinite(value)) value = 0;
    value += up ? 0.1 : -0.1;
    if (value < 0) value = 0;
    if (upper && value > *upper) value = *upper;
    // A run of digits beyond the Single range stays a number the box can show.
    value = std::min(value, static_cast<double>(FLT_MAX));
    return FormatDecimal(value, 2);
}

std::optional<double> StepLimit(const Suite& suite, MaterialNumberBox box) {
    switch (box) {
        case MaterialNumberBox::Thickness: return 100.0;
        case MaterialNumberBox::MaxNibble:
        case MaterialNumberBox::DefaultNibble: return static_cast<double>(suite.SpecValue[9]);
        default: return std::nullopt;
    }
}

std::optional<float> MaterialBoxValue(const std::string& text) {
    // The suite's number reader takes a number beyond a double for 0: it must not pass as one.
    if (!std::isfinite(std::strtod(TrimBlanks(text).c_str(), nullptr))) return std::nullopt;
    const double value = RoundHalfEven(LeadingNumber(text), 3);
    if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(FLT_MAX)) return std::nullopt;
    return static_cast<float>(value);
}

MaterialOk ConfirmMaterialOk(const Suite& suite, Ui& ui, const MaterialProgramState& state,
                             const MaterialControls& controls) {
    MaterialOk ok;
    const std::string name = TrimBlanks(controls.Description);
    // The material's name is its file's and stands in the comments of the programs made with it.
    if (const std::string why = TypedNameRefusal(kInvalidMaterialDescription, name, true); !why.empty()) {
        Tell(ui, why, true);
        ok.Outcome = MaterialOkOutcome::InvalidDescription;
        return ok;
    }
    MaterialRecord record = controls.Values;
    record.Description = name;
    float* fields[kMaterialNumberBoxes] = {&record.Thickness, &record.Weight, &record.TensileStrength,
                                           &record.MaxNibble, &record.DefaultNibble};
    for (std::size_t i = 0; i < kMaterialNumberBoxes; ++i) {
        const auto value = MaterialBoxValue(controls.Numbers[i]);
        if (!value) {
            ok.Box = static_cast<MaterialNumberBox>(i);
            Tell(ui, InvalidNumberMessage(ok.Box), true);
            ok.Outcome = MaterialOkOutcome::InvalidNumber;
            return ok;
        }
        *fields[i] = *value;
    }
    if (!controls.FeedFits) {
        Tell(ui, kInvalidFeedRate, true);
        ok.Outcome = MaterialOkOutcome::InvalidFeed;
        return ok;
    }
    // A finish typed keeps the rule of a name box of 48 characters; the one the material had passes
    // as it is.
    const std::string finish = TrimBlanks(controls.Finish);
    if (finish != TrimBlanks(controls.Values.Finish)) {
        if (const std::string why = NameRefusal(kInvalidFinish, finish, kFinishRules); !why.empty()) {
            Tell(ui, why, true);
            ok.Outcome = MaterialOkOutcome::InvalidFinish;
            return ok;
        }
    }
    const bool fromDatabase = MaterialEditorModeOf(state.MaterialMode).FromDatabase;
    if (fromDatabase && name != state.CurrentMaterial && MaterialExists(suite, name) &&
        !AskYesNo(ui, MaterialExistsQuestion(name))) {
        ok.Outcome = MaterialOkOutcome::Declined;
        return ok;
    }

    // A damaged file is replaced only when the user says so, told which and what is wrong.
    // (Something other than a file in its place is no file to replace: the write says why.)
    if (Status damaged = FileExists(MaterialFilePath(suite, name)) ? MaterialRecordFault(suite, name) : Status::Success();
        !damaged && !AskYesNo(ui, damaged.Text() + "\n\nReplace It With The Values Shown ?")) {
        ok.Outcome = MaterialOkOutcome::Declined;
        return ok;
    }

    record.Finish = finish;
    if (Status updated = UpdateFinishList(suite.FinishListPath, record.Finish, 1); !updated)
        Tell(ui, Status::Failure(suite.FinishListPath, "Cannot Write File").Because(updated).Text());
    if (Status written = WriteMaterialRecord(suite, record); !written) {
        Tell(ui, Status::Failure(MaterialFilePath(suite, name), "Cannot Write File").Because(written).Text());
        ok.Outcome = MaterialOkOutcome::WriteFailed;
        return ok;
    }
    ok.Written = record;
    return ok;
}

}  // namespace tarnivex
