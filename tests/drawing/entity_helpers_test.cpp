/*
 * Checks the helpers that clear, copy and swap parts of an entity. Each test starts from one
 * entity filled with distinctive values, applies a helper and compares the result with a
 * default-made object, with the source, or with a freshly filled entity. Comparing encoded bytes
 * as well covers what goes to the file.
 */
#include "drawing/entity_helpers.h"

#include <gtest/gtest.h>

namespace tarnivex {
namespace {

// Values differ from the defaults so that a field a helper forgets stays visible.
DrawingEntity Busy() {
    DrawingEntity e;
    e.EntityCode = 156;
    e.EntityName = "Rectangle";
    e.Text = "note   ";
    e.Spare = 4;
    e.RecordCount = 8;
    e.Tag = 3;
    e.Tag2 = 5;
    e.Points(6) = {1, 2};
    e.Params(20) = 7;
    e.Counts(8) = 9;
    e.SpareLongs(2) = 11;
    e.Side = 1;
    e.EndsInside = 1;
    e.Extent1(2) = {3, 3};
    e.Extent2(1) = {-3, -3};
    e.Tool.Defined = -1;
    e.Tool.ShapeCode = "D";
    e.Tool.Description = "RECT 10X5  ";
    e.Tool.Dims(4) = 1;
    e.Tool.Station = {2, 12};
    e.Tool.AngleOffset = 90;
    e.Tool.Angle = 45;
    e.Tool.SettingsIndex = 17;
    e.Tool2 = e.Tool;
    // Made to differ from Tool, so that mixing up the two tools is noticed.
    e.Tool2.ShapeCode = "B";
    e.LeadIn = {2, 5, 90, 1};
    e.LeadOut = {-3, 6, 180, 2};
    e.EndAction = {kActionStop, 2.5f};
    return e;
}

TEST(EntityHelpers, ClearEntityResetsEveryField) {
    DrawingEntity e = Busy();
    ClearEntity(e);
    EXPECT_EQ(e, DrawingEntity{});
    EXPECT_EQ(e.EntityName, std::string(18, ' '));
    EXPECT_EQ(e.Text, std::string(72, ' '));
    EXPECT_EQ(e.Tool.ShapeCode, " ");
    EXPECT_EQ(e.Tool2.Description, std::string(64, ' '));
    // Written out, only the texts are not zero.
    const std::string b = EntityBytes(e);
    for (std::size_t i = 0; i < b.size(); ++i) {
        // The blank ranges are the texts: 2 to 91 holds the name and text, 18 + 72 bytes, and each
        // tool has 65, a shape code of 1 and a description of 64.
        const bool text = (i >= 2 && i < 92) || (i >= 292 && i < 357) || (i >= 391 && i < 456);
        ASSERT_EQ(b[i], text ? ' ' : '\0') << "byte " << i;
    }
}

TEST(EntityHelpers, NestedClearsAndCopies) {
    DrawingEntity e = Busy();
    StationRecord tool = e.Tool;
    ClearStationRecord(tool);
    EXPECT_EQ(tool, StationRecord{});
    EntityLead lead = e.LeadIn;
    ClearLead(lead);
    EXPECT_EQ(lead, EntityLead{});
    EndAction action = e.EndAction;
    ClearEndAction(action);
    EXPECT_EQ(action, EndAction{});

    // The target was cleared just above, so equality can only come from the copy. The source is
    // the first argument.
    CopyStationRecord(e.Tool, tool);
    EXPECT_EQ(tool, e.Tool);
    EXPECT_EQ(tool.Description, "RECT 10X5  ");  // trailing blanks travel
    CopyLead(e.LeadOut, lead);
    EXPECT_EQ(lead, e.LeadOut);
    CopyEndAction(e.EndAction, action);
    EXPECT_EQ(action, e.EndAction);
}

TEST(EntityHelpers, CopyEntityIsComplete) {
    const DrawingEntity source = Busy();
    DrawingEntity target;
    CopyEntity(source, target);
    EXPECT_EQ(target, source);
    EXPECT_EQ(EntityBytes(target), EntityBytes(source));
    // Source and target may be the same entity, and its contents must survive.
    CopyEntity(target, target);
    EXPECT_EQ(target, source);
}

TEST(EntityHelpers, SwapLeadsExchangesThemUnchanged) {
    DrawingEntity e = Busy();
    SwapLeads(e);
    EXPECT_EQ(e.LeadIn, (EntityLead{-3, 6, 180, 2}));
    EXPECT_EQ(e.LeadOut, (EntityLead{2, 5, 90, 1}));
    SwapLeads(e);
    // Swapping twice must restore the whole entity, which also shows that nothing besides the
    // leads was touched.
    EXPECT_EQ(e, Busy());
}

}  // namespace
}  // namespace tarnivex
