// The sheet stock list "Stock.lst", which may have been written by hand: read, searched and
// rewritten as the stock manager does.
#include <cmath>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "material/stock_list.h"
#include "platform/files.h"

using namespace tarnivex;

namespace {

std::vector<std::int16_t> Ids(const std::vector<StockItem>& items) {
    std::vector<std::int16_t> ids;
    for (const StockItem& item : items) ids.push_back(item.Id);
    return ids;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string list = fuzz::WorkDir() + "Stock.lst";
    const std::string bytes(fuzz::Bytes(data, size));
    fuzz::WriteFile(list, bytes);
    // A list that is not what its format says shows no items and is never written over.
    if (!StockListFault(list)) {
        if (!StockItems(list).empty() || NextFreeStockId(list) != 1) __builtin_trap();
        const StockItem refused{1, "Added", "Mild Steel", 2500.0f, 1250.0f, 1.5f, 1, 1};
        if (SaveStockItem(list, refused) || DeleteStockItem(list, 1)) __builtin_trap();
        const auto after = ReadFileBytes(list);
        if (!after || *after != bytes) __builtin_trap();
        return 0;
    }
    const std::vector<StockItem> before = StockItems(list);
    (void)FillStockList(list, before.empty() ? 0 : before.front().Id, false, 2);
    (void)FindStockItem(list, before.empty() ? "" : before.back().Description);
    const std::int16_t next = NextFreeStockId(list);
    if (next < 1) return 0;

    // A new item goes last; every item read before keeps its number and place.
    const StockItem added{next, "Added", "Mild Steel", 2500.0f, 1250.0f, 1.5f, 1, 1};
    if (!SaveStockItem(list, added)) __builtin_trap();
    const std::vector<StockItem> after = StockItems(list);
    std::vector<std::int16_t> expected = Ids(before);
    expected.push_back(next);
    if (Ids(after) != expected) __builtin_trap();
    // Every number read is one the list can be written with again.
    for (const StockItem& item : after)
        if (!std::isfinite(item.SizeX) || !std::isfinite(item.SizeY) || !std::isfinite(item.Thickness)) __builtin_trap();
    if (!DeleteStockItem(list, next) || Ids(StockItems(list)) != Ids(before)) __builtin_trap();
    return 0;
}
