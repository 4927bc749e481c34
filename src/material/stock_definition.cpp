#include "material/stock_definition.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/limits.h"
#include "common/numbers.h"
#include "common/text_format.h"
#include "material/material_file.h"
#include "platform/ui.h"

namespace tarnivex {

std::int32_t StockQuantityOf(const std::string& text) {
    const double value = std::fabs(LeadingNumber(TrimBlanks(text)));
    constexpr double kMost = std::numeric_limits<std::int32_t>::max();
    // Beyond a Long (or no finite number at all) the most a Long holds.
    if (!(value < kMost)) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

std::string BuiltStockDescription(float sizeX, float sizeY, const std::string& material, std::int16_t grain) {
    std::string text = FormatDecimal(sizeX, 0) + "x" + FormatDecimal(sizeY, 0) + "  " + material;
    if (grain == 1) text += " (X)";
    if (grain == 2) text += " (Y)";
    return text;
}

StockDefinitionCheck CheckStockDefinition(const Suite& suite, const StockDefinition& definition,
                                          const StockTarget& target) {
    StockDefinitionCheck check;
    const auto refuse = [&check](const std::string& message, StockField field) {
        check.Message = message;
        check.Field = field;
        return check;
    };
    const std::string material = TrimBlanks(definition.Material);
    if (material.empty()) return refuse(kMaterialMustBeSelected, StockField::Material);
    const double x = LeadingNumber(TrimBlanks(definition.SizeX));
    const double y = LeadingNumber(TrimBlanks(definition.SizeY));
    // A size a Single cannot hold is as invalid as one of 0 or less.
    if (!(x > 0.0) || !(y > 0.0) || !IsFinite(AsSingle(x)) || !IsFinite(AsSingle(y)))
        return refuse(kInvalidSheetSize, StockField::SizeX);

    StockItem& item = check.Item;
    item.Material = material;
    item.Thickness = static_cast<float>(MaterialNumber(ReadMaterial(suite, material, 2)));
    item.SizeX = static_cast<float>(x);
    item.SizeY = static_cast<float>(y);
    item.Grain = definition.Grain;
    item.Quantity = StockQuantityOf(definition.Quantity);
    item.Description = TrimBlanks(definition.Description);
    if (item.Description.empty()) {
        item.Description = BuiltStockDescription(item.SizeX, item.SizeY, material, item.Grain);
        check.DescriptionBuilt = true;
    }
    // What was typed is stored as it was, or refused: never kept with a letter changed.
    if (definition.DescriptionOutsideTexts)
        return refuse(std::string(kInvalidSheetDescription) + "\n" + kSingleByteTextRule, StockField::Description);
    // The list's line has no escape for a double quote: such a description would break its line.
    if (!IsStockText(item.Description))
        return refuse(std::string(kInvalidSheetDescription) + "\n" + kStockTextRule, StockField::Description);

    const std::string& list = suite.StockListPath;
    const bool ownDescription = target.Editing && item.Description == target.EditDescription;
    if (!ownDescription && FindStockItem(list, item.Description)) return refuse(kSheetDescriptionExists, StockField::Description);
    item.Id = target.Editing ? target.EditId : NextFreeStockId(list);
    return check;
}

bool ConfirmDeleteStockItems(const std::string& listPath, Ui& ui, const std::vector<StockListEntry>& chosen) {
    if (chosen.empty()) {
        Tell(ui, kNoStockItemsSelected, true);
        return false;
    }
    const auto n = static_cast<std::int16_t>(std::min(chosen.size(), kMostListEntries));
    // One item: the question names the chosen one, never another entry the cursor rests on.
    const std::string question =
        n == 1 ? "Delete \"" + chosen.front().Text + "\" ?" : "Delete " + IntegerText(n) + " Stock Items ?";
    if (!AskYesNo(ui, question)) return true;
    for (const StockListEntry& entry : chosen) {
        if (Status deleted = DeleteStockItem(listPath, entry); !deleted) {
            Tell(ui, deleted.Text());
            return true;
        }
    }
    Tell(ui, n == 1 ? std::string("1 Stock Item Deleted !") : IntegerText(n) + " Stock Items Deleted !");
    return true;
}

}  // namespace tarnivex
