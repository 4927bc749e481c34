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

// Each view lists its fields once, as F(Name, place). The list makes the accessors
// (`Name()` is `place` of the record) and EachField, which hands every field of the view, its
// base views' first, to visit(name, field): a reader that names fields (the record comparer)
// walks the views themselves and cannot drift from them.
#define TARNIVEX_FIELD_ACCESSOR(Name, place) \
    auto& Name() const { return this->e_.place; }
#define TARNIVEX_FIELD_VISIT(Name, place) visit(#Name, this->e_.place);
#define TARNIVEX_VIEW_FIELDS(Base, LIST)   \
    LIST(TARNIVEX_FIELD_ACCESSOR)          \
    template <typename Visit>              \
    void EachField(Visit&& visit) const {  \
        Base::EachField(visit);            \
        LIST(TARNIVEX_FIELD_VISIT)         \
    }

template <typename E>
class EntityFields {
    static_assert(std::is_same_v<std::remove_const_t<E>, DrawingEntity>);

public:
    explicit EntityFields(E& entity) : e_(entity) {}
    E& Entity() const { return e_; }
    template <typename Visit>
    void EachField(Visit&&) const {}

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
#define TARNIVEX_LINE_FIELDS(F)                                                    \
    F(Start, Points(1))                                                            \
    F(Middle, Points(2)) /* bound: midpoint of start and end */                    \
    F(End, Points(3))                                                              \
    F(MiddleCopy, Points(4)) /* bound: the midpoint again */                       \
    F(WorkStart, Points(5))  /* bound: after adjustments and side */               \
    F(WorkEnd, Points(6))                                                          \
    F(Length, Params(1))                                                           \
    F(Pitch, Params(2))       /* between hits (punching tool) */                   \
    F(StartAdjust, Params(3)) /* along the line, inward */                         \
    F(EndAdjust, Params(4))                                                        \
    F(WorkLength, Params(5)) /* bound */                                           \
    F(Direction, Params(10))                                                       \
    F(HitCount, Counts(1))  /* bound (punching tool) */                            \
    F(LeadWhich, Counts(8)) /* lead record: 1 lead-in, 2 lead-out */

template <typename E>
class LineFields : public EntityFields<E> {
public:
    using EntityFields<E>::EntityFields;
    TARNIVEX_VIEW_FIELDS(EntityFields<E>, TARNIVEX_LINE_FIELDS)
};
template <typename E> LineFields(E&) -> LineFields<E>;

// Bend line (105) of a drawing drawn folded: what lies beyond it moves by the material's bend
// allowance when the drawing is unfolded. It is bound as a line (LineFields); its bend number
// names the file that lists the records beyond it.
#define TARNIVEX_BEND_LINE_FIELDS(F)                                               \
    F(BendNumber, Spare)                                                           \
    F(Reference, Points(2)) /* the side tests measure from it */                   \
    F(Thickness, Params(6)) /* selects the allowance record */                     \
    F(LineAngle, Params(10))                                                       \
    F(BendAngle, Params(12))      /* its sign is ignored */                        \
    F(ShiftDirection, Params(14)) /* the material beyond moves so */               \
    F(GrowsX, Counts(1)) /* not 0: the X shift enlarges the sheet */               \
    F(GrowsY, Counts(2))                                                           \
    F(Active, Counts(5)) /* 0: the bend line is ignored */

template <typename E>
class BendLineFields : public EntityFields<E> {
public:
    using EntityFields<E>::EntityFields;
    TARNIVEX_VIEW_FIELDS(EntityFields<E>, TARNIVEX_BEND_LINE_FIELDS)
};
template <typename E> BendLineFields(E&) -> BendLineFields<E>;

// "Linear Pattern" (220): hits in a row from the first to the last; bound as a line.
#define TARNIVEX_LINEAR_PATTERN_FIELDS(F) \
    F(FirstHit, Points(5))                \
    F(LastHit, Points(6))

template <typename E>
class LinearPatternFields : public LineFields<E> {
public:
    using LineFields<E>::LineFields;
    TARNIVEX_VIEW_FIELDS(LineFields<E>, TARNIVEX_LINEAR_PATTERN_FIELDS)
};
template <typename E> LinearPatternFields(E&) -> LinearPatternFields<E>;

// "Punch" (210): one hit; binding copies it to the other points.
#define TARNIVEX_PUNCH_FIELDS(F)                                                   \
    F(Hit, Points(4))                                                              \
    F(HitCopy, Points(3)) /* bound: the hit again, as posted */                    \
    F(Start, Points(1))   /* bound: the hit again, as first point */

template <typename E>
class PunchFields : public EntityFields<E> {
public:
    using EntityFields<E>::EntityFields;
    TARNIVEX_VIEW_FIELDS(EntityFields<E>, TARNIVEX_PUNCH_FIELDS)
};
template <typename E> PunchFields(E&) -> PunchFields<E>;

// "Grid Pattern" (225): rows of hits, walked row by row in serpentine order.
#define TARNIVEX_GRID_FIELDS(F)                                                    \
    F(FirstHit, Points(1))                                                         \
    F(FirstRowEnd, Points(2))  /* bound: last hit, first row */                    \
    F(LastRowStart, Points(3)) /* bound: first hit, last row */                    \
    F(Centre, Points(4))       /* bound: centre of the hits */                     \
    F(FirstHitCopy, Points(5)) /* bound: the first hit again */                    \
    F(LastHit, Points(6))      /* bound: last hit, last row */                     \
    F(RowLength, Params(1))    /* (hits per row - 1) x pitch */                    \
    F(Pitch, Params(2))        /* between hits along a row */                      \
    F(ColumnLength, Params(3)) /* (rows - 1) x row pitch */                        \
    F(RowPitch, Params(4))     /* between rows */                                  \
    F(RowDirection, Params(10))                                                    \
    F(HitsPerRow, Counts(1))                                                       \
    F(Rows, Counts(2))                                                             \
    F(Turned, Counts(3)) /* not 0: stored turned by 90 degrees */

template <typename E>
class GridFields : public EntityFields<E> {
public:
    using EntityFields<E>::EntityFields;
    TARNIVEX_VIEW_FIELDS(EntityFields<E>, TARNIVEX_GRID_FIELDS)
};
template <typename E> GridFields(E&) -> GridFields<E>;

// Round entities: "Arc Profile" (130), circle (151, see also CircleFields), "Arc Pattern" (230).
// The working fields are bound; for a nibbled profile they place the hits.
#define TARNIVEX_ARC_FIELDS(F)                                                     \
    F(Start, Points(1))  /* bound */                                               \
    F(Middle, Points(2)) /* bound */                                               \
    F(End, Points(3))    /* bound */                                               \
    F(Centre, Points(4))                                                           \
    F(WorkStart, Points(5)) /* bound: first hit or cut start */                    \
    F(WorkEnd, Points(6))                                                          \
    F(Radius, Params(1))                                                           \
    F(ArcLength, Params(2))   /* bound */                                          \
    F(Pitch, Params(3))       /* between hits along the arc */                     \
    F(WorkRadius, Params(5))  /* bound: radius of the hits */                      \
    F(WorkLength, Params(6))  /* bound */                                          \
    F(StartAdjust, Params(8)) /* along the arc, inward */                          \
    F(EndAdjust, Params(9))                                                        \
    F(StartAngle, Params(10))                                                      \
    F(Sweep, Params(11))          /* its sign is the turning sense */              \
    F(AngleStep, Params(12))      /* between hits */                               \
    F(WorkStartAngle, Params(13)) /* bound: first hit's angle */                   \
    F(WorkSweep, Params(14))      /* bound: first to last hit */                   \
    F(HitToolAngle, Params(15))   /* bound: the hits' tool angle */                \
    F(HitCount, Counts(1))                                                         \
    F(ToolTurns, Counts(2)) /* not 0: the tool turns with the arc */               \
    F(LeadWhich, Counts(8)) /* lead record: 1 lead-in, 2 lead-out */

template <typename E>
class ArcFields : public EntityFields<E> {
public:
    using EntityFields<E>::EntityFields;
    TARNIVEX_VIEW_FIELDS(EntityFields<E>, TARNIVEX_ARC_FIELDS)
};
template <typename E> ArcFields(E&) -> ArcFields<E>;

// Circle (151): an arc whose splitter may clear the inside of the hole.
#define TARNIVEX_CIRCLE_FIELDS(F) F(ClearInside, Counts(3))

template <typename E>
class CircleFields : public ArcFields<E> {
public:
    using ArcFields<E>::ArcFields;
    TARNIVEX_VIEW_FIELDS(ArcFields<E>, TARNIVEX_CIRCLE_FIELDS)
};
template <typename E> CircleFields(E&) -> CircleFields<E>;

// What the six shapes (151 to 156) share: a centre, an angle (a circle's start angle), and the
// flag the binding writes when a punching tool makes them.
#define TARNIVEX_SHAPE_FIELDS(F) \
    F(Centre, Points(4))         \
    F(Angle, Params(10))         \
    F(ClearInside, Counts(3)) /* bound (punching tool) */

template <typename E>
class ShapeFields : public EntityFields<E> {
public:
    using EntityFields<E>::EntityFields;
    TARNIVEX_VIEW_FIELDS(EntityFields<E>, TARNIVEX_SHAPE_FIELDS)
    // Bound: the points a shape gives no meaning (3, 5 and 6) hold its first point.
    void FillSpares() const { this->e_.Points(3) = this->e_.Points(5) = this->e_.Points(6) = this->e_.Points(1); }
};
template <typename E> ShapeFields(E&) -> ShapeFields<E>;

// Single-D (152) and double-D (153): a circle with one flat, or with two parallel flats.
// AcrossFlat: single-D from the flat to the far side of the circle; double-D between the flats.
#define TARNIVEX_DSHAPE_FIELDS(F)                                                  \
    F(Radius, Params(1))                                                           \
    F(AcrossFlat, Params(2))                                                       \
    F(Pitch, Params(3))    /* nibbling pitch */                                    \
    F(Diameter, Params(5)) /* bound */                                             \
    F(SingleHit, Counts(1)) /* 1: made by one hit */

template <typename E>
class DShapeFields : public ShapeFields<E> {
public:
    using ShapeFields<E>::ShapeFields;
    TARNIVEX_VIEW_FIELDS(ShapeFields<E>, TARNIVEX_DSHAPE_FIELDS)
};
template <typename E> DShapeFields(E&) -> DShapeFields<E>;

#define TARNIVEX_SINGLE_D_FIELDS(F)                                                \
    F(FlatMiddle, Points(1))   /* bound */                                         \
    F(OppositeFlat, Points(2)) /* bound: circle opposite the flat */

template <typename E>
class SingleDFields : public DShapeFields<E> {
public:
    using DShapeFields<E>::DShapeFields;
    TARNIVEX_VIEW_FIELDS(DShapeFields<E>, TARNIVEX_SINGLE_D_FIELDS)
};
template <typename E> SingleDFields(E&) -> SingleDFields<E>;

#define TARNIVEX_DOUBLE_D_FIELDS(F)                                                \
    F(LowerFlatStart, Points(1)) /* bound: left end, lower flat */                 \
    F(UpperFlatEnd, Points(2))   /* bound: right end, upper flat */

template <typename E>
class DoubleDFields : public DShapeFields<E> {
public:
    using DShapeFields<E>::DShapeFields;
    TARNIVEX_VIEW_FIELDS(DShapeFields<E>, TARNIVEX_DOUBLE_D_FIELDS)
};
template <typename E> DoubleDFields(E&) -> DoubleDFields<E>;

// Obround (154): a slot of two straight sides and two half-circle ends.
#define TARNIVEX_OBROUND_FIELDS(F)                                                 \
    F(Corner, Points(1))         /* bound: of the straight part */                 \
    F(OppositeCorner, Points(2)) /* bound */                                       \
    F(Length, Params(1))         /* tip to tip, along the angle */                 \
    F(Width, Params(2))                                                            \
    F(Pitch, Params(3)) /* between hits; bound for an obround tool */              \
    F(StraightLength, Params(5)) /* bound: between the end centres */              \
    F(HitCount, Counts(1)) /* 1: one hit; bound for an obround tool */

template <typename E>
class ObroundFields : public ShapeFields<E> {
public:
    using ShapeFields<E>::ShapeFields;
    TARNIVEX_VIEW_FIELDS(ShapeFields<E>, TARNIVEX_OBROUND_FIELDS)
};
template <typename E> ObroundFields(E&) -> ObroundFields<E>;

// What the rad-rect and the rectangle share: two sizes whose signs mirror the shape, and the
// corner at (-L/2, -W/2) turned with the shape (given with a rad-rect, bound for a rectangle).
#define TARNIVEX_RECTANGULAR_FIELDS(F)                                             \
    F(Corner, Points(1))                                                           \
    F(OppositeCorner, Points(2))                                                   \
    F(Length, Params(1)) /* along the angle; its sign mirrors */                   \
    F(Width, Params(2))

template <typename E>
class RectangularFields : public ShapeFields<E> {
public:
    using ShapeFields<E>::ShapeFields;
    TARNIVEX_VIEW_FIELDS(ShapeFields<E>, TARNIVEX_RECTANGULAR_FIELDS)
};
template <typename E> RectangularFields(E&) -> RectangularFields<E>;

// Rad-rect (155): a rectangle with rounded corners, also the rad-square.
#define TARNIVEX_RAD_RECT_FIELDS(F) \
    F(CornerRadius, Params(3))      \
    F(AreaPunched, Counts(1)) /* not 0: punched out whole */

template <typename E>
class RadRectFields : public RectangularFields<E> {
public:
    using RectangularFields<E>::RectangularFields;
    TARNIVEX_VIEW_FIELDS(RectangularFields<E>, TARNIVEX_RAD_RECT_FIELDS)
};
template <typename E> RadRectFields(E&) -> RadRectFields<E>;

// Rectangle (156), also the square; the one shape that may carry a second tool.
#define TARNIVEX_RECTANGLE_FIELDS(F)                                               \
    F(EndAdjust, Params(3))       /* handed to the nibbling strokes */             \
    F(RoundToolValue, Params(4))  /* handed to a round first tool */               \
    F(RoundToolValue2, Params(5)) /* and to a round second tool */                 \
    F(AreaPunched, Counts(1))     /* not 0: by one hit or punched out */           \
    F(CornerCode, Counts(2))      /* 1 to 4 mirror; not 0: one side */

template <typename E>
class RectangleFields : public RectangularFields<E> {
public:
    using RectangularFields<E>::RectangularFields;
    TARNIVEX_VIEW_FIELDS(RectangularFields<E>, TARNIVEX_RECTANGLE_FIELDS)
};
template <typename E> RectangleFields(E&) -> RectangleFields<E>;

// Special shapes (171) and library shapes (175): a rectangle of given sizes about a position.
#define TARNIVEX_SPECIAL_FIELDS(F) \
    F(Position, Points(4))         \
    F(Length, Params(1))           \
    F(Width, Params(2))            \
    F(Angle, Params(10))           \
    F(DrawingNumber, Counts(6)) /* 171: its drawing's number */

template <typename E>
class SpecialFields : public EntityFields<E> {
public:
    using EntityFields<E>::EntityFields;
    TARNIVEX_VIEW_FIELDS(EntityFields<E>, TARNIVEX_SPECIAL_FIELDS)
};
template <typename E> SpecialFields(E&) -> SpecialFields<E>;

// Point entities: dwell (311), part chute (312), stop (321), "Reposition" (350), sheet
// manipulation (355). Each code gives meaning to its own fields after the two all share.
#define TARNIVEX_POINT_ENTITY_FIELDS(F) \
    F(Position, Points(4))              \
    F(PositionCopy, Points(3)) /* bound: the position, as posted */
// Dwell: its time; part chute: its value.
#define TARNIVEX_DWELL_FIELDS(F) F(Value, Params(1))
// Stop: optional when not 0; WithPosition not 0 goes to its position, 1 also takes it as the
// last position written.
#define TARNIVEX_STOP_FIELDS(F) \
    F(OptionalStop, Counts(1))  \
    F(WithPosition, Counts(2))
// A reposition moves the sheet by its move distance, its second and third travel handed to the
// control after it, and carries the clamp positions after it; auto-reposition writes in their
// place the window of the sheet worked after the move.
#define TARNIVEX_REPOSITION_FIELDS(F) \
    F(MoveDistance, Params(1))        \
    F(SecondTravel, Params(2))        \
    F(ThirdTravel, Params(5))         \
    F(Clamp1, Params(3))              \
    F(Clamp2, Params(4))              \
    F(ZoneStartAfter, Params(3))      \
    F(ZoneEndAfter, Params(4))
// Sheet manipulation: two flags (0 false, -1 true) the control takes as they are, and a turn.
#define TARNIVEX_MANIPULATION_FIELDS(F) \
    F(ManipulationFlag1, Counts(1))     \
    F(ManipulationFlag2, Counts(2))     \
    F(Angle, Params(10))

template <typename E>
class PointEntityFields : public EntityFields<E> {
public:
    using EntityFields<E>::EntityFields;
    TARNIVEX_VIEW_FIELDS(EntityFields<E>, TARNIVEX_POINT_ENTITY_FIELDS)
    TARNIVEX_DWELL_FIELDS(TARNIVEX_FIELD_ACCESSOR)
    TARNIVEX_STOP_FIELDS(TARNIVEX_FIELD_ACCESSOR)
    TARNIVEX_REPOSITION_FIELDS(TARNIVEX_FIELD_ACCESSOR)
    TARNIVEX_MANIPULATION_FIELDS(TARNIVEX_FIELD_ACCESSOR)

