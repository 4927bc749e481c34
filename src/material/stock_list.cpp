/*
 * Reads the stock list for display and look-up, and changes it by rewriting it whole. A read has
 * StockListFault go through the lines up to the end line before anything is parsed, so one bad
 * line there leaves the caller with no items at all. A change first takes the list's turn, then
 * loads the items, alters them in memory and writes them back. The load must come after the turn,
 * or what another program saved in between would be overwritten. Nothing is kept from one call to
 * the next, so a number or description from an earlier read may be out of date by the time of a
 * change.
 */
#include "material/stock_list.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "common/list_selection.h"
#include "common/machine_list.h"
#include "common/numbers.h"
#include "common/text_format.h"
#include "platform/atomic_file.h"
#include "platform/rewrite_turn.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// ParseStockList steps by this count and ItemLineFault demands it of each line; the 8 in that
// function's message is written out apart from it and has to follow any change.
constexpr int kItemFields = 8;

// A Single field; a text too large for a Single (or not a number at all) reads as 0, so that
// no infinity reaches the list again.
float SingleField(const std::string& field) {
    // The test comes after the narrowing: 1e39 fits a double but is past the largest Single, about
    // 3.4e38.
    const float value = static_cast<float>(LeadingNumber(field));
    return std::isfinite(value) ? value : 0.0f;
}

// Rounds to the nearest whole and holds the result to T's range instead of letting it wrap: 40000
// read as a 16-bit grain becomes 32767. T's limits must be exact as doubles, which holds for the
// 16 and 32 bit types used here but not for a 64-bit one.
template <typename T>
T WholeField(const std::string& field) {
    const double value = NearestWhole(LeadingNumber(field));
    // Has to come before the clamp, which lets a NaN through, and casting a NaN to a whole type is
    // undefined.
    if (!std::isfinite(value)) return 0;
    return static_cast<T>(std::clamp(value, static_cast<double>(std::numeric_limits<T>::min()),
                                     static_cast<double>(std::numeric_limits<T>::max())));
}

// Takes the file as one run of fields, eight to an item, and never looks at where lines end. A
// line with a field too many would shift every item after it, so both callers run StockListFault
// first, which holds each line to eight.
std::vector<StockItem> ParseStockList(const std::string& bytes) {
    const std::vector<std::string> fields = SplitListFields(bytes);
    std::vector<StockItem> items;
    std::size_t next = 0;
    while (next < fields.size()) {
        const std::string first = TrimBlanks(fields[next]);
        if (first.empty() || first == kStockListEnd) break;
        // The range is tested in 32 bits before narrowing, so that 32768 ends the reading and does
        // not wrap to a negative item number.
        const std::int32_t id = IntegerPart(LeadingNumber(first));
        if (id < 1 || id > std::numeric_limits<std::int16_t>::max()) break;
        // An item needs all its fields: with 20 fields left the items at 0 and 8 are taken, and
        // the last four are dropped. The subtraction is unsigned but cannot wrap, as the loop
        // keeps next below the size.
        if (fields.size() - next < kItemFields) break;
        StockItem item;
        item.Id = static_cast<std::int16_t>(id);
        item.Description = TrimBlanks(fields[next + 1]);
        item.Material = TrimBlanks(fields[next + 2]);
        // The line has the thickness before the two sizes, while StockItem declares it after them;
        // these indexes must agree with the order StockItemLine writes.
        item.Thickness = SingleField(fields[next + 3]);
        item.SizeX = SingleField(fields[next + 4]);
        item.SizeY = SingleField(fields[next + 5]);
        item.Grain = WholeField<std::int16_t>(fields[next + 6]);
        item.Quantity = WholeField<std::int32_t>(fields[next + 7]);
        items.push_back(std::move(item));
        next += kItemFields;
    }
    return items;
}

