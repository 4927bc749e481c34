/*
 * Breaks one pattern record into simpler ones: an arc or a linear pattern into single punches, a
 * grid into one linear pattern per row, a circle into a centre punch, clearing rings and a nibbled
 * rim. Each function opens a SplitOutput that drops the source's leads, takes fresh records from
 * it, fills in their geometry and writes them in order. The record that ends the split is marked
 * Last and those before it Middle. Loops stop once the output is no longer writing.
 */
#include "program/post/pattern_rewriting.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "common/angles.h"
#include "program/post/post_split.h"

namespace tarnivex {

namespace {

// Hit counts live in a 16-bit field.
constexpr double kMostHits = 32767;

// Sums are formed in double and narrowed here, so the float rounding of one point does not pass
// into the next where the caller keeps doubles.
Point At(double x, double y) { return Point{static_cast<float>(x), static_cast<float>(y)}; }

void Offset(double length, double angle, double& dx, double& dy) {
    PolarToCartesian(length, angle, dx, dy, PolarForm::Raw);
}

}  // namespace

// Hit i stands at the start angle plus i steps: 4 hits from 0 with a step of 90 land at 0, 90, 180
// and 270. A count of zero or less writes nothing.
void ArcToHits(PassOutput& output, DrawingEntity& arc) {
    SplitOutput out(output, arc, SourceLeads::Drop);
    const int n = arc.Counts(1);
    const double step = arc.Params(12);
    const double base = arc.EndsInside != 0 ? arc.Params(15) : arc.Tool.Angle;
    for (int i = 0; i < n && out.Writing(); ++i) {
        double dx = 0, dy = 0;
        Offset(arc.Params(5), arc.Params(13) + i * step, dx, dy);
        DrawingEntity hit = out.Element(kCodePunch);
        hit.Points(4) = At(arc.Points(4).X + dx, arc.Points(4).Y + dy);
        // With Counts(2) set the tool turns along with the arc by one step per hit; otherwise the
        // hits share the base angle.
        hit.Tool.Angle = static_cast<float>(arc.Counts(2) != 0 ? base + i * step : base);
        out.Write(hit, i == n - 1 ? SplitPlace::Last : SplitPlace::Middle);
    }
}

void LinearPatternToHits(PassOutput& output, DrawingEntity& pattern) {
    SplitOutput out(output, pattern, SourceLeads::Drop);
    double dx = 0, dy = 0;
    Offset(pattern.Params(2), pattern.Params(10), dx, dy);
    double x = pattern.Points(5).X, y = pattern.Points(5).Y;
    // A count below 1 still gives one punch, at the start point.
    const int n = pattern.Counts(1) < 1 ? 1 : pattern.Counts(1);
    for (int i = 1; i <= n && out.Writing(); ++i) {
        if (i > 1) {
            x += dx;
            y += dy;
        }
        DrawingEntity hit = out.Element(kCodePunch);
        hit.Points(4) = At(x, y);
        out.Write(hit, i == n ? SplitPlace::Last : SplitPlace::Middle);
    }
}

void GridToLines(PassOutput& output, DrawingEntity& grid) {
    SplitOutput out(output, grid, SourceLeads::Drop);
    double px = grid.Params(2), py = grid.Params(4);
    int n = grid.Counts(1), m = grid.Counts(2);
    double angle = grid.Params(10);
    // Rows run along the other side of the grid. With pitches 10 and 5, counts 3 and 2 and angle
    // 0, this gives 3 rows of 2 hits, 5 apart.
    if (grid.Counts(3) != 0) {
        std::swap(px, py);
        std::swap(n, m);
        angle = NormaliseAngle(angle - 90);
        px = -px;
    }
    double rowLength = (n - 1) * px;
    double rowAngle = angle;
    // Taken before the half turn below, which reverses a row but must not reverse the way the rows
    // advance.
    const double stepAngle = NormaliseAngle(angle + 90);
    if (rowLength < 0) {
        rowLength = -rowLength;
        px = -px;
        rowAngle = NormaliseAngle(rowAngle + 180);
    }
    // One record for every row: each row changes only its ends and its direction.
    DrawingEntity row = out.Element(kCodeLinearPattern);
    Point first = grid.Points(5);
    const int rows = m < 1 ? 1 : m;
    for (int r = 1; r <= rows && out.Writing(); ++r) {
        if (r > 1) {
            // Each row starts one row step from where the row before ended, and runs back.
            double sx = 0, sy = 0;
            Offset(py, stepAngle, sx, sy);
            // Points(6) still holds the end of the row before, so the record has to outlive the
            // loop pass.
            first = At(row.Points(6).X + sx, row.Points(6).Y + sy);
            rowAngle = NormaliseAngle(rowAngle + 180);
        }
        double lx = 0, ly = 0;
        Offset(rowLength, rowAngle, lx, ly);
        row.Points(5) = first;
        row.Points(6) = At(first.X + lx, first.Y + ly);
        row.Params(1) = static_cast<float>(rowLength);
        row.Params(2) = static_cast<float>(px);
        row.Params(10) = static_cast<float>(rowAngle);
        row.Counts(1) = static_cast<std::int16_t>(n);
        out.Write(row, r == rows ? SplitPlace::Last : SplitPlace::Middle);
    }
}

void CircleToHits(PassOutput& output, DrawingEntity& circle) {
    SplitOutput out(output, circle, SourceLeads::Drop);
    const double R = circle.Params(1);
    const double p = circle.Params(3);
    const double tr = circle.Tool.Dims(1) / 2.0;
    const std::int16_t turn = circle.Tool.ShapeCode == "A" ? 0 : circle.Counts(2);
    const bool inside = circle.Side < 1;
    const double pi = kShortPi;

    auto centrePunch = [&] {
        DrawingEntity punch = out.Element(kCodePunch);
        punch.Points(4) = circle.Points(4);
        return punch;
    };
    if (inside) {
        // With R 10, half tool 2 and pitch 5 the path is about 50.3 long, giving 11 hits. No pitch
        // counts as one hit, which becomes a single centre punch.
        const double hits = p > 0 ? std::floor(2 * pi * (R - tr) / p) + 1 : 1;
        if (tr == R || hits < 2) {
            DrawingEntity punch = centrePunch();
            out.Write(punch, SplitPlace::Last);
            return;
        }
    }
    auto leaveOut = [&](const std::string& why) { output.Warn("circle left out: " + why); };
    // Everything is counted before anything is written, so the circle is whole or absent.
    const double rim = inside ? R - tr : R + tr;
    if (!(p > 0)) return leaveOut("no pitch to nibble its rim by");
    // The added hit closes the circle: 11 hits make 10 steps of 36 degrees, and the last lands on
    // the first.
    const double k = std::floor(2 * pi * rim / p) + 1;
    if (!(k >= 2)) return leaveOut("its rim is shorter than one pitch");
    if (!(k <= kMostHits)) return leaveOut("more hits on its rim than a record holds");

    std::vector<DrawingEntity> records;
    if (inside && circle.Counts(3) != 0) {
        if (!(tr > 0)) return leaveOut("a tool of no size cannot clear it");
        records.push_back(centrePunch());
        // Rings lie 1.5 half-tools apart. For half tool 2 and rim 8 the limit is 7, so rings are
        // made at 3 and 6.
        for (double rr = 1.5 * tr; rr < rim - tr / 2; rr += 1.5 * tr) {
            const double ringHits = std::floor(2 * pi * rr / tr) + 1;
            if (!(ringHits <= kMostHits)) return leaveOut("more hits on a ring than a record holds");
            DrawingEntity ring = out.Element(kCodeArcPattern);
            ring.Points(4) = circle.Points(4);
            ring.Params(1) = static_cast<float>(rr);
            // The smallest ring holds 10 hits, so the division by hits less one cannot be by zero.
            ring.Params(3) = static_cast<float>(std::fabs(2 * pi * rr / (ringHits - 1)));
            ring.Params(10) = 0;
            ring.Params(11) = 360;
            ring.Params(12) = static_cast<float>(360 / (ringHits - 1));
            ring.Counts(1) = static_cast<std::int16_t>(ringHits);
            ring.Counts(2) = turn;
            records.push_back(ring);
        }
    }
    DrawingEntity nibbled = out.Element(kCodeArcProfile);
    nibbled.Points(4) = circle.Points(4);
    // The rim record keeps the circle's own radius together with its side; the tool's half size
    // went into the hit count and is not taken off here.
    nibbled.Params(1) = circle.Params(1);
    nibbled.Params(3) = circle.Params(3);
    nibbled.Params(10) = circle.Params(10);
    nibbled.Params(11) = 360;
    nibbled.Params(12) = static_cast<float>(360 / (k - 1));
    nibbled.Counts(1) = static_cast<std::int16_t>(k);
    nibbled.Counts(2) = turn;
    nibbled.Side = circle.Side;
    records.push_back(nibbled);
    for (std::size_t i = 0; i < records.size() && out.Writing(); ++i) {
        out.Write(records[i], i + 1 == records.size() ? SplitPlace::Last : SplitPlace::Middle);
    }
}

}  // namespace tarnivex