    // The fields the entity of `code` gives a meaning, as EachField hands them.
    template <typename Visit>
    void EachFieldOf(std::int16_t code, Visit&& visit) const {
        EachField(visit);
        switch (code) {
            case kCodeDwell:
            case kCodePartChute: TARNIVEX_DWELL_FIELDS(TARNIVEX_FIELD_VISIT) break;
            case kCodeStop: TARNIVEX_STOP_FIELDS(TARNIVEX_FIELD_VISIT) break;
            case kCodeReposition: TARNIVEX_REPOSITION_FIELDS(TARNIVEX_FIELD_VISIT) break;
            case kCodeSheetManipulation: TARNIVEX_MANIPULATION_FIELDS(TARNIVEX_FIELD_VISIT) break;
            default: break;
        }
    }
};
template <typename E> PointEntityFields(E&) -> PointEntityFields<E>;

// Multipart calls: the part call (500) and its placements (510), which set copies of the part
// on a grid; Text holds the part drawing's name.
#define TARNIVEX_MULTIPART_FIELDS(F)                                               \
    F(Origin, Points(1))  /* where the part's origin lands */                      \
    F(Pitch, Params(1))   /* placement: along a row */                             \
    F(RowPitch, Params(2)) /* placement: between rows */                           \
    F(Angle, Params(10))  /* the part's turn, the rows' direction */               \
    F(CopiesPerRow, Counts(1))                                                     \
    F(Rows, Counts(2))                                                             \
    F(CallCount, Counts(3))       /* call: handed to the control as it is */       \
    F(ReverseOnReturn, Counts(5)) /* call: return rows reversed */                 \
    F(ColumnsFirst, Counts(6))    /* placement */

template <typename E>
class MultipartFields : public EntityFields<E> {
public:
    using EntityFields<E>::EntityFields;
    TARNIVEX_VIEW_FIELDS(EntityFields<E>, TARNIVEX_MULTIPART_FIELDS)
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
