// What the tests of the rectangular shapes' splitters share: tools turned in their station, the
// records a worker is expected to write before binding completes them, and a worker's or an
// outline's records collected in memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/tool_records.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "hits_fixture.h"
#include "program/hits/split.h"

namespace tarnivex::test {

// The tool with its station turned by `stationAngle`.
inline StationRecord Turned(StationRecord tool, float stationAngle) {
    tool.AngleOffset = stationAngle;
    return tool;
}

// One side of an outline: from, to, length, direction.
struct Side {
    Point from, to;
    float length, direction;
};

// `Outline` and `OutlineFromLead` are the shape's two profile workers: the outline from its
// first corner in the sense asked, and the cut from the middle of a side between leads.
template <void (*Outline)(PassOutput&, const DrawingEntity&, std::int16_t),
          void (*OutlineFromLead)(PassOutput&, const DrawingEntity&, std::int16_t)>
class ShapeTest : public HitsTest {
protected:
    // A record of the shape's kind with the given tool, the rest as a worker leaves it.
    static DrawingEntity Record(const DrawingEntity& shape, std::int16_t code, const char* name,
                                const StationRecord& tool) {
        DrawingEntity r;
        ClearEntity(r);
        r.EntityCode = code;
        r.EntityName = FixedName(name);
        r.Tag = shape.Tag;
        r.Tool = tool;
        return r;
    }

    // The one record that makes the whole shape: its tool and its end action.
    static DrawingEntity Replacement(const DrawingEntity& shape, std::int16_t code, const char* name) {
        DrawingEntity r = Record(shape, code, name, shape.Tool);
        r.EndAction = shape.EndAction;
        return r;
    }

    // A stroke with the fields the workers fill, before binding.
    static DrawingEntity Line(const DrawingEntity& shape, Point from, Point to, float length,
                              float direction, std::int16_t side, const StationRecord& tool) {
        DrawingEntity r = Record(shape, kCodeLineProfile, "Line Profile", tool);
        const LineFields line(r);
        line.Start() = from;
        line.Middle() = {(from.X + to.X) / 2, (from.Y + to.Y) / 2};
        line.End() = to;
        line.Length() = length;
        line.Direction() = direction;
        r.Side = side;
        return r;
    }
    static DrawingEntity Line(const DrawingEntity& shape, const Side& s, std::int16_t side,
                              const StationRecord& tool) {
        return Line(shape, s.from, s.to, s.length, s.direction, side, tool);
    }

    // What a worker writes for the shape, its record count kept in step.
    std::vector<DrawingEntity> Run(void (*worker)(PassOutput&, const DrawingEntity&),
                                   const DrawingEntity& shape) {
        std::vector<DrawingEntity> records;
        PassOutput output(run, records);
        worker(output, shape);
        EXPECT_EQ(output.OutputRecordNumber, static_cast<std::int32_t>(records.size()));
        return records;
    }

    // What a profile worker writes in the sense asked.
    std::vector<DrawingEntity> Profile(const DrawingEntity& shape, std::int16_t sense,
                                       bool fromLead = false) {
        std::vector<DrawingEntity> records;
        PassOutput output(run, records);
        (fromLead ? OutlineFromLead : Outline)(output, shape, sense);
        return records;
    }
};

}  // namespace tarnivex::test
