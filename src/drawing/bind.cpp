/*
 * Refreshes an entity's derived points and both boxes after a change. BindEntity first puts the
 * two tool slots in order, then picks a procedure by entity code. Punches and grid patterns are
 * worked out here, while the other codes it knows go to procedures declared in the family headers.
 * A grid is bound by walking its rows in hit order, keeping the turning points and the outermost
 * coordinates on the way, and storing them once the walk is over.
 */
#include "drawing/bind.h"

#include <algorithm>
#include <optional>

#include "common/angles.h"
#include "common/numbers.h"
#include "drawing/arcs.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "drawing/lines.h"
#include "drawing/plane.h"
#include "drawing/rectangles.h"
#include "drawing/shapes.h"
#include "drawing/special_extents.h"

namespace tarnivex {

namespace {

// An empty shape code matches no letter, and is tested first so that index 0 is never read from
// it.
bool LetterIs(const StationRecord& tool, char letter) {
    return !tool.ShapeCode.empty() && tool.ShapeCode[0] == letter;
}

void TidyAngles(StationRecord& tool) {
    tool.Angle = NormaliseAngle(tool.Angle);
}

void ClearRoundToolAngles(StationRecord& tool) {
    if (LetterIs(tool, 'A')) {
        tool.AngleOffset = 0;
        tool.Angle = 0;
    }
}

// Pick half-width of hits: 5, or half the punching tool when that is wider.
double HitPickHalfWidth(const DrawingEntity& e) {
    if (HasPunchingTool(e) && e.Tool.Dims(1) > 5) return e.Tool.Dims(1) / 2.0;
    return 5;
}

// Steps of the grid walk, worked out once per direction: the walk only alternates between two.
class StepCache {
public:
    explicit StepCache(const bindmath::Arithmetic& m) : m_(m) {}

