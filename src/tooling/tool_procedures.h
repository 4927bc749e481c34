// Small procedures the tool library windows share; the code tests are also used by the post
// processor's machine loading.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/angles.h"
#include "common/numbers.h"
#include "common/tool_records.h"

namespace tarnivex {

// Machine-type codes: 10..39 punches, 40..49 routes; a code that is not a multiple of ten
// (remainder with the code's sign, so -5 counts) and below 40 has a cutting head.
inline bool IsStation10To39(std::int16_t code) { return code >= 10 && code <= 39; }
inline bool IsStation40To49(std::int16_t code) { return code >= 40 && code <= 49; }
inline bool IsSubStationBelow40(std::int16_t code) { return code % 10 != 0 && code < 40; }
// Station classes 20..39 are the auto-index stations.
inline bool IsStation20To39(std::int16_t code) { return code >= 20 && code <= 39; }

// A number text of FormatDecimal's general form with a "0" before a leading point.
inline std::string WithLeadingZero(std::string text) {
    if (text.rfind('.', 0) == 0) text.insert(0, "0");
    else if (text.rfind("-.", 0) == 0) text.insert(1, "0");
    return text;
}

// The empty tool record.
inline void ClearToolShapeRecord(ToolRecord& record) { record = ToolRecord{}; }

inline void CopyArrayElements(const std::array<float, 4>& source, std::array<float, 4>& target) {
    for (std::size_t i = 0; i < 4; ++i) target[i] = source[i];
}

// Shell sort, ascending, of values[1..count] (values[0] is not used). The gap starts at
// count / 2 and halves, each time to the nearest whole number with halves to even (7 runs the
// gaps 4, 2, 1). T needs only "<=".
template <typename T>
void SortVariants(std::vector<T>& values, int count) {
    if (count > static_cast<int>(values.size()) - 1) count = static_cast<int>(values.size()) - 1;
    if (count <= 1) return;
    int gap = static_cast<int>(NearestWhole(count / 2.0));
    while (gap >= 1) {
        for (int i = gap; i <= count - 1; ++i) {
            for (int j = i - gap + 1; j >= 1; j -= gap) {
                if (values[static_cast<std::size_t>(j)] <= values[static_cast<std::size_t>(j + gap)]) break;
                SwapVariants(values[static_cast<std::size_t>(j)], values[static_cast<std::size_t>(j + gap)]);
            }
        }
        gap = static_cast<int>(NearestWhole(gap / 2.0));
    }
}

}  // namespace tarnivex
