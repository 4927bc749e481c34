#include "tooling/tool_editor_shapes.h"

#include <cmath>

#include "common/numbers.h"
#include "tooling/expression.h"

namespace tarnivex {
namespace {

const char* const kDimensionsMessage = "Invalid Tool Dimension(s) !";

ToolEditorShape Shape(const char* form, char letter, const char* shapeName, const char* designed,
                      std::vector<DimensionBox> boxes, std::vector<std::string> defaultAngles) {
    ToolEditorShape s;
    s.FormName = form;
    s.Letter = letter;
    s.ShapeName = shapeName;
    s.DesignedCaption = designed;
    s.AddCaption = std::string("Add ") + designed;
    s.EditCaption = std::string("Edit ") + designed;
    s.IndexedBoxes = boxes.size() > 1;
    s.Boxes = std::move(boxes);
    s.HasAngles = true;
    s.DefaultAngles = std::move(defaultAngles);
    s.DimensionMessage = kDimensionsMessage;
    return s;
}

// Each test is the refusal as the shape states it, on the rounded millimetre values.
// Length and width, the width smaller (rectangle, obround).
bool NarrowerThanLong(const TypedSizes& s) { return !(s[0] == 0.0 || s[1] == 0.0 || s[1] >= s[0]); }
// The rad-rect's corner radius must also stay below half the width.
bool RadiusBelowHalfWidth(const TypedSizes& s) {
    return !(s[0] == 0.0 || s[1] == 0.0 || s[2] == 0.0 || s[1] >= s[0] || s[1] <= s[2] * 2);
}
// A single-D's or double-D's height is smaller than its diameter.
bool LowerThanWide(const TypedSizes& s) { return !(s[0] == 0.0 || s[1] == 0.0 || s[1] >= s[0]); }
// A cannon-D is at least two thirds of its width long, divided before multiplied.
bool CannonLongEnough(const TypedSizes& s) { return !(s[0] == 0.0 || s[1] == 0.0 || s[0] < s[1] / 3 * 2); }
bool HexagonWidth(const TypedSizes& s) { return s[0] != 0.0; }
// A louvre is at most half as wide as it is long.
bool LouvreWidth(const TypedSizes& s) { return !(s[0] == 0.0 || s[1] == 0.0 || s[1] > s[0] / 2); }

// The straight sides of the key, from the far edge of the circle to the key's end, may not be
// negative. A key wider than the circle meets it nowhere: no root, refused.
bool KeyFits(const TypedSizes& s) {
    const double d = s[0], h = s[1], w = s[2];
    if (d == 0.0 || h == 0.0 || w == 0.0 || w > d) return false;
    const double r = d / 2, q = w / 2;
    const double root = std::sqrt(r * r - q * q);
    double straight = h - (r + root);
    if (s.KeyRound) straight -= q;
    return !(RoundHalfEven(straight, 2) < 0);
}

// The web and both radii must fit into the length; an exact fit passes.
bool CruciformFits(const TypedSizes& s) {
    const double l = s[0], w = s[1], r = s[2];
    return !(l == 0.0 || w == 0.0 || r == 0.0 || RoundHalfEven(r * 2, 3) > RoundHalfEven(l - w, 3) ||
             w > RoundHalfEven(l - r * 2, 3));
}

std::array<double, 4> TwoSizes(const TypedSizes& s) { return {s[0], s[1], 0.0, 0.0}; }
std::array<double, 4> TwoSizesAndRadius(const TypedSizes& s) { return {s[0], s[1], 0.0, s[2]}; }
// Width across flats and, computed, across corners.
std::array<double, 4> HexagonWidths(const TypedSizes& s) {
    const double corners = RoundHalfEven(s[0] / 2 * std::tan(DegreesToRadians(30)) * 4, 3);
    return {s[0], corners, 0.0, 0.0};
}
// A rounded key end is stored as a negative key width.
std::array<double, 4> KeywaySizes(const TypedSizes& s) { return {s[0], s[1], s.KeyRound ? -s[2] : s[2], 0.0}; }
// The length twice, then web and radius.
std::array<double, 4> CruciformSizes(const TypedSizes& s) { return {s[0], s[0], s[1], s[2]}; }

const ToolEditorShape& ToolD() {
    static const ToolEditorShape s = [] {
        ToolEditorShape t = Shape("ToolD", 'D', "Rectangle", "Rectangle", {{"Tool Length :", 1}, {"Tool Width :", 2}},
                                  {"0", "90"});
        t.DimensionsValid = NarrowerThanLong;
        t.Dims = TwoSizes;
        t.Insertion = ToolInsertionRule::LengthThenWidth;
        t.DefaultToolsFixUp = true;
        return t;
    }();
    return s;
}

const ToolEditorShape& ToolE() {
    static const ToolEditorShape s = [] {
        ToolEditorShape t = Shape("ToolE", 'E', "Rad-Rect", "Radiused Rectangle",
                                  {{"Tool Length :", 1}, {"Tool Width :", 2}, {"Corner Radius :", 4}}, {"0", "90"});
        t.DimensionsValid = RadiusBelowHalfWidth;
        t.Dims = TwoSizesAndRadius;
        t.Insertion = ToolInsertionRule::LengthThenWidth;
        return t;
    }();
    return s;
}

const ToolEditorShape& ToolF() {
    static const ToolEditorShape s = [] {
        ToolEditorShape t = Shape("ToolF", 'F', "Obround", "Obround", {{"Tool Length :", 1}, {"Tool Width :", 2}},
                                  {"0", "90"});
        t.DimensionsValid = NarrowerThanLong;
        t.Dims = TwoSizes;
        t.Insertion = ToolInsertionRule::LengthThenWidth;
        return t;
    }();
    return s;
}

ToolEditorShape DShape(const char* form, char letter, const char* name, std::vector<DimensionBox> boxes,
                       std::vector<std::string> defaultAngles, bool (*valid)(const TypedSizes&)) {
    ToolEditorShape t = Shape(form, letter, name, name, std::move(boxes), std::move(defaultAngles));
    t.DimensionsValid = valid;
    t.Dims = TwoSizes;
    return t;
}

const ToolEditorShape& ToolG() {
    static const ToolEditorShape s = DShape("ToolG", 'G', "Single-D", {{"Tool Diameter :", 1}, {"Tool Height :", 2}},
                                            {"0", "90", "180", "270"}, LowerThanWide);
    return s;
}

const ToolEditorShape& ToolH() {
    static const ToolEditorShape s = DShape("ToolH", 'H', "Double-D", {{"Tool Diameter :", 1}, {"Tool Height :", 2}},
                                            {"0", "90"}, LowerThanWide);
    return s;
}

const ToolEditorShape& ToolI() {
    static const ToolEditorShape s = DShape("ToolI", 'I', "Cannon-D", {{"Tool Length :", 1}, {"Tool Width :", 2}},
                                            {"0", "90", "180", "270"}, CannonLongEnough);
    return s;
}

const ToolEditorShape& ToolJ() {
    static const ToolEditorShape s = [] {
        ToolEditorShape t = Shape("ToolJ", 'J', "Hexagon", "Hexagon", {{"Width (A / F) :", 1}}, {"0", "90"});
        t.DimensionsValid = HexagonWidth;
        t.Dims = HexagonWidths;
        return t;
    }();
    return s;
}

const ToolEditorShape& ToolK() {
    static const ToolEditorShape s = [] {
        ToolEditorShape t = Shape("ToolK", 'K', "Keyway", "Keyway",
                                  {{"Tool Diameter :", 1}, {"Tool Height :", 2}, {"Key Width :", 3, true}},
                                  {"0", "90", "180", "270"});
        t.DimensionsValid = KeyFits;
        t.Dims = KeywaySizes;
        t.KeyRound = true;
        return t;
    }();
    return s;
}

const ToolEditorShape& ToolL() {
    static const ToolEditorShape s = [] {
        ToolEditorShape t = Shape("ToolL", 'L', "Louvre", "Louvre", {{"Tool Length :", 1}, {"Tool Width :", 2}},
                                  {"0", "90", "180", "270"});
        t.DimensionsValid = LouvreWidth;
        t.Dims = TwoSizes;
        return t;
    }();
    return s;
}

const ToolEditorShape& ToolM() {
    static const ToolEditorShape s = [] {
        ToolEditorShape t = Shape("ToolM", 'M', "Cruciform", "Cruciform",
                                  {{"Tool Length :", 1}, {"Tool Web :", 3}, {"Tool Radius :", 4}}, {"0"});
        t.DimensionsValid = CruciformFits;
        t.Dims = CruciformSizes;
        return t;
    }();
    return s;
}

}  // namespace

const ToolEditorShape* ToolEditorShapeDToM(int toolShapeNumber) {
    switch (toolShapeNumber) {
        case 4: return &ToolD();
        case 5: return &ToolE();
        case 6: return &ToolF();
        case 7: return &ToolG();
        case 8: return &ToolH();
        case 9: return &ToolI();
        case 10: return &ToolJ();
        case 11: return &ToolK();
        case 12: return &ToolL();
        case 13: return &ToolM();
        default: return nullptr;
    }
}

}  // namespace tarnivex