// Why one line before the end is not an item; "" when it is one.
std::string ItemLineFault(const std::string& line) {
    if (HoldsControlCharacter(line)) return "It Holds A Control Character";
    if (TrimSpace(line).empty()) return "It Is Empty";
    const std::vector<std::string> fields = SplitListFields(line);
    if (fields.size() != kItemFields) return "It Has " + std::to_string(fields.size()) + " Fields, Not 8";
    const std::string id = TrimBlanks(fields[0]);
    if (!BeginsWithNumber(id) || IntegerPart(LeadingNumber(id)) < 1 ||
        IntegerPart(LeadingNumber(id)) > std::numeric_limits<std::int16_t>::max())
        return "The Item Number Is Not 1 To 32767";
    // Covers the thickness to the quantity, indexes 3 to 7; the message counts from 1, so a bad
    // thickness is named as field 4. The two texts at 1 and 2 are not judged.
    for (std::size_t k = 3; k < kItemFields; ++k)
        if (!BeginsWithNumber(fields[k])) return "Field " + std::to_string(k + 1) + " Is Not A Number";
    return "";
}

// The list before a change. A missing list is an empty one; a list that is there but cannot be
// used must not be replaced by one that lacks its items.
Result<std::vector<StockItem>> LoadForChange(const std::string& listPath) {
    // A folder under the list's name does not count as a missing list: it goes on to the checks
    // below instead of passing for an empty one.
    if (!FileExists(listPath) && !DirectoryExists(listPath)) return std::vector<StockItem>{};
    // A Status is true on success, so !fault is the case where a fault was found.
    if (Status fault = StockListFault(listPath); !fault) return fault;
    auto bytes = ReadFileBytes(listPath);
    if (!bytes) return Status::Failure(listPath, "Cannot Read File").Because(bytes.Failure());
    return ParseStockList(*bytes);
}

// The end line is written even when no item is left, since StockListFault refuses a list without
// one. The steps stop at the first that fails, so Commit is not reached after a failed Write.
Status WriteStockList(const std::string& listPath, const std::vector<StockItem>& items) {
    std::vector<std::string> lines;
    lines.reserve(items.size() + 1);
    for (const StockItem& item : items) lines.push_back(StockItemLine(item));
    lines.push_back(kStockListEnd);
    AtomicFile file;
    if (!file.Open(listPath) || !file.Write(JoinTextLines(lines)) || !file.Commit())
        return Status::Failure(listPath, "Cannot Write File").Because(file.Failure());
    return Status::Success();
}

// Escapes nothing, so a quote inside the text would end the field early; CheckedItem keeps such
// texts out of a new or edited item.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

std::string StockItemLine(const StockItem& item) {
    return IntegerText(item.Id) + ", " + Quoted(item.Description) + ", " + Quoted(item.Material) + ", " +
           FormatDecimal(item.Thickness, -1) + ", " + FormatDecimal(item.SizeX, -1) + ", " +
           FormatDecimal(item.SizeY, -1) + ", " + IntegerText(item.Grain) + ", " + LongText(item.Quantity);
}

bool IsStockText(const std::string& text) { return text.find_first_of("\"\r\n") == std::string::npos; }

// Only the lines down to the first end line are judged; whatever follows it cannot make the list
// unusable.
Status StockListFault(const std::string& listPath) {
    const std::string path = ResolveExisting(listPath);
    if (path.empty()) return Status::Success();
    const auto lines = ReadTextLines(path);
    if (!lines) return Status::NotRead(path, "Stock List", lines.Failure());
    for (std::size_t i = 0; i < lines->size(); ++i) {
        // Must be tested before ItemLineFault, which would refuse the end line itself for having
        // too few fields.
        if (TrimBlanks((*lines)[i]) == kStockListEnd) return Status::Success();
        if (const std::string fault = ItemLineFault((*lines)[i]); !fault.empty())
            return Status::Failure(path, "Not A Stock Item: " + fault).AtLine(static_cast<std::int64_t>(i) + 1);
    }
    return Status::Failure(path, "Stock List Is Cut Short: It Has No End Line \"******\"")
        .AtLine(static_cast<std::int64_t>(lines->size()) + 1);
}

// An unusable list and an empty one look the same to the caller. That does for showing the stock,
// but a change must use LoadForChange, which returns the failure.
std::vector<StockItem> StockItems(const std::string& listPath) {
    if (!StockListFault(listPath)) return {};
    const auto bytes = ReadFileBytes(listPath);
    if (!bytes) return {};
    return ParseStockList(*bytes);
}

