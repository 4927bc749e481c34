#include "program/generator/bend_patterns.h"

#include <cmath>
#include <optional>
#include <utility>

#include "common/angles.h"
#include "common/numbers.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"

namespace tarnivex {
namespace {

Point Moved(Point p, double dx, double dy) {
    return {static_cast<float>(static_cast<double>(p.X) + dx), static_cast<float>(static_cast<double>(p.Y) + dy)};
}

Point Displaced(Point p, const BendCut& cut) { return Moved(p, cut.DX, cut.DY); }

// The point `length` from p along the angle.
Point Along(Point p, double length, double angle) {
    double dx = 0, dy = 0;
    PolarToCartesian(length, angle, dx, dy);
    return Moved(p, dx, dy);
}

// A piece: a cleared record with the tool of the record being cut, its code and name.
DrawingEntity NewPiece(const DrawingEntity& from, std::int16_t code, const char* name) {
    DrawingEntity e;
    ClearEntity(e);
    CopyStationRecord(from.Tool, e.Tool);
    e.EntityCode = code;
    e.EntityName = name;
    e.EntityName.resize(DrawingEntity::kNameWidth, ' ');
    return e;
}

// c hits from s along the angle at the pitch: a punch for one hit unless a linear pattern is
// asked for whatever the count.
void WriteRun(const DrawingEntity& from, Point s, int c, double angle, float pitch, bool alwaysLinear,
              std::vector<DrawingEntity>& out, const BindContext& bind) {
    DrawingEntity e;
    if (c == 1 && !alwaysLinear) {
        e = NewPiece(from, kCodePunch, "Punch");
        PunchFields(e).Hit() = s;
    } else {
        e = NewPiece(from, kCodeLinearPattern, "Linear Pattern");
        const LinearPatternFields run(e);
        run.FirstHit() = s;
        run.Length() = static_cast<float>((c - 1) * static_cast<double>(pitch));
        run.LastHit() = Along(s, run.Length(), angle);
        run.Pitch() = pitch;
        run.Direction() = static_cast<float>(angle);
        run.HitCount() = static_cast<std::int16_t>(c);
    }
    BindEntity(e, bind);
    out.push_back(std::move(e));
}

// A block of a grid: per row and rows as given, the grid's pitches, row angle and turn flag.
void WriteBlock(const DrawingEntity& grid, Point first, int perRow, int rows, std::vector<DrawingEntity>& out,
                const BindContext& bind) {
    DrawingEntity e = NewPiece(grid, kCodeGridPattern, "Grid Pattern");
    const GridFields whole(grid);
    const GridFields block(e);
    const double p2 = whole.Pitch(), p4 = whole.RowPitch();
    block.FirstHit() = first;
    block.HitsPerRow() = static_cast<std::int16_t>(perRow);
    block.Rows() = static_cast<std::int16_t>(rows);
    block.RowLength() = static_cast<float>((perRow - 1) * p2);
    block.Pitch() = whole.Pitch();
    block.ColumnLength() = static_cast<float>((rows - 1) * p4);
    block.RowPitch() = whole.RowPitch();
    block.RowDirection() = whole.RowDirection();
    block.Turned() = whole.Turned();
    BindEntity(e, bind);
    out.push_back(std::move(e));
}

// The piece moved whole by the displacement (as it came when there is none).
void WriteShifted(DrawingEntity piece, double dx, double dy, std::vector<DrawingEntity>& out,
                  const BindContext& bind) {
    if (dx != 0 || dy != 0) {
        for (Point& p : piece.Points) p = Moved(p, dx, dy);
        for (Point& p : piece.Extent1) p = Moved(p, dx, dy);
        for (Point& p : piece.Extent2) p = Moved(p, dx, dy);
        BindEntity(piece, bind);
    }
    out.push_back(std::move(piece));
}

// A cutter that finds no change of side keeps the pattern whole: moved when its first hit lies
// beyond the line. Also the answer for one hit, a pitch of 0 and a count below 1.
void WriteUncut(const DrawingEntity& piece, bool firstMoves, const BendCut& cut, std::vector<DrawingEntity>& out,
                const BindContext& bind) {
    if (firstMoves) WriteShifted(piece, cut.DX, cut.DY, out, bind);
    else out.push_back(piece);
}

// The last piece written carries the end action of the record being cut.
void CarryEndAction(const DrawingEntity& from, std::vector<DrawingEntity>& out, std::size_t before,
                    const BindContext& bind) {
    if (out.size() == before) return;
    DrawingEntity& last = out.back();
    CopyEndAction(from.EndAction, last.EndAction);
    BindEntity(last, bind);
}

float Coordinate(Point p, int axis) { return axis == 1 ? p.X : p.Y; }

void CutLinear(const DrawingEntity& piece, const BendCut& cut, int axis, std::vector<DrawingEntity>& out,
               const BindContext& bind) {
    const LinearPatternFields run(piece);
    const Point f = run.FirstHit();
    const float pitch = run.Pitch();
    const double angle = run.Direction();
    const int n = run.HitCount();
    const float q = Coordinate(cut.Reference, axis);
    const bool s0 = OnMovingSide(Coordinate(f, axis), q, cut.Direction, axis);
    int k = 1;
    Point h{};
    for (; k <= n - 1; ++k) {
        h = Along(f, static_cast<double>(pitch) * k, angle);
        if (OnMovingSide(Coordinate(h, axis), q, cut.Direction, axis) != s0) break;
    }
    if (k > n - 1) {
        WriteUncut(piece, s0, cut, out, bind);
        return;
    }
    const Point a = s0 ? Displaced(f, cut) : f;
    const Point b = s0 ? h : Displaced(h, cut);
    const std::size_t before = out.size();
    WriteRun(piece, a, k, angle, pitch, false, out, bind);
    WriteRun(piece, b, n - k, angle, pitch, false, out, bind);
    CarryEndAction(piece, out, before, bind);
}

// Rows along X or along Y: the walk from the origin across the columns (or rows) finds the first
// one beyond the change of side.
void CutGridSquare(const DrawingEntity& grid, const BendCut& cut, bool rowsAlongX, bool m,
                   std::vector<DrawingEntity>& out, const BindContext& bind) {
    const GridFields g(grid);
    const Point o = g.FirstHit();
    const float p2 = g.Pitch(), p4 = g.RowPitch();
    const double theta = g.RowDirection();
    const double phi = NormaliseAngle(theta + 90);
    const int n1 = g.HitsPerRow(), n2 = g.Rows();
    const int across = rowsAlongX ? n1 : n2;
    const double step = rowsAlongX ? p2 : p4;
    const double walk = rowsAlongX ? theta : phi;
    const float q = cut.Reference.X;
    int c1 = 0;
    Point s{};
    for (int k = 2; k <= across; ++k) {
        const Point h = Along(o, step * (k - 1), walk);
        if (OnMovingSide(h.X, q, cut.Direction, 1) != m) {
            s = h;
            c1 = k - 1;
            break;
        }
    }
    if (c1 == 0) {
        WriteUncut(grid, m, cut, out, bind);
        return;
    }
    const int c2 = across - c1;
    const Point first = m ? Displaced(o, cut) : o;
    const Point second = m ? s : Displaced(s, cut);
    const std::size_t before = out.size();
    for (const auto& [start, count] : {std::pair{first, c1}, std::pair{second, c2}}) {
        if (count == 1) {
            // One column is a run along the row-to-row axis; one row a run along the rows.
            if (rowsAlongX) WriteRun(grid, start, n2, phi, p4, true, out, bind);
            else WriteRun(grid, start, n1, theta, p2, true, out, bind);
        } else if (rowsAlongX) {
            WriteBlock(grid, start, count, n2, out, bind);
        } else {
            WriteBlock(grid, start, n1, count, out, bind);
        }
    }
    CarryEndAction(grid, out, before, bind);
}

// Oblique rows: each row is a run of its own, walked in serpentine order and cut where it
// crosses the line.
void CutGridOblique(const DrawingEntity& grid, const BendCut& cut, bool m, std::vector<DrawingEntity>& out,
                    const BindContext& bind) {
    const GridFields g(grid);
    const float p2 = g.Pitch(), p4 = g.RowPitch();
    const double theta = g.RowDirection();
    const double phi = NormaliseAngle(theta + 90);
    const int n1 = g.HitsPerRow(), n2 = g.Rows();
    const float q = cut.Reference.X;
    const bool rightward = (theta >= 0 && theta <= 90) || (theta >= 270 && theta <= 360);
    const bool forwardOnTheta = (rightward && p2 > 0) || (!rightward && p2 <= 0);
    const std::size_t before = out.size();
    Point r = g.FirstHit();
    double alpha = theta;
    for (int row = 1; row <= n2; ++row) {
        // Sense 1: the row's hits advance towards +X.
        const bool sense1 = alpha == theta ? forwardOnTheta : !forwardOnTheta;
        std::optional<Point> f, s;
        if (OnMovingSide(r.X, q, cut.Direction, 1) == m) f = r;
        else s = r;
        int c1 = 0, c2 = 0;
        bool found = false;
        for (int k = 2; k <= n1 && !found; ++k) {
            const Point h = Along(r, static_cast<double>(p2) * (k - 1), alpha);
            const bool side = OnMovingSide(h.X, q, cut.Direction, 1);
            if (sense1 && side != m && f) {
                s = h;
                c1 = k - 1;
                c2 = n1 - c1;
                found = true;
            } else if (!sense1 && side == m && s) {
                f = h;
                c2 = k - 1;
                c1 = n1 - c2;
                found = true;
            }
        }
        if (found) {
            if (m) f = Displaced(*f, cut);
            else s = Displaced(*s, cut);
            WriteRun(grid, *f, c1, alpha, p2, false, out, bind);
            WriteRun(grid, *s, c2, alpha, p2, false, out, bind);
        } else if (f) {
            WriteRun(grid, m ? Displaced(*f, cut) : *f, n1, alpha, p2, true, out, bind);
        } else {
            WriteRun(grid, m ? *s : Displaced(*s, cut), n1, alpha, p2, true, out, bind);
        }
        if (row < n2) {
            r = Along(Along(r, static_cast<double>(p2) * (n1 - 1), alpha), p4, phi);
            alpha = NormaliseAngle(alpha + 180);
        }
    }
    CarryEndAction(grid, out, before, bind);
}

bool Straddles(float u, float w, float q) { return (u < q && w > q) || (u > q && w < q); }

template <typename Route>
Status AdjustThroughBends(const BendData& data, std::int32_t record, const DrawingEntity& pattern,
                          DrawingFile& output, std::int32_t& counter, Route route) {
    bool listed = false;
    for (const DrawingEntity& b : data.BendList())
        listed = listed || data.Lists(BendLineFields(b).BendNumber(), record);
    if (!listed) {
        ++counter;
        if (!output.Write(counter, pattern)) return output.Failure();
        return Status::Success();
    }
    // Two generations of pieces, those before the bend and those it leaves, kept in memory: a
    // pair of piece files per bend and pattern costs more than the whole pass.
    std::vector<DrawingEntity> pieces{pattern};
    std::vector<DrawingEntity> next;
    for (std::size_t k = 0; k < data.BendList().size(); ++k) {
        // Every piece stands for the pattern's own record: the bend lists all or none of them.
        if (!data.Lists(BendLineFields(data.BendList()[k]).BendNumber(), record)) continue;
        const BendCut& cut = data.Cuts()[k];
        next.clear();
        for (const DrawingEntity& piece : pieces) route(piece, cut, next);
        std::swap(pieces, next);
    }
    for (const DrawingEntity& piece : pieces) {
        ++counter;
        if (!output.Write(counter, piece)) return output.Failure();
    }
    return Status::Success();
}

}  // namespace

bool OnMovingSide(float v, float p, double direction, int axis) {
    const double e = static_cast<double>(v) - p;
    double length = 0, angle = 0;
    if (axis == 1) CartesianToPolar(e, 0, length, angle);
    else CartesianToPolar(0, e, length, angle);
    if (length == 0) return false;
    return angle == NormaliseAngle(direction + 180) || angle == NormaliseAngle(direction - 180);
}

void AdjustLinearPattern(const DrawingEntity& piece, const BendCut& cut, std::vector<DrawingEntity>& out,
                         const BindContext& bind) {
    CutLinear(piece, cut, 1, out, bind);
}

void AdjustLinearPatternY(const DrawingEntity& piece, const BendCut& cut, std::vector<DrawingEntity>& out,
                          const BindContext& bind) {
    CutLinear(piece, cut, 2, out, bind);
}

void AdjustGridPattern(const DrawingEntity& piece, const BendCut& cut, std::vector<DrawingEntity>& out,
                       const BindContext& bind) {
    const GridFields grid(piece);
    const bool m = OnMovingSide(grid.FirstHit().X, cut.Reference.X, cut.Direction, 1);
    // A grid without a hit to walk is kept whole.
    if (grid.HitsPerRow() < 1 || grid.Rows() < 1) {
        WriteUncut(piece, m, cut, out, bind);
        return;
    }
    // The stored angle, as it is: -90 is a grid of rows along Y, 450 an oblique one.
    const double theta = std::fabs(static_cast<double>(grid.RowDirection()));
    if (theta == 0 || theta == 180) CutGridSquare(piece, cut, true, m, out, bind);
    else if (theta == 90 || theta == 270) CutGridSquare(piece, cut, false, m, out, bind);
    else CutGridOblique(piece, cut, m, out, bind);
}

Status AdjustAcrossBend(const BendData& data, std::int32_t record, const DrawingEntity& pattern,
                        DrawingFile& output, std::int32_t& counter, const BindContext& bind) {
    return AdjustThroughBends(
        data, record, pattern, output, counter,
        [&](const DrawingEntity& piece, const BendCut& cut, std::vector<DrawingEntity>& out) {
            // A punch cut off by an earlier bend has its hit bound into both ends.
            const LinearPatternFields run(piece);
            if (cut.AlongX() && Straddles(run.FirstHit().Y, run.LastHit().Y, cut.Reference.Y))
                AdjustLinearPatternY(piece, cut, out, bind);
            else if (cut.AlongY() && Straddles(run.FirstHit().X, run.LastHit().X, cut.Reference.X))
                AdjustLinearPattern(piece, cut, out, bind);
            else
                WriteShifted(piece, cut.DX, cut.DY, out, bind);
        });
}

Status AdjustGridAcrossBend(const BendData& data, std::int32_t record, const DrawingEntity& pattern,
                            DrawingFile& output, std::int32_t& counter, const BindContext& bind) {
    return AdjustThroughBends(
        data, record, pattern, output, counter,
        [&](const DrawingEntity& piece, const BendCut& cut, std::vector<DrawingEntity>& out) {
            const Point low = piece.Extent1(1), high = piece.Extent1(2);
            if (cut.AlongX() && Straddles(low.Y, high.Y, cut.Reference.Y) && piece.EntityCode == kCodeLinearPattern)
                AdjustLinearPatternY(piece, cut, out, bind);
            else if (cut.AlongY() && Straddles(low.X, high.X, cut.Reference.X) &&
                     piece.EntityCode == kCodeLinearPattern)
                AdjustLinearPattern(piece, cut, out, bind);
            else if (cut.AlongY() && Straddles(low.X, high.X, cut.Reference.X) && piece.EntityCode == kCodeGridPattern)
                AdjustGridPattern(piece, cut, out, bind);
            else
                WriteShifted(piece, cut.DX, cut.DY, out, bind);
        });
}

}  // namespace tarnivex
