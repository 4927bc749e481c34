// A tool library's shape file "A" and its default-tool file, read, then kept in order through an
// insert, a delete and a new default tool. Input: shape file, "\n#####\n", default-tool file.
#include <array>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "tooling/tool_library.h"
#include "common/tool_records.h"

using namespace tarnivex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = fuzz::SplitInput(fuzz::Bytes(data, size), 2);
    const std::string base = fuzz::WorkDir() + "tools/Fuzz.";
    fuzz::WriteFile(base + "A", parts[0]);
    fuzz::WriteFile(base + "dft", parts[1]);

    ReadToolFile(base + "A");
    ReadPresentTools(base + "A", 'A');
    DecodeToolRecord(parts[0]);
    DecodeDefaultToolRecord(parts[1]);
    auto defaults = ReadDefaultTools(base + "dft");
    if (!defaults) return 0;

    ToolRecord round;
    round.ShapeCode.assign(1, 'A');
    round.ShapeName = FixedName(std::string_view("ROUND 10"));
    round.Dims[0] = 10;
    static_cast<void>(InsertOrReplaceTool(base, 'A', round, 0, ToolInsertionRule::FirstDimension, true, *defaults));
    // What a list would have shown of records 1 to 3.
    std::vector<ChosenTool> listed;
    if (const auto records = LoadToolFile(base + "A"))
        for (std::size_t i = 0; i < records->size() && i < 3; ++i) listed.push_back({static_cast<int>(i + 1), (*records)[i], "t"});
    if (listed.size() >= 2)
        static_cast<void>(InsertOrReplaceTool(base, 'A', round, &listed[1], ToolInsertionRule::FirstDimension, true, *defaults));
    if (const auto records = LoadToolFile(base + "A"); records && !records->empty())
        static_cast<void>(SetDefaultTool(base, 'A', {1, records->front(), "t"}, kNibbling, StationPair{1, 0}, *defaults));
    if (listed.size() == 3) listed.erase(listed.begin() + 1);
    static_cast<void>(DeleteTools(base, 'A', listed, *defaults));
    return 0;
}
