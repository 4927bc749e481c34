// A material folder with a bend-allowance table, a program folder, and bent drawings with
// their bend files, for the bend data and the unfolding pass.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "drawing/entity_fields.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "program/generator/bend_data.h"

namespace tarnivex::test {

// An active bend line from (x1, y1) to (x2, y2): its reference point is the midpoint.
inline DrawingEntity MakeBendLine(std::int16_t bend, float x1, float y1, float x2, float y2, float direction,
                                  float thickness = 1.5f, float bendAngle = 90) {
    DrawingEntity e = MakeLine(kCodeLineLike, x1, y1, x2, y2);
    const BendLineFields fields(e);
    fields.BendNumber() = bend;
    fields.Thickness() = thickness;
    fields.BendAngle() = bendAngle;
    fields.ShiftDirection() = direction;
    fields.Active() = 1;
    return e;
}

// A table record keyed by `radius` whose allowance at k x 5 degrees is base + k / 100.
inline BendRecord MakeBendRecord(float radius, float base, float positionConstant = 0, std::int16_t inUse = -1) {
    BendRecord r;
    r.InUse = inUse;
    r.Radius = radius;
    r.PositionConstant = positionConstant;
    for (std::size_t k = 0; k < r.Allowance.size(); ++k) r.Allowance[k] = base + static_cast<float>(k) / 100;
    return r;
}

class BendTest : public ::testing::Test {
protected:
    BendTest() : context{dir.Path() + "material/", dir.Path() + "program/", {}} {}
    void SetUp() override {
        ASSERT_TRUE(MakeDirectories(context.MaterialDirectory));
        ASSERT_TRUE(MakeDirectories(context.ProgramDirectory));
    }
    std::string Stem(const std::string& name = "Part") const { return context.ProgramDirectory + name; }

    void WriteTable(const std::vector<BendRecord>& records, const std::string& material = "Steel") const {
        std::string bytes;
        for (const BendRecord& r : records) bytes += BendRecordBytes(r);
        ASSERT_TRUE(ReplaceFile(context.MaterialDirectory + material + ".bnd", bytes));
    }
    // A table in which every bend of 90 degrees and thickness 1.5 has the given allowance.
    void WriteAllowance90(float allowance, float positionConstant = 0) const {
        BendRecord r = MakeBendRecord(1.5f, 0, positionConstant);
        r.Allowance[18] = allowance;
        WriteTable({r});
    }
    // A bend file of (record, valid) entries beside the drawing.
    void WriteBendFile(const std::string& extension, const std::vector<std::pair<std::int32_t, std::int16_t>>& entries,
                       const std::string& name = "Part") const {
        std::string bytes;
        for (const auto& [record, valid] : entries) bytes += BendLineRecordBytes({record, valid});
        ASSERT_TRUE(ReplaceFile(Stem(name) + "." + extension, bytes));
    }
    // The bend file of bend nn listing these records.
    void ListIn(std::int16_t bend, const std::vector<std::int32_t>& records, const std::string& name = "Part") const {
        std::vector<std::pair<std::int32_t, std::int16_t>> entries;
        for (std::int32_t r : records) entries.emplace_back(r, -1);
        WriteBendFile("b" + std::string(bend < 10 ? "0" : "") + std::to_string(bend), entries, name);
    }
    Drawing Read(const std::string& name = "Part") const {
        Drawing d;
        EXPECT_TRUE(LoadDrawing(Stem(name) + ".drw", d));
        return d;
    }

    TempDir dir;
    BendContext context;
};

}  // namespace tarnivex::test
