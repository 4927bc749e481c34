// The zone pass on a run state the test sets: zone 0..1000, two clamps in use, the output and
// the work files open; records as the analysis makes them and a short text for each piece.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drawing/entity_helpers.h"
#include "program/reposition/zone_pass.h"
#include "reposition_fixture.h"

namespace tarnivex::test {

// A linear pattern of n hits along X (angle 0) or Y (90) from (x, y).
inline DrawingEntity MakeLinear(float x, float y, std::int16_t n, float pitch, float angle = 0,
                         const StationRecord& tool = ToolOfType("A", 10, 1)) {
    DrawingEntity e;
    ClearEntity(e);
    e.EntityCode = kCodeLinearPattern;
    e.EntityName = FixedName("Linear Pattern");
    e.Tool = tool;
    e.Points(5) = {x, y};
    const float length = pitch * static_cast<float>(n - 1);
    e.Points(6) = angle == 0 ? Point{x + length, y} : Point{x, y + length};
    e.Params(1) = length;
    e.Params(2) = pitch;
    e.Params(10) = angle;
    e.Counts(1) = n;
    return e;
}

// Zone 0..1000, clamps in use at 300 and 700, clamp zone 20 wide each side and 30 deep.
class ZonePassTest : public RepositionTest {
protected:
    void SetUp() override {
        RepositionTest::SetUp();
        LoadSetup();
        run().ZoneStart = 0;
        run().ZoneEnd = 1000;
        run().ClampsInUse = 2;
        run().MachineClamps[1].Position = 300;
        run().MachineClamps[2].Position = 700;
        run().SheetX = 3000;
        run().SheetY = 1000;
        run().RepositionY = 500;
        run().EndMargin = 40;
        run().TravelOffset = 20;
        ASSERT_TRUE(run().Output.Open(Program("Repotemp.drw"), DrawingFile::Mode::Create));
        ASSERT_TRUE(run().Deferred.Create(Program("Repotemp.2")));
        ASSERT_TRUE(run().ClampHits.Create(Program("Repotemp.3")));
        ASSERT_TRUE(run().ZoneInput.Create(Program("Repotemp.4")));
    }
    // A context for calls that take it by reference.
    RepositionContext& Ctx() {
        ctx_ = std::make_unique<RepositionContext>(Context());
        return *ctx_;
    }
    std::unique_ptr<RepositionContext> ctx_;

    RepositionWorkRecord Record(const DrawingEntity& e, float halfWidth = 20, float depth = 30) {
        RepositionWorkRecord r;
        MakeWorkRecord(e, r);
        r.ClampZoneHalfWidth = halfWidth;
        r.ClampZoneDepth = depth;
        BindEntity(r.Entity, run().Bind);
        r.ExtentMinX = r.Entity.Extent1(1).X;
        r.ExtentMaxX = r.Entity.Extent1(2).X;
        return r;
    }
    // The output so far, and the work files, closed first.
    std::vector<DrawingEntity> Output() {
        run().Output.Close();
        std::vector<DrawingEntity> records;
        DrawingFile file;
        EXPECT_TRUE(file.Open(Program("Repotemp.drw"), DrawingFile::Mode::Read));
        for (std::int32_t i = 1; i <= run().OutputCount; ++i) EXPECT_TRUE(file.Read(i, records.emplace_back()));
        return records;
    }
    std::vector<RepositionWorkRecord> Work(int n) {
        if (n == 2) run().Deferred.Close();
        if (n == 3) run().ClampHits.Close();
        return WorkRecords(n);
    }
    // "210 (x,y)" or "220 (x,y) n" for each piece.
    static std::string Piece(const DrawingEntity& e) {
        const auto num = [](float v) { return Number(v); };
        if (e.EntityCode == kCodePunch) return "210 (" + num(e.Points(4).X) + "," + num(e.Points(4).Y) + ")";
        if (e.EntityCode == kCodeLinearPattern)
            return "220 (" + num(e.Points(5).X) + "," + num(e.Points(5).Y) + ") " + std::to_string(e.Counts(1)) + " at " +
                   num(e.Params(10));
        if (e.EntityCode == kCodeGridPattern) return "225 (" + num(e.Points(1).X) + "," + num(e.Points(1).Y) + ")";
        if (e.EntityCode == kCodeReposition)
            return "350 x " + num(e.Points(4).X) + " move " + num(-e.Params(1)) + " zone " + num(e.Params(3)) + ".." +
                   num(e.Params(4));
        return std::to_string(e.EntityCode) + " (" + num(e.Points(4).X) + "," + num(e.Points(4).Y) + ")";
    }
    static std::vector<std::string> Pieces(const std::vector<DrawingEntity>& records, std::size_t from = 0) {
        std::vector<std::string> out;
        for (std::size_t i = from; i < records.size(); ++i) out.push_back(Piece(records[i]));
        return out;
    }
    static std::vector<std::string> Pieces(const std::vector<RepositionWorkRecord>& records) {
        std::vector<std::string> out;
        for (const auto& r : records) out.push_back(Piece(r.Entity));
        return out;
    }
};

}  // namespace tarnivex::test
