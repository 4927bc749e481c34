// Named fields of the drawing record, family by family. The same Points, Params and Counts mean
// different things for different entity codes; a view gives them their meaning for one family
// and reads and writes the record's own fields in place (FORMAT.md lists the offsets).
//
// A view holds only a reference: `ArcFields arc(e)` over a DrawingEntity gives writable fields,
// over a const DrawingEntity read-only ones. `arc.Radius() = 10` writes Params(1).
#pragma once

#include <cstdint>
#include <type_traits>

#include "drawing/entity.h"

namespace tarnivex {

template <typename E>
class EntityFields {
    static_assert(std::is_same_v<std::remove_const_t<E>, DrawingEntity>);

public:
    explicit EntityFields(E& entity) : e_(entity) {}
    E& Entity() const { return e_; }

protected:
    E& e_;
};

// The one field most families share: a line's or a pattern row's direction, an arc's start
// angle, the turn of a shape or of a part call (Params(10)).
template <typename E>
auto& AngleOf(E& entity) {
    static_assert(std::is_same_v<std::remove_const_t<E>, DrawingEntity>);
    return entity.Params(10);
}

// Lines: moves (105, 110), profile lines (120, 521, 522), the strokes the splitters write, and
// the linear pattern (220, see LinearPatternFields) that binds like them.
template <typename E>
class LineFields : public EntityFields<E> {
public:
    using EntityFields<E>::EntityFields;
    auto& Start() const { return this->e_.Points(1); }
    auto& Middle() const { return this->e_.Points(2); }  // bound: midpoint of start and end
    auto& End() const { return this->e_.Points(3); }
    auto& MiddleCopy() const { return this->e_.Points(4); }  // bound: the midpoint again
    auto& WorkStart() const { return this->e_.Points(5); }   // bound: after adjustments and side
    auto& WorkEnd() const { return this->e_.Points(6); }
    auto& Length() const { return this->e_.Params(1); }
    auto& Pitch() const { return this->e_.Params(2); }        // between hits (punching tool)
    auto& StartAdjust() const { return this->e_.Params(3); }  // along the line, inward
    auto& EndAdjust() const { return this->e_.Params(4); }
    auto& WorkLength() const { return this->e_.Params(5); }  // bound
    auto& Direction() const { return this->e_.Params(10); }
    auto& HitCount() const { return this->e_.Counts(1); }   // bound (punching tool)
    auto& LeadWhich() const { return this->e_.Counts(8); }  // lead record: 1 lead-in, 2 lead-out
};
template <typename E> LineFields(E&) -> LineFields<E>;

// Bend line (105) of a drawing drawn folded: what lies beyond it moves by the material's bend
// allowance when the drawing is unfolded. It is bound as a line (LineFields); its bend number
// names the file that lists the records beyond it.
template <typename E>
class BendLineFields : public EntityFields<E> {
public:
    using EntityFields<E>::EntityFields;
    auto& BendNumber() const { return this->e_.Spare; }
    auto& Reference() const { return this->e_.Points(2); }  // the side tests measure from it
    auto& Thickness() const { return this->e_.Params(6); }  // selects the allowance record
    auto& LineAngle() const { return this->e_.Params(10); }
    auto& BendAngle() const { return this->e_.Params(12); }  // its sign is ignored
    auto& ShiftDirection() const { return this->e_.Params(14); }  // the material beyond moves so
    auto& GrowsX() const { return this->e_.Counts(1); }  // not 0: the X shift enlarges the sheet
    auto& GrowsY() const { return this->e_.Counts(2); }
    auto& Active() const { return this->e_.Counts(5); }  // 0: the bend line is ignored
};
template <typename E> BendLineFields(E&) -> BendLineFields<E>;

// "Linear Pattern" (220): hits in a row from the first to the last; bound as a line.
template <typename E>
class LinearPatternFields : public LineFields<E> {
public:
    using LineFields<E>::LineFields;
    auto& FirstHit() const { return this->e_.Points(5); }
    auto& LastHit() const { return this->e_.Points(6); }
};
template <typename E> LinearPatternFields(E&) -> LinearPatternFields<E>;

// "Punch" (210): one hit; binding copies it to the other points.
template <typename E>
class PunchFields : public EntityFields<E> {
public:
    using EntityFields<E>::EntityFields;
    auto& Hit() const { return this->e_.Points(4); }
    auto& HitCopy() const { return this->e_.Points(3); }  // bound: the hit again, as posted
    auto& Start() const { return this->e_.Points(1); }    // bound: the hit again, as first point
};
template <typename E> PunchFields(E&) -> PunchFields<E>;

// "Grid Pattern" (225): rows of hits, walked row by row in serpentine order.
template <typename E>
class GridFields : public EntityFields<E> {
public:
    using EntityFields<E>::EntityFields;
    auto& FirstHit() const { return this->e_.Points(1); }
    auto& FirstRowEnd() const { return this->e_.Points(2); }    // bound: last hit, first row
    auto& LastRowStart() const { return this->e_.Points(3); }   // bound: first hit, last row
    auto& Centre() const { return this->e_.Points(4); }         // bound: centre of the hits
    auto& FirstHitCopy() const { return this->e_.Points(5); }   // bound: the first hit again
    auto& LastHit() const { return this->e_.Points(6); }        // bound: last hit, last row
    auto& RowLength() const { return this->e_.Params(1); }      // (hits per row - 1) x pitch
    auto& Pitch() const { return this->e_.Params(2); }          // between hits along a row
    auto& ColumnLength() const { return this->e_.Params(3); }   // (rows - 1) x row pitch
    auto& RowPitch() const { return this->e_.Params(4); }       // between rows
    auto& RowDirection() const { return this->e_.Params(10); }
    auto& HitsPerRow() const { return this->e_.Counts(1); }
    auto& Rows() const { return this->e_.Counts(2); }
    auto& Turned() const { return this->e_.Counts(3); }  // not 0: stored turned by 90 degrees
};
template <typename E> GridFields(E&) -> GridFields<E>;

// Round entities: "Arc Profile" (130), circle (151, see also CircleFields), "Arc Pattern" (230).
// The working fields are bound; for a nibbled profile they place the hits.
template <typename E>
class ArcFields : public EntityFields<E> {
public:
    using EntityFields<E>::EntityFields;
    auto& Start() const { return this->e_.Points(1); }   // bound
    auto& Middle() const { return this->e_.Points(2); }  // bound
    auto& End() const { return this->e_.Points(3); }     // bound
    auto& Centre() const { return this->e_.Points(4); }
    auto& WorkStart() const { return this->e_.Points(5); }  // bound: first hit or cut start
    auto& WorkEnd() const { return this->e_.Points(6); }
    auto& Radius() const { return this->e_.Params(1); }
    auto& ArcLength() const { return this->e_.Params(2); }    // bound
    auto& Pitch() const { return this->e_.Params(3); }        // between hits along the arc
    auto& WorkRadius() const { return this->e_.Params(5); }   // bound: radius of the hits
    auto& WorkLength() const { return this->e_.Params(6); }   // bound
    auto& StartAdjust() const { return this->e_.Params(8); }  // along the arc, inward
    auto& EndAdjust() const { return this->e_.Params(9); }
    auto& StartAngle() const { return this->e_.Params(10); }
    auto& Sweep() const { return this->e_.Params(11); }  // its sign is the turning sense
    auto& AngleStep() const { return this->e_.Params(12); }       // between hits
    auto& WorkStartAngle() const { return this->e_.Params(13); }  // bound: first hit's angle
    auto& WorkSweep() const { return this->e_.Params(14); }       // bound: first to last hit
    auto& HitToolAngle() const { return this->e_.Params(15); }    // bound: the hits' tool angle
    auto& HitCount() const { return this->e_.Counts(1); }
    auto& ToolTurns() const { return this->e_.Counts(2); }  // not 0: the tool turns with the arc
    auto& LeadWhich() const { return this->e_.Counts(8); }  // lead record: 1 lead-in, 2 lead-out
};
template <typename E> ArcFields(E&) -> ArcFields<E>;

// Circle (151): an arc whose splitter may clear the inside of the hole.
template <typename E>
class CircleFields : public ArcFields<E> {
public:
    using ArcFields<E>::ArcFields;
    auto& ClearInside() const { return this->e_.Counts(3); }
};
template <typename E> CircleFields(E&) -> CircleFields<E>;

// What the six shapes (151 to 156) share: a centre, an angle (a circle's start angle), and the
// flag the binding writes when a punching tool makes them.
template <typename E>
class ShapeFields : public EntityFields<E> {
public:
    using EntityFields<E>::EntityFields;
    auto& Centre() const { return this->e_.Points(4); }
    auto& Angle() const { return this->e_.Params(10); }
    auto& ClearInside() const { return this->e_.Counts(3); }  // bound (punching tool)
    // Bound: the points a shape gives no meaning (3, 5 and 6) hold its first point.
    void FillSpares() const { this->e_.Points(3) = this->e_.Points(5) = this->e_.Points(6) = this->e_.Points(1); }
};
template <typename E> ShapeFields(E&) -> ShapeFields<E>;

// Single-D (152) and double-D (153): a circle with one flat, or with two parallel flats.
template <typename E>
class DShapeFields : public ShapeFields<E> {
public:
    using ShapeFields<E>::ShapeFields;
    auto& Radius() const { return this->e_.Params(1); }
    // Single-D: from the flat to the far side of the circle; double-D: between the flats.
    auto& AcrossFlat() const { return this->e_.Params(2); }
    auto& Pitch() const { return this->e_.Params(3); }      // nibbling pitch
    auto& Diameter() const { return this->e_.Params(5); }   // bound
    auto& SingleHit() const { return this->e_.Counts(1); }  // 1: made by one hit
};
template <typename E> DShapeFields(E&) -> DShapeFields<E>;

template <typename E>
class SingleDFields : public DShapeFields<E> {
public:
    using DShapeFields<E>::DShapeFields;
    auto& FlatMiddle() const { return this->e_.Points(1); }    // bound
    auto& OppositeFlat() const { return this->e_.Points(2); }  // bound: circle opposite the flat
};
template <typename E> SingleDFields(E&) -> SingleDFields<E>;

template <typename E>
class DoubleDFields : public DShapeFields<E> {
public:
    using DShapeFields<E>::DShapeFields;
    auto& LowerFlatStart() const { return this->e_.Points(1); }  // bound: left end, lower flat
    auto& UpperFlatEnd() const { return this->e_.Points(2); }    // bound: right end, upper flat
};
template <typename E> DoubleDFields(E&) -> DoubleDFields<E>;

// Obround (154): a slot of two straight sides and two half-circle ends.
template <typename E>
class ObroundFields : public ShapeFields<E> {
public:
    using ShapeFields<E>::ShapeFields;
    auto& Corner() const { return this->e_.Points(1); }          // bound: of the straight part
    auto& OppositeCorner() const { return this->e_.Points(2); }  // bound
    auto& Length() const { return this->e_.Params(1); }  // tip to tip, along the angle
    auto& Width() const { return this->e_.Params(2); }
    auto& Pitch() const { return this->e_.Params(3); }  // between hits; bound for an obround tool
    auto& StraightLength() const { return this->e_.Params(5); }  // bound: between the end centres
    auto& HitCount() const { return this->e_.Counts(1); }  // 1: one hit; bound for an obround tool
};
template <typename E> ObroundFields(E&) -> ObroundFields<E>;

// What the rad-rect and the rectangle share: two sizes whose signs mirror the shape, and the
// corner at (-L/2, -W/2) turned with the shape (given with a rad-rect, bound for a rectangle).
template <typename E>
class RectangularFields : public ShapeFields<E> {
public:
    using ShapeFields<E>::ShapeFields;
    auto& Corner() const { return this->e_.Points(1); }
    auto& OppositeCorner() const { return this->e_.Points(2); }
    auto& Length() const { return this->e_.Params(1); }  // along the angle; its sign mirrors
    auto& Width() const { return this->e_.Params(2); }
};
template <typename E> RectangularFields(E&) -> RectangularFields<E>;

// Rad-rect (155): a rectangle with rounded corners, also the rad-square.
template <typename E>
class RadRectFields : public RectangularFields<E> {
public:
    using RectangularFields<E>::RectangularFields;
    auto& CornerRadius() const { return this->e_.Params(3); }
    auto& AreaPunched() const { return this->e_.Counts(1); }  // not 0: punched out whole
};
template <typename E> RadRectFields(E&) -> RadRectFields<E>;

// Rectangle (156), also the square; the one shape that may carry a second tool.
template <typename E>
class RectangleFields : public RectangularFields<E> {
public:
    using RectangularFields<E>::RectangularFields;
    auto& EndAdjust() const { return this->e_.Params(3); }  // handed to the nibbling strokes
    auto& RoundToolValue() const { return this->e_.Params(4); }   // handed to a round first tool
    auto& RoundToolValue2() const { return this->e_.Params(5); }  // and to a round second tool
    auto& AreaPunched() const { return this->e_.Counts(1); }  // not 0: by one hit or punched out
    auto& CornerCode() const { return this->e_.Counts(2); }   // 1 to 4 mirror; not 0: one side
};
template <typename E> RectangleFields(E&) -> RectangleFields<E>;

// Special shapes (171) and library shapes (175): a rectangle of given sizes about a position.
template <typename E>
class SpecialFields : public EntityFields<E> {
public:
    using EntityFields<E>::EntityFields;
    auto& Position() const { return this->e_.Points(4); }
    auto& Length() const { return this->e_.Params(1); }
    auto& Width() const { return this->e_.Params(2); }
    auto& Angle() const { return this->e_.Params(10); }
    auto& DrawingNumber() const { return this->e_.Counts(6); }  // 171: its drawing's number
};
template <typename E> SpecialFields(E&) -> SpecialFields<E>;

// Point entities: dwell (311), part chute (312), stop (321), "Reposition" (350), sheet
// manipulation (355). A reposition moves the sheet; both carry the clamps after them.
template <typename E>
class PointEntityFields : public EntityFields<E> {
public:
    using EntityFields<E>::EntityFields;
    auto& Position() const { return this->e_.Points(4); }
    auto& MoveDistance() const { return this->e_.Params(1); }  // reposition
    auto& Clamp1() const { return this->e_.Params(3); }        // clamp positions after it
    auto& Clamp2() const { return this->e_.Params(4); }
    // Auto-reposition writes there instead the window of the sheet worked after its move.
    auto& ZoneStartAfter() const { return this->e_.Params(3); }
    auto& ZoneEndAfter() const { return this->e_.Params(4); }
    // A reposition's second and third travel, handed to the control after the move distance.
    auto& SecondTravel() const { return this->e_.Params(2); }
    auto& ThirdTravel() const { return this->e_.Params(5); }
    auto& OptionalStop() const { return this->e_.Counts(1); }  // stop: not 0 is optional
    auto& PositionCopy() const { return this->e_.Points(3); }  // bound: the position, as posted
    auto& Value() const { return this->e_.Params(1); }  // dwell: its time; part chute: its value
    // Stop: not 0 goes to its position; 1 also takes it as the last position written.
    auto& WithPosition() const { return this->e_.Counts(2); }
    // Sheet manipulation: two flags (0 false, -1 true) the control takes as they are.
    auto& ManipulationFlag1() const { return this->e_.Counts(1); }
    auto& ManipulationFlag2() const { return this->e_.Counts(2); }
};
template <typename E> PointEntityFields(E&) -> PointEntityFields<E>;

// Multipart calls: the part call (500) and its placements (510), which set copies of the part
// on a grid; Text holds the part drawing's name.
template <typename E>
class MultipartFields : public EntityFields<E> {
public:
    using EntityFields<E>::EntityFields;
    auto& Origin() const { return this->e_.Points(1); }  // where the part's origin lands
    auto& Pitch() const { return this->e_.Params(1); }     // placement: along a row
    auto& RowPitch() const { return this->e_.Params(2); }  // placement: between rows
    auto& Angle() const { return this->e_.Params(10); }    // the part's turn, the rows' direction
    auto& CopiesPerRow() const { return this->e_.Counts(1); }
    auto& Rows() const { return this->e_.Counts(2); }
    auto& CallCount() const { return this->e_.Counts(3); }  // call: handed to the control as it is
    auto& ReverseOnReturn() const { return this->e_.Counts(5); }  // call: return rows reversed
    auto& ColumnsFirst() const { return this->e_.Counts(6); }     // placement
};
template <typename E> MultipartFields(E&) -> MultipartFields<E>;

// Record 1 of a drawing file.
template <typename E>
class HeaderFields : public EntityFields<E> {
public:
    using EntityFields<E>::EntityFields;
    auto& SheetX() const { return this->e_.Params(kHeaderSheetX); }
    auto& SheetY() const { return this->e_.Params(kHeaderSheetY); }
    auto& Thickness() const { return this->e_.Params(kHeaderThickness); }
    // Clamp i (1 to 4); greater than 0 is a clamp.
    auto& Clamp(int i) const { return this->e_.Params(kHeaderFirstClamp + i - 1); }
    auto& NibbleIncrement() const { return this->e_.Params(kHeaderNibbleIncrement); }
};
template <typename E> HeaderFields(E&) -> HeaderFields<E>;

}  // namespace tarnivex
