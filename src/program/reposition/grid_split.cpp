// Grids across a zone bound. A grid whose rows run along X is cut between two columns, one whose
// rows run along Y between two rows; either way the two parts are whole grids again (or lines of
// hits when one column or one row is left). A grid at any other angle is cut row by row.
#include <cmath>
#include <utility>

#include "common/angles.h"
#include "common/tool_records.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "program/reposition/zone_splitters.h"

namespace tarnivex {
namespace {

// The lattice of a grid: hit i of row j is F + i p along a + j q across.
struct GridLattice {
    double x = 0;
    double y = 0;
    double pitch = 0;
    double rowStep = 0;
    double angle = 0;
    double across = 0;
    int perRow = 0;
    int rows = 0;
    PolarForm polar = PolarForm::Raw;

    void Hit(int i, int j, double& hx, double& hy) const {
        double dx = 0;
        double dy = 0;
        double ex = 0;
        double ey = 0;
        PolarToCartesian(static_cast<double>(i) * pitch, angle, dx, dy, polar);
        PolarToCartesian(static_cast<double>(j) * rowStep, across, ex, ey, polar);
        hx = x + dx + ex;
        hy = y + dy + ey;
    }
};

void StartPiece(const RepositionWorkRecord& grid, RepositionWorkRecord& piece) {
    ClearEntity(piece.Entity);
    CopyToolAndClampZone(grid, piece);
}

void MakeGridPiece(RepositionWorkRecord& piece, const GridLattice& g, double x, double y, int perRow, int rows) {
    DrawingEntity& e = piece.Entity;
    e.EntityCode = kCodeGridPattern;
    e.EntityName = FixedName("Grid Pattern");
    const GridFields grid(e);
    grid.FirstHit() = Point{static_cast<float>(x), static_cast<float>(y)};
    grid.RowLength() = static_cast<float>(static_cast<double>(perRow - 1) * g.pitch);
    grid.Pitch() = static_cast<float>(g.pitch);
    grid.ColumnLength() = static_cast<float>(static_cast<double>(rows - 1) * g.rowStep);
    grid.RowPitch() = static_cast<float>(g.rowStep);
    grid.RowDirection() = static_cast<float>(g.angle);
    grid.HitsPerRow() = static_cast<std::int16_t>(perRow);
    grid.Rows() = static_cast<std::int16_t>(rows);
    grid.Turned() = 0;
}

// A part of the grid from (x, y): `perRow` hits a row and `rows` rows. One column is a line of
// hits along the row step, one row (when cutting between rows) a line along the rows; anything
// larger a grid. Punched now, or deferred with the grid's end action.
Status WritePart(RepositionContext& c, const RepositionWorkRecord& grid, const GridLattice& g, bool betweenColumns,
                 double x, double y, int perRow, int rows, bool now, std::int16_t& state) {
    RepositionWorkRecord piece;
    StartPiece(grid, piece);
    int lineHits = 0;
    if (betweenColumns && perRow == 1) {
        lineHits = rows;
        MakeHitRun(piece, x, y, rows, g.rowStep, g.across, g.polar);
    } else if (!betweenColumns && rows == 1) {
        lineHits = perRow;
        MakeHitRun(piece, x, y, perRow, g.pitch, g.angle, g.polar);
    } else {
        MakeGridPiece(piece, g, x, y, perRow, rows);
    }
    if (!now) {
        CopyEndAction(grid.Entity.EndAction, piece.Entity.EndAction);
        return ToDeferred(c, piece, state);
    }
    if (lineHits > 0) return PunchNow(c, piece, lineHits, state);
    return ClampSplitGridPattern(c, piece, state);
}

// Whole: split at the clamps when the first hit is in the zone, else left to wait as it came.
Status WriteWhole(RepositionContext& c, RepositionWorkRecord& record, bool firstInZone, std::int16_t& state) {
    if (firstInZone) return ClampSplitGridPattern(c, record, state);
    return ToDeferred(c, record, state);
}

// Rows along X cut between columns, rows along Y between rows; the part on the first hit's side
// is written first.
Status SplitBetween(RepositionContext& c, RepositionWorkRecord& record, const GridLattice& g, bool betweenColumns,
                    bool firstInZone, std::int16_t& state) {
    const int count = betweenColumns ? g.perRow : g.rows;
    int cut = 0;
    for (int k = 1; k < count && cut == 0; ++k) {
        double x = 0;
        double y = 0;
        g.Hit(betweenColumns ? k : 0, betweenColumns ? 0 : k, x, y);
        if (InZone(c.run, x) != firstInZone) cut = k;
    }
    if (cut == 0) return WriteWhole(c, record, firstInZone, state);

    double gx = 0;
    double gy = 0;
    g.Hit(betweenColumns ? cut : 0, betweenColumns ? 0 : cut, gx, gy);
    const int firstColumns = betweenColumns ? cut : g.perRow;
    const int firstRows = betweenColumns ? g.rows : cut;
    const int secondColumns = betweenColumns ? g.perRow - cut : g.perRow;
    const int secondRows = betweenColumns ? g.rows : g.rows - cut;
    if (Status st = WritePart(c, record, g, betweenColumns, g.x, g.y, firstColumns, firstRows, firstInZone, state); !st)
        return st;
    return WritePart(c, record, g, betweenColumns, gx, gy, secondColumns, secondRows, !firstInZone, state);
}

// A turned grid row by row in serpentine order. A row heading toward +X that starts in the zone
// is cut where it leaves it, a row heading toward -X that starts outside where it enters; any
// other row is written whole, punched now only when all its hits lie in the zone.
Status SplitRowByRow(RepositionContext& c, RepositionWorkRecord& record, const GridLattice& g, bool firstInZone,
                     std::int16_t& state) {
    RepositionRun& run = c.run;
    const EndAction action = record.Entity.EndAction;
    const std::int32_t deferredBefore = run.DeferredCount;
    const double normal = NormaliseAngle(g.angle);
    const bool aHeadsPlusX = normal <= 90 || normal >= 270;
    double x = g.x;
    double y = g.y;
    for (int row = 0; row < g.rows; ++row) {
        // Counted by parity, so that the direction does not drift with repeated turns.
        const bool alongA = row % 2 == 0;
        const double d = alongA ? g.angle : NormaliseAngle(g.angle + 180);
        bool plusX = aHeadsPlusX == alongA;
        if (g.pitch <= 0) plusX = !plusX;
        const auto rowHit = [&](int i, double& hx, double& hy) {
            double dx = 0;
            double dy = 0;
            PolarToCartesian(static_cast<double>(i) * g.pitch, d, dx, dy, g.polar);
            hx = x + dx;
            hy = y + dy;
        };
        const auto piece = [&](RepositionWorkRecord& p, int first, int hits) {
            StartPiece(record, p);
            double hx = 0;
            double hy = 0;
            rowHit(first, hx, hy);
            MakeHitRun(p, hx, hy, hits, g.pitch, d, g.polar);
        };

        const bool startsInZone = InZone(run, x);
        int cut = 0;
        if (plusX == startsInZone) {
            for (int i = 1; i < g.perRow && cut == 0; ++i) {
                double hx = 0;
                double hy = 0;
                rowHit(i, hx, hy);
                if (InZone(run, hx) != startsInZone) cut = i;
            }
        }
        if (cut > 0) {
            RepositionWorkRecord head;
            RepositionWorkRecord tail;
            piece(head, 0, cut);
            piece(tail, cut, g.perRow - cut);
            RepositionWorkRecord& now = startsInZone ? head : tail;
            RepositionWorkRecord& later = startsInZone ? tail : head;
            const int nowHits = startsInZone ? cut : g.perRow - cut;
            if (firstInZone) {
                if (Status st = PunchNow(c, now, nowHits, state); !st) return st;
                if (Status st = ToDeferred(c, later, state); !st) return st;
            } else {
                if (Status st = ToDeferred(c, later, state); !st) return st;
                if (Status st = PunchNow(c, now, nowHits, state); !st) return st;
            }
        } else {
            bool allInZone = true;
            for (int i = 0; i < g.perRow && allInZone; ++i) {
                double hx = 0;
                double hy = 0;
                rowHit(i, hx, hy);
                allInZone = InZone(run, hx);
            }
            RepositionWorkRecord whole;
            piece(whole, 0, g.perRow);
            if (allInZone) {
                if (Status st = PunchNow(c, whole, g.perRow, state); !st) return st;
            } else if (Status st = ToDeferred(c, whole, state); !st) {
                return st;
            }
        }
        if (row + 1 < g.rows) {
            double hx = 0;
            double hy = 0;
            rowHit(g.perRow - 1, hx, hy);
            double dx = 0;
            double dy = 0;
            PolarToCartesian(g.rowStep, g.across, dx, dy, g.polar);
            x = hx + dx;
            y = hy + dy;
        }
    }
    // The end action goes with the last piece deferred; with none deferred, with the last piece
    // written where the state says.
    if (run.DeferredCount > deferredBefore) return GiveEndActionToLastPiece(c, kPieceDeferred, action);
    return GiveEndActionToLastPiece(c, state, action);
}

}  // namespace

Status ZoneSplitGridPattern(RepositionContext& c, RepositionWorkRecord& record, int mode, std::int16_t& state) {
    if (mode == kSplitInside) return ClampSplitGridPattern(c, record, state);
    RepositionRun& run = c.run;
    BindWorkEntity(run, record.Entity);
    const GridFields grid(std::as_const(record.Entity));
    GridLattice g;
    g.x = grid.FirstHit().X;
    g.y = grid.FirstHit().Y;
    g.pitch = grid.Pitch();
    g.rowStep = grid.RowPitch();
    g.angle = grid.RowDirection();
    g.across = NormaliseAngle(g.angle + 90);
    g.perRow = grid.HitsPerRow();
    g.rows = grid.Rows();
    g.polar = run.Polar;
    const bool firstInZone = InZone(run, g.x);

    std::int16_t inner = state;
    Status st = Status::Success();
    const float size = std::fabs(grid.RowDirection());
    if (g.perRow < 1 || g.rows < 1) {
        // No hit changes side: the grid stays whole.
        st = WriteWhole(c, record, firstInZone, inner);
    } else if (size == 0 || size == 180) {
        st = SplitBetween(c, record, g, true, firstInZone, inner);
    } else if (size == 90 || size == 270) {
        st = SplitBetween(c, record, g, false, firstInZone, inner);
    } else {
        st = SplitRowByRow(c, record, g, firstInZone, inner);
    }
    if (!st) return st;
    state = kPieceDeferred;
    return Status::Success();
}

}  // namespace tarnivex