// A negative first counts as 0. With first 2 and three items read, indexes 2 to 4 are overwritten
// and the vector has at least five elements; older elements past index 4 stay, so the caller must
// go by the returned count and not by the size.
int ReadStockItems(const std::string& listPath, int first, std::vector<StockItem>& items) {
    const std::vector<StockItem> read = StockItems(listPath);
    const auto at = static_cast<std::size_t>(std::max(first, 0));
    if (items.size() < at + read.size()) items.resize(at + read.size());
    std::copy(read.begin(), read.end(), items.begin() + static_cast<std::ptrdiff_t>(at));
    return static_cast<int>(read.size());
}

StockListFill FillStockList(const std::string& listPath, std::int16_t markId, bool includeMarked, int selectionMode) {
    StockListFill fill;
    int remembered = -1;
    for (const StockItem& item : StockItems(listPath)) {
        if (item.Id == markId) {
            if (!includeMarked) continue;
            // The index the entry is about to get, so it must be taken before the push. It counts
            // listed entries, not items in the file.
            remembered = static_cast<int>(fill.Entries.size());
        }
        fill.Entries.push_back({TrimBlanks(item.Description), item.Id});
    }
    // Any other mode leaves Selected at -1, as does the marked item's mode when that item was left
    // out or is not in the list.
    if (selectionMode == kSelectFirst) fill.Selected = fill.Entries.empty() ? -1 : 0;
    if (selectionMode == kSelectCurrent) fill.Selected = remembered;
    return fill;
}

// With 1, 2 and 4 in use the answer is 3. It is read outside the list's turn, so another program
// may take the number before the save; AddStockItem picks its own under the turn.
std::int16_t NextFreeStockId(const std::string& listPath) {
    std::set<int> taken;
    for (const StockItem& item : StockItems(listPath)) taken.insert(item.Id);
    const auto free = FirstFreeNumber(1, std::numeric_limits<std::int16_t>::max(), [&](int n) { return taken.contains(n); });
    return static_cast<std::int16_t>(free.value_or(0));
}

std::optional<std::int16_t> FindStockItem(const std::string& listPath, const std::string& description) {
    const std::string wanted = TrimBlanks(description);
    for (const StockItem& item : StockItems(listPath))
        if (item.Description == wanted) return item.Id;
    return std::nullopt;
}

namespace {

// The list's turn: every change reads, changes and replaces it in one turn, so that two programs
// changing the list at once both keep their change. A missing list is made empty for it. A
// program that holds it past the wait's bound stops the change, named.
Status TakeListTurn(RewriteLock& lock, const std::string& listPath) {
    // The contents handed over are an end line alone, which StockListFault accepts as a list
    // without items.
    const RewriteTurnEnd turn = TakeRewriteTurn(lock, listPath, JoinTextLines({kStockListEnd}));
    return turn.GaveUp() ? turn.Failure : Status::Success();
}

// The changes that store an item call this before they take the turn, so a refused item neither
// waits for the list nor creates it.
Status CheckedItem(const std::string& listPath, const StockItem& item) {
    if (!IsStockText(item.Description) || !IsStockText(item.Material))
        return Status::Failure(listPath, "A Double Quote Or Line End Cannot Be Stored");
    return Status::Success();
}

}  // namespace

Status SaveStockItem(const std::string& listPath, const StockItem& item) {
    if (item.Id < 1) return Status::Failure(listPath, "Invalid Stock Item Number");
    if (Status checked = CheckedItem(listPath, item); !checked) return checked;
    // Declared here and not inside TakeListTurn, so that the lock lives on through the load and
    // the write.
    RewriteLock turn;
    if (Status turned = TakeListTurn(turn, listPath); !turned) return turned;
    auto items = LoadForChange(listPath);
    if (!items) return items.Failure();
    // With items 1, 2 and 5, saving number 2 keeps its place, while saving number 3 puts it after
    // 5: the list is not sorted by number.
    bool replaced = false;
    for (StockItem& old : *items) {
        if (old.Id != item.Id) continue;
        old = item;
        replaced = true;
    }
    if (!replaced) items->push_back(item);
    return WriteStockList(listPath, *items);
}

