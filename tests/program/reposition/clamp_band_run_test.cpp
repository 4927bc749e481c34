// Parts with hits along the clamped edge, run through the program on machines of two, three and
// four clamps: each ends with the success flag, and following the result from its header's
// clamps through every reposition record, no hit of the clamp band strikes a clamp in force.
#include <gtest/gtest.h>

#include <sstream>

#include "drawing/drawing_file.h"
#include "drawing/entity_helpers.h"
#include "reposition_fixture.h"

namespace tarnivex::test {
namespace {

class ClampBandRunTest : public RepositionTest {
protected:
    void WriteJob(const DrawingBuilder& drawing) {
        drawing.Save(Program("Progsplt.drw"));
        drawing.Save(Program("Progmain.drw"));
    }

    struct Followed {
        int bandHits = 0;
        int repositions = 0;
        std::vector<std::string> struck;
    };
    // Walks the result in order: the clamps start where the header puts them and move with
    // every reposition; each hit below its station's clamp-zone depth is tried against them.
    Followed Follow(int clamps) {
        LoadSetup();
        Drawing result;
        EXPECT_TRUE(Succeeded(LoadDrawing(Program("Progsplt.drw"), result)));
        std::vector<double> at;
        for (int i = 0; i < clamps; ++i) at.push_back(result.Header.Params(kHeaderFirstClamp + i));
        Followed f;
        for (const DrawingEntity& e : result.Entities) {
            if (e.EntityCode == kCodeReposition) {
                ++f.repositions;
                for (double& c : at) c -= e.Params(1);
                continue;
            }
            float halfWidth = 0;
            float depth = 0;
            StationClampZone(suite, e.Tool.Station.TypeNumber, halfWidth, depth);
            ForEachClampBandHit(e, run().Polar, [&](double x, double y) {
                if (!(y < depth)) return;
                ++f.bandHits;
                for (double c : at) {
                    if (c - halfWidth < x && x < c + halfWidth) {
                        std::ostringstream text;
                        text << "hit at " << x << " under the clamp at " << c;
                        f.struck.push_back(text.str());
                    }
                }
            });
        }
        return f;
    }
};

StationRecord Small() { return ToolOfType("A", 10, 1); }  // clamp zone 15 wide each side, 25 deep
StationRecord Wide() { return ToolOfType("B", 20, 2); }   // 60 each side, 40 deep

// Seven hits 100 apart along X from (x, y).
DrawingEntity SevenAlong(float x, float y) {
    DrawingEntity e;
    ClearEntity(e);
    e.EntityCode = kCodeLinearPattern;
    e.EntityName = FixedName("Linear Pattern");
    e.Tool = Wide();
    e.Points(5) = {x, y};
    e.Points(6) = {x + 600, y};
    e.Params(1) = 600;
    e.Params(2) = 100;
    e.Counts(1) = 7;
    return e;
}

TEST_F(ClampBandRunTest, PartsWithHitsAlongTheClampedEdgeAreRepositionedClearOfTheClamps) {
    struct Case {
        const char* what;
        int clampCount;
        float sheetX;
        std::vector<DrawingEntity> entities;
        int bandHits;
        bool repositioned;
    };
    std::vector<DrawingEntity> along4000 = {
        MakePunch(100, 10, Small()),  MakePunch(1300, 10, Small()), MakePunch(2200, 12, Small()),
        MakePunch(3000, 10, Small()), MakePunch(3800, 10, Small()), MakePunch(2000, 500, Small()),
        SevenAlong(400, 20),
    };
    const std::vector<Case> cases = {
        // One zone: clamps at 115 and 1285, between the hits.
        {"two clamps, one zone", 2, 2000,
         {MakePunch(100, 10, Small()), MakePunch(700, 10, Small()), MakePunch(1300, 10, Small()),
          MakePunch(900, 600, Small())},
         3, false},
        {"two clamps, two zones", 2, 4000, along4000, 12, true},
        {"three clamps, two zones", 3, 4000, along4000, 12, true},
        {"four clamps, two zones", 4, 4000, along4000, 12, true},
        {"four clamps, one zone", 4, 2400,
         {MakePunch(100, 10, Small()), MakePunch(500, 10, Small()), MakePunch(900, 10, Small()),
          MakePunch(1300, 10, Small()), MakePunch(1500, 10, Small())},
         5, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        RepositionMachine machine;
        machine.clampCount = k.clampCount;
        Install(machine);
        DrawingBuilder part;
        part.Material("BAND").Sheet(k.sheetX, 1000);
        for (const DrawingEntity& e : k.entities) part.Add(e);
        WriteJob(part);
        ASSERT_EQ(RodexilMain(suite, ui, status, PendingRepositionPasses()), 0) << (ui.Texts().empty() ? "" : ui.Texts().back());
        EXPECT_EQ(Bytes(Program("Finished.flg")), "-1,-999,-999\r\n");
        const Followed f = Follow(k.clampCount);
        EXPECT_EQ(f.bandHits, k.bandHits);
        EXPECT_EQ(f.repositions > 0, k.repositioned);
        EXPECT_EQ(f.struck, std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace tarnivex::test
