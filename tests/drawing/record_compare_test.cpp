// The record comparer of the shape tests: a failure must name the field as the record's family
// names it, whatever family the record is.
#include "fixtures/record_compare.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"

namespace tarnivex::test {
namespace {

using Lines = std::vector<std::string>;

// The name is left cleared, which is why the headings expected below show '' after the code.
DrawingEntity Record(std::int16_t code) {
    DrawingEntity e;
    ClearEntity(e);
    e.EntityCode = code;
    return e;
}

// One storage place means different things by family: Params(3) is CornerRadius, EndAdjust or
// Clamp1/ZoneStartAfter depending on the code. The expected text is the family's name followed by
// the place in brackets, with a slash where one place carries two names. A new family needs rows
// here for the places it gives a meaning.
TEST(RecordCompare, AFieldIsNamedAsItsFamilyNamesIt) {
    const struct {
        std::int16_t code;
        const char* place;
        const char* name;
    } rows[] = {
        {kCodeLineProfile, "Params(1)", "Length (Params(1))"},
        {kCodeMove, "Points(5)", "WorkStart (Points(5))"},
        {kCodeLineLike, "Spare", "BendNumber (Spare)"},
        {kCodeLineLike, "Points(2)", "Middle/Reference (Points(2))"},
        {kCodeLinearPattern, "Points(6)", "WorkEnd/LastHit (Points(6))"},
        {kCodeArcProfile, "Params(11)", "Sweep (Params(11))"},
        {kCodeArcPattern, "Counts(1)", "HitCount (Counts(1))"},
        {kCodeCircle, "Params(10)", "StartAngle/Angle (Params(10))"},
        {kCodeCircle, "Counts(3)", "ClearInside (Counts(3))"},
        {kCodeSingleD, "Params(2)", "AcrossFlat (Params(2))"},
        {kCodeDoubleD, "Points(2)", "UpperFlatEnd (Points(2))"},
        {kCodeObround, "Params(5)", "StraightLength (Params(5))"},
        {kCodeRadRect, "Params(3)", "CornerRadius (Params(3))"},
        {kCodeRectangle, "Params(3)", "EndAdjust (Params(3))"},
        {kCodeRectangle, "Counts(2)", "CornerCode (Counts(2))"},
        {kCodeSpecial, "Counts(6)", "DrawingNumber (Counts(6))"},
        {kCodePunch, "Points(4)", "Hit (Points(4))"},
        {kCodeGridPattern, "Params(4)", "RowPitch (Params(4))"},
        {kCodeDwell, "Params(1)", "Value (Params(1))"},
        {kCodeReposition, "Params(3)", "Clamp1/ZoneStartAfter (Params(3))"},
        {kCodeStop, "Counts(2)", "WithPosition (Counts(2))"},
        {kCodeSheetManipulation, "Params(10)", "Angle (Params(10))"},
        {kCodeMultipart2, "Counts(6)", "ColumnsFirst (Counts(6))"},
        // A place the family gives no meaning, and a code of no family, keep the place alone.
        {kCodeLineProfile, "Params(7)", "Params(7)"},
        {kCodeChainBreak, "Params(1)", "Params(1)"},
        {kCodeLineProfile, "Side", "Side"},
    };
    // EXPECT_EQ does not stop the loop, so one run reports each wrong row; the streamed code and
    // place tell which row it was.
    for (const auto& r : rows) EXPECT_EQ(FieldName(r.code, r.place), r.name) << r.code << " " << r.place;
}

// The list follows the comparer's own field order, not the order of the assignments: EntityName is
// set last and reported first, and Centre comes before Radius though it is set after it. Within
// the record, points come before parameters and parameters before counts. A field of a nested
// record is named by its path, as in Tool.Dims(2).
TEST(RecordCompare, EveryFieldThatDiffersIsListedWithBothValues) {
    const DrawingEntity want = Record(kCodeArcProfile);
    DrawingEntity got = want;
    // The view writes through to got, so its assignments change the record itself; const holds for
    // the view, not for the fields it reaches.
    const ArcFields arc(got);
    arc.Radius() = 5.5f;
    arc.Centre() = {1, -2};
    arc.HitCount() = 3;
    got.Side = -1;
    got.Tool.Dims(2) = 4;
    got.LeadOut.Angle = 90;
    got.EndAction.Value = 1.5f;
    got.EntityName = FixedName("Arc Profile");
    EXPECT_EQ(RecordDifferences(got, want),
              (Lines{"EntityName is 'Arc Profile', expected ''",
                     "Centre (Points(4)) is (1, -2), expected (0, 0)",
                     "Radius (Params(1)) is 5.5, expected 0",
                     "HitCount (Counts(1)) is 3, expected 0",
                     "Side is -1, expected 0",
                     "Tool.Dims(2) is 4, expected 0",
                     "LeadOut.Angle is 90, expected 0",
                     "EndAction.Value is 1.5, expected 0"}));
    EXPECT_TRUE(RecordDifferences(want, want).empty());
}

// The message prints both texts without their trailing blanks, so 'A' and 'A ' would read the
// same. The lengths, 1 against 2, are then the one visible sign of what differs.
TEST(RecordCompare, TrailingBlanksThatDifferAreShownByTheLengths) {
    DrawingEntity want = Record(kCodePunch);
    DrawingEntity got = want;
    got.Text = "A";
    want.Text = "A ";
    EXPECT_EQ(RecordDifferences(got, want), (Lines{"Text is 'A', expected 'A' (1 characters against 2)"}));
}

// The heading is the entity code and the quoted name, followed by one indented line for each
// difference. Equal records must pass first, so that the later failure can come from Rows alone.
TEST(RecordCompare, ASingleRecordFailsWithItsHeadingAndPassesWhenEqual) {
    const DrawingEntity want = Record(kCodeGridPattern);
    DrawingEntity got = want;
    EXPECT_TRUE(SameRecord(got, want));
    GridFields(got).Rows() = 2;
    const ::testing::AssertionResult result = SameRecord(got, want);
    EXPECT_FALSE(result);
    EXPECT_EQ(std::string(result.message()), "225 '':\n  Rows (Counts(2)) is 2, expected 0");
}

TEST(RecordCompare, ListsAreComparedByCodesFirstThenRecordByRecord) {
    const std::vector<DrawingEntity> want = {Record(kCodeLineProfile), Record(kCodeArcProfile)};
    EXPECT_TRUE(SameRecords(want, want));

    // A different number of records or a different order of codes ends the comparison with the two
    // code lists. No fields are reported then, since records would be paired with the wrong
    // partners.
    const ::testing::AssertionResult shorter = SameRecords({want[0]}, want);
    EXPECT_FALSE(shorter);
    EXPECT_EQ(std::string(shorter.message()), "1 records of codes [120], expected 2 of codes [120 130]");
    const ::testing::AssertionResult otherCode = SameRecords({want[1], want[0]}, want);
    EXPECT_FALSE(otherCode);
    EXPECT_EQ(std::string(otherCode.message()), "2 records of codes [130 120], expected 2 of codes [120 130]");

    // With equal codes the records are compared in pairs. Each pair that differs gets its own
    // heading, numbered from 1, so got[0] is reported as record 1.
    std::vector<DrawingEntity> got = want;
    LineFields(got[0]).Direction() = 90;
    ArcFields(got[1]).Sweep() = -90;
    const ::testing::AssertionResult fields = SameRecords(got, want);
    EXPECT_FALSE(fields);
    EXPECT_EQ(std::string(fields.message()),
              "\nrecord 1, 120 '':\n  Direction (Params(10)) is 90, expected 0"
              "\nrecord 2, 130 '':\n  Sweep (Params(11)) is -90, expected 0");
}

// The cleared record passes, so the failure comes from the two values set afterwards. One bad
// coordinate reports the whole point, here (0, inf), and no expected value is printed because the
// record is judged by itself.
TEST(RecordCompare, FieldsThatAreNoNumberAreNamed) {
    DrawingEntity e = Record(kCodeLineProfile);
    EXPECT_TRUE(FiniteFields(e));
    LineFields(e).WorkEnd().Y = std::numeric_limits<float>::infinity();
    LineFields(e).Direction() = std::numeric_limits<float>::quiet_NaN();
    const ::testing::AssertionResult result = FiniteFields(e);
    EXPECT_FALSE(result);
    EXPECT_EQ(std::string(result.message()), "120 '':\n  WorkEnd (Points(6)) is (0, inf)\n  Direction (Params(10)) is nan");
}

}  // namespace
}  // namespace tarnivex::test
