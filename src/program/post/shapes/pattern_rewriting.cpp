/*
 * Breaks arcs, linear patterns, grids and nibbled circles into simpler records. Each worker reads
 * its source through a field view, takes fresh records from a SplitOutput, fills them and hands
 * them back in order, with the final piece marked Last. The loops stop once the SplitOutput is no
 * longer writing, so an element can end partway. The circle worker alone gathers its records
 * first, because a count too large on a later ring must still cancel the whole circle.
 */
#include "program/post/shapes/pattern_rewriting.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "common/angles.h"
#include "common/limits.h"
#include "drawing/entity_fields.h"
#include "drawing/plane.h"
#include "program/post/shapes/split_output.h"

namespace tarnivex {

void ArcToHits(PassOutput& output, DrawingEntity& element) {
    SplitOutput out(output, element, SourceLeads::Drop);
    const ArcFields arc(element);
    const int n = arc.HitCount();
    const double step = arc.AngleStep();
    const double base = element.EndsInside != 0 ? arc.HitToolAngle() : element.Tool.Angle;
    for (int i = 0; i < n && out.Writing(); ++i) {
        DrawingEntity hit = out.Element(kCodePunch);
        // Each angle is measured from the start, not from the hit before, so rounding does not
        // build up: start 30 and step 15 put the third hit at 60.
        PunchFields(hit).Hit() = Moved(arc.Centre(), arc.WorkRadius(), arc.WorkStartAngle() + i * step, PolarForm::Raw);
        hit.Tool.Angle = static_cast<float>(arc.ToolTurns() != 0 ? base + i * step : base);
        out.Write(hit, i == n - 1 ? SplitPlace::Last : SplitPlace::Middle);
    }
}

void LinearPatternToHits(PassOutput& output, DrawingEntity& element) {
    SplitOutput out(output, element, SourceLeads::Drop);
    const LinearPatternFields pattern(element);
    const PlanePoint d = PolarOffset(pattern.Pitch(), pattern.Direction(), PolarForm::Raw);
    double x = pattern.FirstHit().X, y = pattern.FirstHit().Y;
    // A count of 0 or less still gives one hit, at the pattern's first point.
    const int n = pattern.HitCount() < 1 ? 1 : pattern.HitCount();
    for (int i = 1; i <= n && out.Writing(); ++i) {
        if (i > 1) {
            x += d.X;
            y += d.Y;
        }
        DrawingEntity hit = out.Element(kCodePunch);
        PunchFields(hit).Hit() = Stored(x, y);
        out.Write(hit, i == n ? SplitPlace::Last : SplitPlace::Middle);
    }
}

void GridToLines(PassOutput& output, DrawingEntity& element) {
    SplitOutput out(output, element, SourceLeads::Drop);
    const GridFields grid(element);
    double px = grid.Pitch(), py = grid.RowPitch();
    int n = grid.HitsPerRow(), m = grid.Rows();
    double angle = grid.RowDirection();
    // Swapping the axes of a grid at angle 0 with pitches 10 and 20, 4 hits by 3 rows, gives 4
    // rows of 3 hits. The row length becomes -40 at -90, which the sign test below turns into 40
    // at 90, and the rows step 10 along 0.
    if (grid.Turned() != 0) {
        std::swap(px, py);
        std::swap(n, m);
        angle = NormaliseAngle(angle - 90);
        px = -px;
    }
    double rowLength = (n - 1) * px;
    double rowAngle = angle;
    // Taken before the row direction can be reversed, so a negative pitch does not move the rows
    // to the other side.
    const double stepAngle = NormaliseAngle(angle + 90);
    if (rowLength < 0) {
        rowLength = -rowLength;
        px = -px;
        rowAngle = NormaliseAngle(rowAngle + 180);
    }
    // One record for every row: each row changes only its ends and its direction.
    DrawingEntity row = out.Element(kCodeLinearPattern);
    const LinearPatternFields pattern(row);
    Point first = grid.FirstHitCopy();
    const int rows = m < 1 ? 1 : m;
    for (int r = 1; r <= rows && out.Writing(); ++r) {
        if (r > 1) {
            // Each row starts one row step from where the row before ended, and runs back.
            first = Moved(pattern.LastHit(), py, stepAngle, PolarForm::Raw);
            rowAngle = NormaliseAngle(rowAngle + 180);
        }
        // The row before is read from this same record, so its last hit must be used before these
        // lines overwrite it.
        pattern.FirstHit() = first;
        pattern.LastHit() = Moved(first, rowLength, rowAngle, PolarForm::Raw);
        pattern.Length() = static_cast<float>(rowLength);
        pattern.Pitch() = static_cast<float>(px);
        pattern.Direction() = static_cast<float>(rowAngle);
        pattern.HitCount() = static_cast<std::int16_t>(n);
        out.Write(row, r == rows ? SplitPlace::Last : SplitPlace::Middle);
    }
}

void CircleToHits(PassOutput& output, DrawingEntity& element) {
    SplitOutput out(output, element, SourceLeads::Drop);
    const CircleFields circle(element);
    const double R = circle.Radius();
    const double p = circle.Pitch();
    const double tr = element.Tool.Dims(1) / 2.0;
    const std::int16_t turn = element.Tool.ShapeCode == "A" ? 0 : circle.ToolTurns();
    // A side of 0 counts as inside; only 1 and above is outside.
    const bool inside = element.Side < 1;
    const double pi = kShortPi;

    auto centrePunch = [&] {
        DrawingEntity punch = out.Element(kCodePunch);
        PunchFields(punch).Hit() = circle.Centre();
        return punch;
    };
    if (inside) {
        // A pitch of 0 or less counts as one hit, which avoids the division and leads to the
        // centre punch.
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
    // These tests are negated so that a NaN fails them too. Having at least two hits also keeps k
    // - 1 from being zero in the angle step.
    if (!(p > 0)) return leaveOut("no pitch to nibble its rim by");
    const double k = std::floor(2 * pi * rim / p) + 1;
    if (!(k >= 2)) return leaveOut("its rim is shorter than one pitch");
    if (!(k <= kMostHits)) return leaveOut("more hits on its rim than a record holds");

    std::vector<DrawingEntity> records;
    if (inside && circle.ClearInside() != 0) {
        // Ring spacing and ring pitch both come from the tool's radius, so zero would give no
        // spacing and a division by zero.
        if (!(tr > 0)) return leaveOut("a tool of no size cannot clear it");
        records.push_back(centrePunch());
        // With R 20 and tr 4 the rim path is 16 and the limit 14, so rings fall at 6 and 12.
        for (double rr = 1.5 * tr; rr < rim - tr / 2; rr += 1.5 * tr) {
            // The smallest ring already has 10 hits, so ringHits - 1 is never zero.
            const double ringHits = std::floor(2 * pi * rr / tr) + 1;
            if (!(ringHits <= kMostHits)) return leaveOut("more hits on a ring than a record holds");
            DrawingEntity ring = out.Element(kCodeArcPattern);
            const ArcFields hits(ring);
            hits.Centre() = circle.Centre();
            hits.Radius() = static_cast<float>(rr);
            hits.Pitch() = static_cast<float>(std::fabs(2 * pi * rr / (ringHits - 1)));
            hits.StartAngle() = 0;
            hits.Sweep() = 360;
            hits.AngleStep() = static_cast<float>(360 / (ringHits - 1));
            hits.HitCount() = static_cast<std::int16_t>(ringHits);
            hits.ToolTurns() = turn;
            records.push_back(ring);
        }
    }
    DrawingEntity nibbled = out.Element(kCodeArcProfile);
    const ArcFields nibbledRim(nibbled);
    nibbledRim.Centre() = circle.Centre();
    // The record keeps the circle's own radius and pitch, although k was counted along the tool
    // centre's path.
    nibbledRim.Radius() = circle.Radius();
    nibbledRim.Pitch() = circle.Pitch();
    nibbledRim.StartAngle() = circle.StartAngle();
    nibbledRim.Sweep() = 360;
    // The last hit closes on the first, so k hits make k - 1 steps: a path radius of 16 at pitch 5
    // gives 21 hits, 18 degrees apart.
    nibbledRim.AngleStep() = static_cast<float>(360 / (k - 1));
    nibbledRim.HitCount() = static_cast<std::int16_t>(k);
    nibbledRim.ToolTurns() = turn;
    nibbled.Side = element.Side;
    records.push_back(nibbled);
    for (std::size_t i = 0; i < records.size() && out.Writing(); ++i) {
        out.Write(records[i], i + 1 == records.size() ? SplitPlace::Last : SplitPlace::Middle);
    }
}

}  // namespace tarnivex
