/*
 * Pins the byte offset of the named fields that the views give to an entity's shared storage, and
 * the family each entity code belongs to. Three tables list a field's name, its offset and a pair
 * of accessors, one table each for floats, 16-bit integers and points. Each table test writes
 * through a view into a new entity, encodes it with EntityBytes, looks for the value at the
 * offset, checks that the other bytes are as in a blank record, then decodes and reads through a
 * const view. The offsets are literals, so a view that drifts from the file layout fails even if
 * it reads back its own writes.
 */
#include "drawing/entity_fields.h"

#include <cstring>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

namespace tarnivex {
namespace {

// A view over a const entity hands out read-only fields.
static_assert(std::is_same_v<decltype(ArcFields(std::declval<const DrawingEntity&>()).Radius()),
                             const float&>);
// The constness of the entity decides that of the field: the same accessor over a mutable entity
// gives a writable reference, which the write column of the tables below depends on.
static_assert(std::is_same_v<decltype(ArcFields(std::declval<DrawingEntity&>()).Radius()), float&>);
// Repeated for an integer field on another view, since each view could get its constness wrong
// separately.
static_assert(std::is_same_v<decltype(GridFields(std::declval<const DrawingEntity&>()).Rows()),
                             const std::int16_t&>);

// Decodes without the library's own reader, so an error made alike in encoding and decoding cannot
// hide. The caller must leave four bytes from the offset on.
float SingleAt(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    // Bytes are stored lowest first, so the loop starts at the highest. For 1.0f, stored as 00 00
    // 80 3F, v grows through 3F, 3F80 and 3F8000 to 3F800000. The cast to unsigned char keeps a
    // byte of 80 or more from being sign-extended over the bits already gathered.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    float f;
    // Copying the bits is the well-defined way to reinterpret them; reading v through a float
    // pointer would break the aliasing rules.
    std::memcpy(&f, &v, 4);
    return f;
}
std::int16_t IntegerAt(const std::string& b, std::size_t at) {
    // Low byte first again. -12345 is stored as C7 CF, which combines to 53191 as an int, and
    // narrowing to 16 bits restores the sign: 53191 - 65536 = -12345.
    return static_cast<std::int16_t>(static_cast<unsigned char>(b[at]) |
                                     (static_cast<unsigned char>(b[at + 1]) << 8));
}

// Every byte outside [at, at + size) is as in a new record: the view wrote nowhere else.
void ExpectOnlyBytesChanged(const std::string& bytes, std::size_t at, std::size_t size) {
    // A new record is not all zeros, since its text fields hold blanks, so the reference is an
    // encoded default entity and not a zero buffer.
    const std::string blank = EntityBytes(DrawingEntity{});
    ASSERT_EQ(bytes.size(), blank.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The range is half open: a float at 150 exempts bytes 150 to 153, and 154 is compared
        // again.
        if (i >= at && i < at + size) continue;
        EXPECT_EQ(bytes[i], blank[i]) << "byte " << i;
    }
}

// One table row for a field of type T. The accessors are plain function pointers returning
// references into the entity passed in, so a reference lasts no longer than that entity.
template <typename T>
struct FieldRow {
    const char* field;
    // Counted in bytes from the start of the encoded record, not as an index into Points, Params
    // or Counts.
    std::size_t offset;
    // Returns a reference so that a test can assign through it; the const twin below proves the
    // field is reachable from a read-only entity too.
    T& (*write)(DrawingEntity&);
    const T& (*read)(const DrawingEntity&);
};

// Builds a row from a view and an accessor name: the strings join to a label such as
// LineFields.Length for failure messages. The lambdas capture nothing, which lets them convert to
// function pointers. The auto& return type is needed, because plain auto would return a copy and
// no longer match the reference type in FieldRow. A row whose field has another type than its
// table does not compile. Accessors that take an argument, such as Clamp, are written out by hand.
#define FIELD(View, Name, offset)                                                        \
    {#View "." #Name, offset, [](DrawingEntity& e) -> auto& { return View(e).Name(); }, \
     [](const DrawingEntity& e) -> const auto& { return View(e).Name(); }}

// Offsets: Points(i) at 102 + 8 (i - 1), Params(i) at 150 + 4 (i - 1), Counts(i) at 230 + 2 (i - 1).
const FieldRow<float> kSingles[] = {
    FIELD(LineFields, Length, 150),
    FIELD(LineFields, Pitch, 154),
    FIELD(LineFields, StartAdjust, 158),
    FIELD(LineFields, EndAdjust, 162),
    FIELD(LineFields, WorkLength, 166),
    FIELD(LineFields, Direction, 186),
    FIELD(GridFields, RowLength, 150),
    FIELD(GridFields, Pitch, 154),
    FIELD(GridFields, ColumnLength, 158),
    FIELD(GridFields, RowPitch, 162),
    FIELD(GridFields, RowDirection, 186),
    FIELD(ArcFields, Radius, 150),
    FIELD(ArcFields, ArcLength, 154),
    FIELD(ArcFields, Pitch, 158),
    FIELD(ArcFields, WorkRadius, 166),
    FIELD(ArcFields, WorkLength, 170),
    FIELD(ArcFields, StartAdjust, 178),
    FIELD(ArcFields, EndAdjust, 182),
    FIELD(ArcFields, StartAngle, 186),
    FIELD(ArcFields, Sweep, 190),
    FIELD(ArcFields, AngleStep, 194),
    FIELD(ArcFields, WorkStartAngle, 198),
    FIELD(ArcFields, WorkSweep, 202),
    FIELD(ArcFields, HitToolAngle, 206),
    FIELD(CircleFields, Radius, 150),
    FIELD(ShapeFields, Angle, 186),
    FIELD(DShapeFields, Radius, 150),
    FIELD(DShapeFields, AcrossFlat, 154),
    FIELD(DShapeFields, Pitch, 158),
    FIELD(DShapeFields, Diameter, 166),
    FIELD(SingleDFields, Radius, 150),
    FIELD(SingleDFields, Angle, 186),
    FIELD(DoubleDFields, AcrossFlat, 154),
    FIELD(ObroundFields, Length, 150),
    FIELD(ObroundFields, Width, 154),
    FIELD(ObroundFields, Pitch, 158),
    FIELD(ObroundFields, StraightLength, 166),
    FIELD(ObroundFields, Angle, 186),
    FIELD(RadRectFields, Length, 150),
    FIELD(RadRectFields, Width, 154),
    FIELD(RadRectFields, CornerRadius, 158),
    FIELD(RadRectFields, Angle, 186),
    FIELD(RectangleFields, Length, 150),
    FIELD(RectangleFields, Width, 154),
    FIELD(RectangleFields, EndAdjust, 158),
    FIELD(RectangleFields, RoundToolValue, 162),
    FIELD(RectangleFields, RoundToolValue2, 166),
    FIELD(RectangleFields, Angle, 186),
    FIELD(SpecialFields, Length, 150),
    FIELD(SpecialFields, Width, 154),
    FIELD(SpecialFields, Angle, 186),
    FIELD(PointEntityFields, MoveDistance, 150),
    FIELD(PointEntityFields, Value, 150),
    FIELD(PointEntityFields, Clamp1, 158),
    FIELD(PointEntityFields, Clamp2, 162),
    FIELD(PointEntityFields, ZoneStartAfter, 158),
    FIELD(PointEntityFields, ZoneEndAfter, 162),
    FIELD(PointEntityFields, SecondTravel, 154),
    FIELD(PointEntityFields, ThirdTravel, 166),
    FIELD(BendLineFields, Thickness, 170),
    FIELD(BendLineFields, LineAngle, 186),
    FIELD(BendLineFields, BendAngle, 194),
    FIELD(BendLineFields, ShiftDirection, 202),
    FIELD(MultipartFields, Pitch, 150),
    FIELD(MultipartFields, RowPitch, 154),
    FIELD(MultipartFields, Angle, 186),
    FIELD(HeaderFields, SheetX, 150),
    FIELD(HeaderFields, SheetY, 154),
    FIELD(HeaderFields, Thickness, 158),
    FIELD(HeaderFields, NibbleIncrement, 210),
    {"AngleOf", 186, [](DrawingEntity& e) -> auto& { return AngleOf(e); },
     [](const DrawingEntity& e) -> const auto& { return AngleOf(e); }},
    {"HeaderFields.Clamp(1)", 174, [](DrawingEntity& e) -> auto& { return HeaderFields(e).Clamp(1); },
     [](const DrawingEntity& e) -> const auto& { return HeaderFields(e).Clamp(1); }},
    {"HeaderFields.Clamp(4)", 186, [](DrawingEntity& e) -> auto& { return HeaderFields(e).Clamp(4); },
     [](const DrawingEntity& e) -> const auto& { return HeaderFields(e).Clamp(4); }},
};

// Offsets from 230 to 244 fall on Counts(1) to Counts(8), two bytes apart: 234 is Counts(3) and
// 240 is Counts(6). BendNumber at 92 lies outside that array. Several views name the same offset,
// as HitCount, HitsPerRow and GrowsX do at 230, so a slot has a meaning only together with the
// view used on it.
const FieldRow<std::int16_t> kIntegers[] = {
    FIELD(LineFields, HitCount, 230),
    FIELD(LineFields, LeadWhich, 244),
    FIELD(LinearPatternFields, HitCount, 230),
    FIELD(GridFields, HitsPerRow, 230),
    FIELD(GridFields, Rows, 232),
    FIELD(GridFields, Turned, 234),
    FIELD(ArcFields, HitCount, 230),
    FIELD(ArcFields, ToolTurns, 232),
    FIELD(ArcFields, LeadWhich, 244),
    FIELD(CircleFields, ClearInside, 234),
    FIELD(ShapeFields, ClearInside, 234),
    FIELD(DShapeFields, SingleHit, 230),
    FIELD(ObroundFields, HitCount, 230),
    FIELD(RadRectFields, AreaPunched, 230),
    FIELD(RectangleFields, AreaPunched, 230),
    FIELD(RectangleFields, CornerCode, 232),
    FIELD(SpecialFields, DrawingNumber, 240),
    FIELD(PointEntityFields, OptionalStop, 230),
    FIELD(PointEntityFields, WithPosition, 232),
    FIELD(MultipartFields, CopiesPerRow, 230),
    FIELD(MultipartFields, Rows, 232),
    FIELD(MultipartFields, ReverseOnReturn, 238),
    FIELD(MultipartFields, ColumnsFirst, 240),
    FIELD(BendLineFields, BendNumber, 92),
    FIELD(BendLineFields, GrowsX, 230),
    FIELD(BendLineFields, GrowsY, 232),
    FIELD(BendLineFields, Active, 238),
};

// Points lie eight bytes apart from 102, so 126 is Points(4) and 142 is Points(6). Names ending in
// Copy have an offset of their own: they are separate storage, and writing Hit does not update
// HitCopy.
const FieldRow<Point> kPoints[] = {
    FIELD(LineFields, Start, 102),
    FIELD(LineFields, Middle, 110),
    FIELD(LineFields, End, 118),
    FIELD(LineFields, MiddleCopy, 126),
    FIELD(LineFields, WorkStart, 134),
    FIELD(LineFields, WorkEnd, 142),
    FIELD(LinearPatternFields, FirstHit, 134),
    FIELD(LinearPatternFields, LastHit, 142),
    FIELD(PunchFields, Hit, 126),
    FIELD(PunchFields, HitCopy, 118),
    FIELD(GridFields, FirstHit, 102),
    FIELD(GridFields, FirstRowEnd, 110),
    FIELD(GridFields, LastRowStart, 118),
    FIELD(GridFields, Centre, 126),
    FIELD(GridFields, FirstHitCopy, 134),
    FIELD(GridFields, LastHit, 142),
    FIELD(ArcFields, Start, 102),
    FIELD(ArcFields, Middle, 110),
    FIELD(ArcFields, End, 118),
    FIELD(ArcFields, Centre, 126),
    FIELD(ArcFields, WorkStart, 134),
    FIELD(ArcFields, WorkEnd, 142),
    FIELD(ShapeFields, Centre, 126),
    FIELD(SingleDFields, FlatMiddle, 102),
    FIELD(SingleDFields, OppositeFlat, 110),
    FIELD(DoubleDFields, LowerFlatStart, 102),
    FIELD(DoubleDFields, UpperFlatEnd, 110),
    FIELD(ObroundFields, Corner, 102),
    FIELD(ObroundFields, OppositeCorner, 110),
    FIELD(RadRectFields, Corner, 102),
    FIELD(RadRectFields, OppositeCorner, 110),
    FIELD(RectangleFields, Corner, 102),
    FIELD(RectangleFields, OppositeCorner, 110),
    FIELD(RectangleFields, Centre, 126),
    FIELD(SpecialFields, Position, 126),
    FIELD(PointEntityFields, Position, 126),
    FIELD(PointEntityFields, PositionCopy, 118),
    FIELD(MultipartFields, Origin, 102),
    FIELD(BendLineFields, Reference, 110),
};

#undef FIELD

TEST(EntityFields, EachSingleSitsAtItsOffsetAndNowhereElse) {
    for (const FieldRow<float>& row : kSingles) {
        SCOPED_TRACE(row.field);
        DrawingEntity e;
        // The value is exact in binary, so comparing with == is sound, and it differs from the
        // zero of a new record, so a write that went astray shows.
        row.write(e) = -1234.5f;
        const std::string bytes = EntityBytes(e);
        EXPECT_EQ(SingleAt(bytes, row.offset), -1234.5f);
        ExpectOnlyBytesChanged(bytes, row.offset, 4);
        DrawingEntity back;
        ASSERT_TRUE(EntityFromBytes(bytes, back));
        EXPECT_EQ(row.read(back), -1234.5f);
        // Both accessors must reach the same object; equal values alone would not rule out two
        // different slots.
        EXPECT_EQ(&row.read(back), &row.write(back));
    }
}

TEST(EntityFields, EachIntegerSitsAtItsOffsetAndNowhereElse) {
    for (const FieldRow<std::int16_t>& row : kIntegers) {
        SCOPED_TRACE(row.field);
        DrawingEntity e;
        // Neither byte of -12345 is zero, so losing either half shows, and the negative value
        // covers the sign as well.
        row.write(e) = -12345;
        const std::string bytes = EntityBytes(e);
        EXPECT_EQ(IntegerAt(bytes, row.offset), -12345);
        ExpectOnlyBytesChanged(bytes, row.offset, 2);
        DrawingEntity back;
        ASSERT_TRUE(EntityFromBytes(bytes, back));
        EXPECT_EQ(row.read(back), -12345);
    }
}

TEST(EntityFields, EachPointSitsAtItsOffsetXThenY) {
    for (const FieldRow<Point>& row : kPoints) {
        SCOPED_TRACE(row.field);
        DrawingEntity e;
        // X and Y differ, so swapped halves are noticed: X is expected at the offset and Y four
        // bytes later.
        row.write(e) = Point{12.25f, -7.5f};
        const std::string bytes = EntityBytes(e);
        EXPECT_EQ(SingleAt(bytes, row.offset), 12.25f);
        EXPECT_EQ(SingleAt(bytes, row.offset + 4), -7.5f);
        ExpectOnlyBytesChanged(bytes, row.offset, 8);
        DrawingEntity back;
        ASSERT_TRUE(EntityFromBytes(bytes, back));
        EXPECT_EQ(row.read(back), (Point{12.25f, -7.5f}));
    }
}

// A view holds no fields of its own. It refers to the entity it was made over, so that entity has
// to outlive it.
TEST(EntityFields, AViewWritesTheEntityItWasMadeOver) {
    DrawingEntity arc;
    ArcFields fields(arc);
    fields.Radius() = 10;
    fields.Sweep() = -90;
    fields.Centre().X = 5;
    EXPECT_EQ(&fields.Entity(), &arc);
    // The array indexes agree with the offsets in the tables: Params(11) is 150 + 4 * 10 = 190,
    // the place of Sweep, and Points(4) is at 126, the place of Centre.
    EXPECT_EQ(arc.Params(1), 10.0f);
    EXPECT_EQ(arc.Params(11), -90.0f);
    EXPECT_EQ(arc.Points(4).X, 5.0f);
    // A copy of the view is the same view.
    ArcFields again = fields;
    again.Radius() = 20;
    EXPECT_EQ(fields.Radius(), 20.0f);
}

TEST(EntityFamilies, EveryCodeHasTheFamilyOfItsFields) {
    // Pairs a code with the family expected for it. The last rows are codes without a family: 150
    // and 157 sit on either side of the shapes, and -151 checks that the sign is not dropped.
    const struct {
        std::int16_t code;
        EntityFamily family;
    } rows[] = {
        {kCodeLineLike, EntityFamily::Line},          {kCodeMove, EntityFamily::Line},
        {kCodeLineProfile, EntityFamily::Line},       {kCodeProfile521, EntityFamily::Line},
        {kCodeProfile522, EntityFamily::Line},        {kCodeLinearPattern, EntityFamily::LinearPattern},
        {kCodePunch, EntityFamily::Punch},            {kCodeGridPattern, EntityFamily::GridPattern},
        {kCodeArcProfile, EntityFamily::Arc},         {kCodeArcPattern, EntityFamily::Arc},
        {kCodeCircle, EntityFamily::Shape},           {kCodeSingleD, EntityFamily::Shape},
        {kCodeDoubleD, EntityFamily::Shape},          {kCodeObround, EntityFamily::Shape},
        {kCodeRadRect, EntityFamily::Shape},          {kCodeRectangle, EntityFamily::Shape},
        {kCodeSpecial, EntityFamily::Special},        {kCodeLibraryShape, EntityFamily::Special},
        {kCodeDwell, EntityFamily::PointEntity},      {kCodePartChute, EntityFamily::PointEntity},
        {kCodeStop, EntityFamily::PointEntity},       {kCodeReposition, EntityFamily::PointEntity},
        {kCodeSheetManipulation, EntityFamily::PointEntity},
        {kCodeChainBreak, EntityFamily::ChainBreak},  {kCodeChainBreak2, EntityFamily::ChainBreak},
        {kCodeMultipart, EntityFamily::Multipart},    {kCodeMultipart2, EntityFamily::Multipart},
        {0, EntityFamily::None},                      {150, EntityFamily::None},
        {157, EntityFamily::None},                    {300, EntityFamily::None},
        {-151, EntityFamily::None},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(FamilyOf(row.code), row.family) << row.code;
    }
}

// Sweeps a whole range, negatives included, so a code accepted by mistake within it is found
// without having to be listed.
TEST(EntityFamilies, TheSixShapesAreCircleToRectangleAndNothingElse) {
    for (int code = -600; code <= 600; ++code) {
        const auto c = static_cast<std::int16_t>(code);
        EXPECT_EQ(IsShape(c), code >= 151 && code <= 156) << code;
        // Code 151 passes both this and IsShape: the predicates overlap, so neither may be taken
        // as excluding the other.
        EXPECT_EQ(HasArcFields(c), code == 130 || code == 151 || code == 230) << code;
        // Narrower than the Line family: three codes pass here, while the family test lists five
        // under Line.
        EXPECT_EQ(IsProfileLine(c), code == 120 || code == 521 || code == 522) << code;
    }
}

}  // namespace
}  // namespace tarnivex
