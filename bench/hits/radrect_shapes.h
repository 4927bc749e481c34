// Rounded rectangles for the shapes pass's drawing: one in sixteen of the records the pass acts
// on, under each tool class and worker in turn.
#pragma once

#include <string>

#include "drawing/entity.h"
#include "drawing/entity_helpers.h"

namespace tarnivex::bench {

// True when record n is a rounded rectangle, which is then made in `e` (cleared by the caller)
// at x.
inline bool RadRectToSplit(long n, float x, DrawingEntity& e) {
    if ((n / 10) % 16 != 9) return false;
    auto tool = [](const char* letter, float d1, float d2, float corner, std::int16_t typeClass) {
        StationRecord t;
        ClearStationRecord(t);
        t.Defined = -1;
        t.ShapeCode = letter;
        t.Description = std::string(letter) + " tool";
        t.Dims(1) = d1;
        t.Dims(2) = d2;
        t.Dims(4) = corner;
        t.Station = {1, typeClass};
        return t;
    };
    e.EntityCode = kCodeRadRect;
    e.Points(4) = {x, 700};
    e.Params(1) = 60;
    e.Params(2) = 30;
    e.Params(3) = 5;
    e.Params(10) = 30;
    e.Side = -1;
    switch ((n / 160) % 6) {
        case 0: break;  // no tool: its profile
        case 1:
            // cut between straight leads
            e.Tool = tool("P", 0.2f, 0, 0, 2);
            e.LeadIn = {1, 5, 200, 0};
            e.LeadOut = {1, 5, 160, 0};
            break;
        case 2: e.Tool = tool("A", 6, 0, 0, 15); break;  // its outline nibbled
        case 3:
            // a grid of a radiused square, turned with the shape
            e.Tool = tool("C", 10, 10, 1, 15);
            e.Tool.Angle = 30;
            e.Counts(1) = 1;
            break;
        case 4:
            e.Tool = tool("C", 10, 10, 1, 15);  // the sides nibbled
            e.Tool.Angle = 30;
            break;
        default: e.Tool = tool("E", 10, 6, 1, 25); break;  // the sides with the tool turned to each
    }
    return true;
}

}  // namespace tarnivex::bench
