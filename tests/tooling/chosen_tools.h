// Tools chosen as a list shows them: records of a shape file as they are now, for the steps that
// find what the user chose by what it held (ChosenTool).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/tool_records.h"
#include "tooling/tool_library.h"

namespace tarnivex::test {

// Records `numbers` of the shape file as a list read now would offer them.
inline std::vector<ChosenTool> Listed(const std::string& shapeFile, const std::vector<int>& numbers) {
    std::vector<ChosenTool> chosen;
    const auto records = LoadToolFile(shapeFile);
    EXPECT_TRUE(records) << shapeFile;
    if (!records) return chosen;
    for (int n : numbers) {
        const bool there = n >= 1 && n <= static_cast<int>(records->size());
        EXPECT_TRUE(there) << shapeFile << " has no record " << n;
        if (there) chosen.push_back({n, (*records)[static_cast<std::size_t>(n - 1)], "record " + std::to_string(n)});
    }
    return chosen;
}

inline ChosenTool ListedOne(const std::string& shapeFile, int number) {
    const std::vector<ChosenTool> one = Listed(shapeFile, {number});
    return one.empty() ? ChosenTool{} : one.front();
}

}  // namespace tarnivex::test
