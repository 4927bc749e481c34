// What the stock manager's definition frame decides at Ok, without its window: the material, the
// sizes and the description are checked in that order, a refusal coming back with its message
// and the field that gets the focus; an accepted definition comes back as the item to save.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/suite.h"
#include "material/stock_list.h"

namespace tarnivex {

class Ui;

inline constexpr const char* kMaterialMustBeSelected = "A Material Must Be Selected !";
inline constexpr const char* kInvalidSheetSize = "Invalid Sheet Size !";
inline constexpr const char* kInvalidSheetDescription = "Invalid Sheet Description !";
inline constexpr const char* kSheetDescriptionExists = "Sheet Description Already Exists !";
// The reason lines of kInvalidSheetDescription: the list's line has no escape for a double quote
// or a line end, and its texts are single-byte (accented letters are kept, "€" is not).
inline constexpr const char* kStockTextRule = "A Description Cannot Hold A Double Quote Or A Line End.";
inline constexpr const char* kSingleByteTextRule =
    "A Description Holds Only Letters, Digits And Signs Of The Western European (Latin-1) Texts.";
inline constexpr const char* kNoStockItemSelected = "No Stock Item Selected !";
inline constexpr const char* kNoStockItemsSelected = "No Stock Items Selected !";

// The quantity typed: made positive, cut to a whole number, at most the largest Long.
std::int32_t StockQuantityOf(const std::string& text);
// The description an item gets when none is typed: "2500x1250  Mild Steel (X)".
std::string BuiltStockDescription(float sizeX, float sizeY, const std::string& material, std::int16_t grain);

// The definition frame's controls at Ok.
struct StockDefinition {
    std::string Material;     // the chosen material; empty when none is chosen
    std::string SizeX;        // the two size boxes' texts
    std::string SizeY;
    std::int16_t Grain = 0;   // the chosen grain option: 1 X, 2 Y, 0 none
    std::string Quantity;     // the quantity box's text
    std::string Description;  // the description box's text
    // The box held a character that the single-byte texts cannot hold (its place in Description
    // is no longer what was typed).
    bool DescriptionOutsideTexts = false;
};

// Where the definition goes: a new item, or the item being edited with its description as it
// was when editing started.
struct StockTarget {
    bool Editing = false;
    std::int16_t EditId = 0;
    std::string EditDescription;
};

enum class StockField { None, Material, SizeX, Description };

struct StockDefinitionCheck {
    std::string Message;                  // empty: accepted
    StockField Field = StockField::None;  // the field that gets the focus after the message
    // The description was built from the sizes and the material: the frame shows it, accepted
    // or not.
    bool DescriptionBuilt = false;
    StockItem Item;  // the item to save (its number, description, material's thickness, ...)
};

// The checks of Ok on the machine's list (Suite::StockListPath): a material chosen, both sizes
// above 0 (and within a Single), the description typed or built and one the list can hold (a
// refusal names the rule it breaks),
// no other item with that description; the item's number is the next free one for a new item,
// the edited item's own otherwise.
StockDefinitionCheck CheckStockDefinition(const Suite& suite, const StockDefinition& definition,
                                          const StockTarget& target);

// The delete list's Ok on the items chosen (their list entries, in list order): none chosen is
// refused with kNoStockItemsSelected (false, nothing asked); otherwise the question, which names
// the one item or counts several, then on Yes each item deleted from the list and the count
// reported, or the first failure said. True when the question was asked.
bool ConfirmDeleteStockItems(const std::string& listPath, Ui& ui, const std::vector<StockListEntry>& chosen);

}  // namespace tarnivex