Status StockListChanged(const std::string& listPath, const std::string& listed, const std::string& done) {
    return Status::Failure(listPath, "The Stock List Has Changed Since It Was Listed: \"" + TrimBlanks(listed) +
                                         "\" Is No Longer There As Listed.\n\nIt Was Not " + done +
                                         ". Open The List Again To See The Stock As It Is Now.");
}

namespace {

// The item as a list showed it: its number and its description, read under the list's turn.
StockItem* Listed(std::vector<StockItem>& items, std::int16_t id, const std::string& listedAs) {
    // The number alone is not enough, because freed numbers are given out again: if 4 was deleted
    // and reused for another sheet, the old description no longer matches. The pointer is into the
    // vector and holds only until items are added or removed.
    for (StockItem& item : items)
        if (item.Id == id && TrimBlanks(item.Description) == TrimBlanks(listedAs)) return &item;
    return nullptr;
}

}  // namespace

Status EditStockItem(const std::string& listPath, const StockItem& item, const std::string& listedAs) {
    if (item.Id < 1) return Status::Failure(listPath, "Invalid Stock Item Number");
    if (Status checked = CheckedItem(listPath, item); !checked) return checked;
    RewriteLock turn;
    if (Status turned = TakeListTurn(turn, listPath); !turned) return turned;
    auto items = LoadForChange(listPath);
    if (!items) return items.Failure();
    // Unlike SaveStockItem, an item that is not found is never appended, so an edit cannot bring
    // back a sheet that was deleted meanwhile.
    StockItem* old = Listed(*items, item.Id, listedAs);
    if (old == nullptr) return StockListChanged(listPath, listedAs, "Saved");
    *old = item;
    return WriteStockList(listPath, *items);
}

Status AddStockItem(const std::string& listPath, StockItem& item) {
    if (Status checked = CheckedItem(listPath, item); !checked) return checked;
    RewriteLock turn;
    if (Status turned = TakeListTurn(turn, listPath); !turned) return turned;
    auto items = LoadForChange(listPath);
    if (!items) return items.Failure();
    std::set<int> taken;
    for (const StockItem& old : *items) {
        // Another program added this description since it was checked.
        if (old.Description == item.Description)
            return Status::Failure(listPath, "Sheet Description Already Exists !");
        taken.insert(old.Id);
    }
    const auto free = FirstFreeNumber(1, std::numeric_limits<std::int16_t>::max(), [&](int n) { return taken.contains(n); });
    if (!free) return Status::Failure(listPath, "All Stock Item Numbers Are In Use");
    // The caller's item gets its number before the write, so a set Id does not mean the item was
    // saved; only the status tells that.
    item.Id = static_cast<std::int16_t>(*free);
    items->push_back(item);
    return WriteStockList(listPath, *items);
}

Status DeleteStockItem(const std::string& listPath, std::int16_t id) {
    RewriteLock turn;
    if (Status turned = TakeListTurn(turn, listPath); !turned) return turned;
    auto items = LoadForChange(listPath);
    if (!items) return items.Failure();
    // A number that no item has is no failure: the list is written again with the same items.
    std::erase_if(*items, [id](const StockItem& i) { return i.Id == id; });
    return WriteStockList(listPath, *items);
}

Status DeleteStockItem(const std::string& listPath, const StockListEntry& chosen) {
    RewriteLock turn;
    if (Status turned = TakeListTurn(turn, listPath); !turned) return turned;
    auto items = LoadForChange(listPath);
    if (!items) return items.Failure();
    const StockItem* item = Listed(*items, chosen.ItemData, chosen.Text);
    if (item == nullptr) return StockListChanged(listPath, chosen.Text, "Deleted");
    // Compares addresses, so just the item found goes, even if another one had the same number.
    std::erase_if(*items, [item](const StockItem& i) { return &i == item; });
    return WriteStockList(listPath, *items);
}

}  // namespace tarnivex
