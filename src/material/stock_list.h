// The machine's sheet stock list "Stock.lst" (Suite::StockListPath): one line per stock item,
//   Id, "Description", "Material", Thickness, SizeX, SizeY, Grain, Quantity
// with ", " between the fields, then "******". The list lives only in the file: every procedure
// reads it again, and every change rewrites it whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/status.h"

namespace tarnivex {

inline constexpr const char* kStockListEnd = "******";

struct StockItem {
    std::int16_t Id = 0;  // 1 or more, unique in the list
    std::string Description;
    std::string Material;
    float SizeX = 0.0f;  // mm
    float SizeY = 0.0f;
    float Thickness = 0.0f;  // mm, from the material when the item is saved
    std::int16_t Grain = 0;  // 1 along X, 2 along Y, 0 none
    std::int32_t Quantity = 0;
    bool operator==(const StockItem&) const = default;
};

// The item's line, numbers in the list's own forms.
std::string StockItemLine(const StockItem& item);

// A text the line format can hold: it has no double quote (the format has no escape for one)
// and no line end.
bool IsStockText(const std::string& text);

// Why a list that is there cannot be used: it cannot be read; a line before "******" is not an
// item (eight fields, an item number 1 to 32767, numbers where the format has numbers, no
// control character); or it has no end line (cut short). Success for a list that is not there,
// and for a sound one.
Status StockListFault(const std::string& listPath);

// The items in file order. Reading stops at the end of the file, at "******", at a first field
// that is empty or whose whole part is not an item number (1 to 32767), and at an item cut off
// by the end of the file; whatever follows is ignored. A list that cannot be read, or that
// StockListFault refuses, is empty.
std::vector<StockItem> StockItems(const std::string& listPath);

// The items put into `items` from index `first` on (the vector grown to hold them); returns how
// many were read.
int ReadStockItems(const std::string& listPath, int first, std::vector<StockItem>& items);

// What a stock list box shows: the trimmed descriptions in file order with their item numbers.
struct StockListEntry {
    std::string Text;
    std::int16_t ItemData = 0;
    bool operator==(const StockListEntry&) const = default;
};
struct StockListFill {
    std::vector<StockListEntry> Entries;
    int Selected = -1;  // index of the current entry, -1 for none
};
// The item numbered `markId` is listed only with `includeMarked`. Selection mode 0: no current
// entry; 1: the first entry; 2: the marked item's entry, when it was listed.
StockListFill FillStockList(const std::string& listPath, std::int16_t markId, bool includeMarked, int selectionMode);

// The smallest number from 1 on that no item has (gaps are reused); 0 when every number up to
// 32767 is taken.
std::int16_t NextFreeStockId(const std::string& listPath);

// Number of the first item whose description equals the trimmed text exactly (letter case
// counts); nullopt when there is none.
std::optional<std::int16_t> FindStockItem(const std::string& listPath, const std::string& description);

// Replaces the item with the same number in place, or appends it after the last item. Every item
// is written again in the list's number forms. The new list replaces the old one whole: on any
// failure the old list stays as it was and the status names the list and the cause. An item
// numbered below 1, or whose texts the format cannot hold, is refused the same way, as is a
// list that exists but cannot be read or that StockListFault refuses. Every change of the list is
// made in one turn of the programs that change it.
Status SaveStockItem(const std::string& listPath, const StockItem& item);
// Saves an edit of an item chosen from a list read before: the item of that number is replaced
// only while it still holds the description `listedAs` (trimmed) as the list showed it; another
// program may have deleted it since and given its number to another item. Otherwise nothing is
// saved and the failure names the item and says the list changed ("StockListChanged").
Status EditStockItem(const std::string& listPath, const StockItem& item, const std::string& listedAs);
// Adds a new item after the last one, numbered (Id set) as the smallest free number of the list
// as it is when saved, so that two programs adding at once never take the same number. An item
// whose description the list already holds is refused ("Sheet Description Already Exists !"),
// as are texts the format cannot hold and a list that cannot be used, as above.
Status AddStockItem(const std::string& listPath, StockItem& item);
// Removes the item with that number (nothing else changes but the number forms), as above.
Status DeleteStockItem(const std::string& listPath, std::int16_t id);
// Removes the item chosen from a list read before, found by its number and its description as
// listed, as EditStockItem finds it; otherwise nothing is deleted and the failure says so.
Status DeleteStockItem(const std::string& listPath, const StockListEntry& chosen);
// What a list showed is no longer so: `listed` is not there as listed, and was not `done`
// ("Deleted", "Saved").
Status StockListChanged(const std::string& listPath, const std::string& listed, const std::string& done);

}  // namespace tarnivex
