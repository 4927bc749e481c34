// The shapes pass over a drawing of test shapes, against the dump of what it left, checked by hand.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "drawing/drawing_file.h"
#include "fixtures/golden_file.h"
#include "fixtures/record_listing.h"
#include "fixtures/status_check.h"
#include "platform/files.h"
#include "program/post/passes/preparation_passes.h"

namespace tarnivex::test {

// Runs the shapes pass over the drawing at `path` and compares "records <count>", the records in
// the short listing and "warning <text>" for each warning with the dump `golden` (a path from the
// source tree's top).
inline void ExpectShapesPassDump(HitsRun& run, const std::string& path, const std::string& golden) {
    ASSERT_TRUE(Succeeded(ShapesPass(run, path)));
    Drawing out;
    ASSERT_TRUE(Succeeded(LoadDrawing(path, out)));
    std::string dump = "records " + std::to_string(out.Header.RecordCount) + "\n";
    dump += LinesText(ListRecords(out.Entities));
    for (const std::string& warning : run.Warnings) dump += "warning " + warning + "\n";

    const std::string file = std::string(TARNIVEX_SOURCE_DIR) + "/" + golden;
    const auto expected = ReadFileBytes(file);
    ASSERT_TRUE(expected) << "no recorded dump " << file << "; this run gives:\n" << dump;
    EXPECT_EQ(dump, *expected) << Differences(*expected, dump);
}

}  // namespace tarnivex::test