    // Lengths and angles are compared exactly. An angle that comes back from two half turns
    // slightly changed merely misses and is worked out again.
    void Get(double length, double angle, double& dx, double& dy) {
        for (const Entry& entry : entries_) {
            if (entry.used && entry.length == length && entry.angle == angle) {
                dx = entry.dx;
                dy = entry.dy;
                return;
            }
        }
        Entry& entry = entries_[next_];
        next_ = (next_ + 1) % entries_.size();
        entry = {true, length, angle, 0, 0};
        const bindmath::PlanePoint d = m_.Polar(length, angle);
        entry.dx = d.X;
        entry.dy = d.Y;
        dx = entry.dx;
        dy = entry.dy;
    }

private:
    struct Entry {
        bool used = false;
        double length = 0, angle = 0, dx = 0, dy = 0;
    };
    // Held by reference, so the arithmetic must outlive the cache; BindGrid declares it first.
    const bindmath::Arithmetic& m_;
    // Three slots hold a whole walk: the row step in both directions and the step between rows,
    // for example 0, 180 and 90 degrees.
    std::array<Entry, 3> entries_{};
    std::size_t next_ = 0;
};

// A punch has one hit, so the geometry box shrinks to that point and only the pick box has a size:
// a hit at (10, 20) with half-width 5 gives (5, 15) to (15, 25).
void BindPunch(DrawingEntity& e) {
    const Point hit = PunchFields(e).Hit();
    for (int i : {1, 2, 3, 5, 6}) e.Points(i) = hit;
    e.Extent1(1) = hit;
    e.Extent1(2) = hit;
    const double r = HitPickHalfWidth(e);
    e.Extent2(1) = Stored(hit.X - r, hit.Y - r);
    e.Extent2(2) = Stored(hit.X + r, hit.Y + r);
}

void BindGrid(DrawingEntity& e, const BindContext& context) {
    const GridFields grid(e);
    const bindmath::Arithmetic math(context);
    double x = grid.FirstHit().X, y = grid.FirstHit().Y;
    double p = grid.Pitch(), q = grid.RowPitch();
    double a = grid.RowDirection();
    int n = grid.HitsPerRow(), m = grid.Rows();
    const double L = std::max<double>(grid.RowLength(), grid.ColumnLength());
    // A turned grid has the same hits, walked column by column. With direction 0, pitch 10, row
    // pitch 20 and 5 hits in 3 rows, the walk makes 5 runs of 3 hits; -20 along -90 degrees is 20
    // upwards, and the runs lie 10 apart.
    if (grid.Turned() != 0) {
        std::swap(p, q);
        std::swap(n, m);
        a = NormaliseAngle(a - 90);
        p = -p;
    }
    // Taken after the turn, and kept fixed while the row direction reverses, so the rows keep
    // advancing the same way.
    const double b = NormaliseAngle(a + 90);

    double minX = x, maxX = x, minY = y, maxY = y;
    auto widen = [&] {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    };
    // A grid without rows keeps its derived hits at the start.
    double firstRowEndX = x, firstRowEndY = y;
    double lastRowStartX = x, lastRowStartY = y;
    double lastRowEndX = x, lastRowEndY = y;
    StepCache steps(math);
    // The rows run to and fro. From (0, 0) with 3 hits at pitch 10 and 3 rows 20 apart, the walk
    // turns at (20, 0), (20, 20), (0, 20) and (0, 40), and ends at (20, 40).
    for (int i = 1; i <= m; ++i) {
        if (i == m) {
            lastRowStartX = x;
            lastRowStartY = y;
        }
        if (n > 1) {
            // Repeating one step moves steadily one way, so the row's ends bound its hits.
            double dx = 0, dy = 0;
            steps.Get(p, a, dx, dy);
            // Steps are added one by one; a single multiplication could differ in the last digits.
            for (int k = 1; k < n; ++k) {
                x += dx;
                y += dy;
            }
            widen();
        }
        if (i == 1) {
            firstRowEndX = x;
            firstRowEndY = y;
        }
        if (i == m) {
            lastRowEndX = x;
            lastRowEndY = y;
        }
        // No step follows the last row, or the box would take in a row that has no hits.
        if (i < m) {
            double dx = 0, dy = 0;
            steps.Get(q, b, dx, dy);
            x += dx;
            y += dy;
            widen();
        }
        a = NormaliseAngle(a + 180);
    }

    // Rounding waits until here so that it does not build up along the walk. In a turned grid
    // these row ends are column ends.
    grid.FirstRowEnd() = math.RoundedPoint(firstRowEndX, firstRowEndY);
    grid.LastRowStart() = math.RoundedPoint(lastRowStartX, lastRowStartY);
    grid.Centre() = math.RoundedPoint((minX + maxX) / 2, (minY + maxY) / 2);
    grid.LastHit() = math.RoundedPoint(lastRowEndX, lastRowEndY);
    grid.FirstHitCopy() = grid.FirstHit();
    e.Extent1(1) = Stored(minX, minY);
    e.Extent1(2) = Stored(maxX, maxY);
    const double r = HitPickHalfWidth(e);
    // Hits 20 wide with half-width 5 give a box 30 wide; if L is 200 the minimum is 40, so each
    // side moves out by 5 more.
    SetPickBoxWithMinimum(e, minX - r, minY - r, maxX + r, maxY + r, L);
}

}  // namespace

void BindGridPattern(DrawingEntity& e, const BindContext& context) {
    if (e.EntityCode == kCodePunch)
        BindPunch(e);
    else if (e.EntityCode == kCodeGridPattern)
        BindGrid(e, context);
}

void BindEntity(DrawingEntity& e, const BindContext& context) {
    // The first tool's letter decides whether the second slot survives, except on rectangles,
    // which always keep it.
    if (e.EntityCode != kCodeRectangle && !LetterIs(e.Tool, 'U') && !LetterIs(e.Tool, 'P'))
        ClearStationRecord(e.Tool2);
    TidyAngles(e.Tool);
    TidyAngles(e.Tool2);
    ClearRoundToolAngles(e.Tool);
    ClearRoundToolAngles(e.Tool2);

    switch (e.EntityCode) {
        case kCodeLineLike:
        case kCodeMove:
        case kCodeLineProfile:
        case kCodeLinearPattern:
        case kCodeProfile521:
        case kCodeProfile522:
            BindLine(e, context);
            break;
        case kCodeArcProfile:
        case kCodeCircle:
        case kCodeArcPattern:
            BindArc(e, context);
            break;
        case kCodeSingleD:
            BindSingleD(e, context);
            break;
        case kCodeDoubleD:
            BindDoubleD(e, context);
            break;
        case kCodeObround:
            BindObround(e, context);
            break;
        case kCodeRadRect:
            BindRadRect(e, context);
            break;
        case kCodeRectangle:
            BindRectangle(e, context);
            break;
        case kCodeSpecial:
        case kCodeLibraryShape:
            BindSpecial(e);
            break;
        // BindGridPattern tests the code again, so a code added here also needs a branch there, or
        // nothing is bound.
        case kCodePunch:
        case kCodeGridPattern:
            BindGridPattern(e, context);
            break;
        case kCodeDwell:
        case kCodePartChute:
        case kCodeStop:
        case kCodeReposition:
        case kCodeSheetManipulation:
            BindPoint(e);
            break;
        case kCodeMultipart:
        case kCodeMultipart2:
            BindMultipart(e);
            break;
        default:
            break;
    }
}

}  // namespace tarnivex
