/*
 * Posts a grid pattern by loading the M and P registers from its record and then trying output
 * words in turn: the general grid cycle, an axis cycle when the rows lie along X or Y, and last
 * the grid row by row. The row fallback reads the record and not the registers, so sign changes
 * and swaps made for an axis cycle do not reach it. Each row goes through CannedNibbledLine as a
 * temporary linear pattern, whose bound end is where the next row starts.
 */
#include "program/post/paths/grid_emitters.h"

#include <cmath>
#include <utility>

#include "common/angles.h"
#include "drawing/bind.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "drawing/plane.h"
#include "program/hits/arc_hits.h"
#include "program/post/paths/path_emitters.h"
#include "program/post/shapes/shape_drawing.h"

namespace tarnivex {

namespace {


}  // namespace

void RotateGridRecord(DrawingEntity& grid) { TurnedGridToPlain(grid); }

void CannedGrid(PostContext& c, DrawingEntity& e) {
    // A grid cannot be cut: it is not posted at all.
    if (e.Tool.ShapeCode == "P") return;
    // Changes the caller's record, and must come before the fields are read: direction, pitches
    // and counts below are those of the plain form.
    RotateGridRecord(e);
    RegisterBanks& r = c.run.Banks;
    const GridFields grid(e);
    const float angle = PointToolAngle(c, e);
    double a = grid.RowDirection();
    if (grid.Turned() != 0) {
        // Still marked as turned: a tool record whose Defined shares no bit with the mark.
        r.P[41] = 1;
        a = NormaliseAngle(static_cast<double>(grid.RowDirection()) + 90);
    } else {
        r.P[41] = 0;
    }
    const double fx = PostLength(c, grid.FirstHitCopy().X), fy = PostLength(c, grid.FirstHitCopy().Y);
    const double lx = PostLength(c, grid.LastHit().X), ly = PostLength(c, grid.LastHit().Y);
    const double along = PostLength(c, grid.Pitch()), between = PostLength(c, grid.RowPitch());
    // The step from hit to hit and the step from row to row, as X and Y. Pitch 20, row pitch 10
    // and direction 90 give (0, 20) and (-10, 0).
    const PlanePoint row = PolarOffset(along, a, PolarForm::Raw);
    const PlanePoint step = PolarOffset(between, a + 90, PolarForm::Raw);
    r.M[12] = r.M[17] = angle;
    r.M[10] = r.P[10] = static_cast<float>(fx);
    r.M[11] = r.P[11] = static_cast<float>(fy);
    r.M[15] = r.P[15] = static_cast<float>(lx);
    r.M[16] = r.P[16] = static_cast<float>(ly);
    r.M[1] = 1;
    r.P[30] = static_cast<float>(along);
    r.P[31] = static_cast<float>(between);
    r.P[32] = static_cast<float>(a);
    r.P[33] = grid.HitsPerRow();
    r.P[34] = grid.Rows();
    r.P[35] = static_cast<float>(row.X);
    r.P[36] = static_cast<float>(row.Y);
    r.P[37] = static_cast<float>(step.X);
    r.P[38] = static_cast<float>(step.Y);
    r.P[39] = along > 0 ? 1.0f : 0.0f;
    r.P[40] = between < 0 ? 0.0f : 1.0f;
    r.P[173] = Travel(r);
    r.P[174] = 0;
    r.P[180] = static_cast<float>(along);
    r.P[181] = static_cast<float>(between);
    r.P[164] = ToolTurn(r);

    // The angle is tested by its size, so -90 takes the branch of 90; it is not normalised
    // unless the turned mark normalised it above.
    const float size = std::fabs(static_cast<float>(a));
    // The comparison is exact: rows at 89.9 degrees take the last branch, where there is no axis
    // cycle to try.
    if (size == 0 || size == 180 || size == 360) {
        if (!c.post.OutputIfEnabled(ReservedWord::CannedGridA)) {
            if (c.post.ReservedWordEnabled(ReservedWord::CannedGridX)) {
                // At 180 both steps point backwards, (-20, 0) and (0, -10) for pitches 20 and 10.
                // The signs change after CannedGridA was tried, since that cycle has the angle in
                // P32.
                if (size == 180) {
                    r.P[30] = -r.P[30];
                    r.P[31] = -r.P[31];
                }
                c.post.OutputReservedWord();
            } else {
                LinearPatternRow(c, e);
            }
        }
    } else if (size == 90 || size == 270) {
        if (!c.post.OutputIfEnabled(ReservedWord::CannedGridA)) {
            if (c.post.ReservedWordEnabled(ReservedWord::CannedGridY)) {
                // The axis cycle wants P30 and P33 along X, P31 and P34 along Y, but these rows
                // run along Y. Pitches 20 and 10 become P30 = -10, P31 = 20 at 90 degrees, and 10,
                // -20 at 270.
                std::swap(r.P[30], r.P[31]);
                std::swap(r.P[33], r.P[34]);
                if (size == 270) r.P[31] = -r.P[31];
                if (size == 90) r.P[30] = -r.P[30];
                c.post.OutputReservedWord();
            } else {
                LinearPatternRow(c, e);
            }
        }
    } else if (!c.post.OutputIfEnabled(ReservedWord::CannedGridA)) {
        LinearPatternRow(c, e);
    }
    OutputEndAction(c, e);
}

void LinearPatternRow(PostContext& c, const DrawingEntity& e) {
    const GridFields grid(e);
    Point start = grid.FirstHitCopy();
    double a = grid.Pitch(), b = grid.RowPitch(), d = grid.RowDirection();
    std::int16_t h = grid.HitsPerRow(), rows = grid.Rows();
    // For a turned grid the columns are posted as rows: 5 hits by 3 rows becomes 5 runs of 3 hits.
    if (grid.Turned() != 0) {
        std::swap(a, b);
        std::swap(h, rows);
        d = NormaliseAngle(d - 90);
        a = -a;
    }
    double L = (static_cast<double>(h) - 1) * a;
    // The rows step one way throughout; only the direction along a row turns from row to row.
    const double across = NormaliseAngle(d + 90);
    // Makes length and pitch positive by reversing the direction. The row step was fixed before
    // this, so the rows still advance to the same side.
    if (L < 0) {
        L = -L;
        a = -a;
        d = NormaliseAngle(d + 180);
    }
    DrawingEntity row;
    ClearEntity(row);
    row.EntityCode = kCodeLinearPattern;
    row.EntityName = FixedName("Linear Pattern");
    row.Tag = e.Tag;
    row.Tag2 = e.Tag2;
    const LinearPatternFields pattern(row);
    pattern.FirstHit() = start;
    pattern.LastHit() = Moved(start, L, d, PolarForm::Raw);
    pattern.Length() = static_cast<float>(L);
    pattern.Pitch() = static_cast<float>(a);
    pattern.Direction() = static_cast<float>(d);
    pattern.HitCount() = h;
    CopyStationRecord(e.Tool, row.Tool);
    const BindContext bind = PostBinding(c.suite);
    BindEntity(row, bind);
    CannedNibbledLine(c, row);
    for (int k = 2; k <= rows; ++k) {
        // From the last hit of the row just posted, as its binding left it.
        start = pattern.End();
        // With 5 hits at pitch 20 and rows 10 apart, row 1 runs from (0, 0) to (80, 0) and row 2
        // from (80, 10) back to (0, 10).
        d = NormaliseAngle(d + 180);
        start = Moved(start, b, across, PolarForm::Raw);
        pattern.FirstHit() = start;
        pattern.LastHit() = Moved(start, L, d, PolarForm::Raw);
        pattern.Direction() = static_cast<float>(d);
        BindEntity(row, bind);
        CannedNibbledLine(c, row);
    }
}

}  // namespace tarnivex
