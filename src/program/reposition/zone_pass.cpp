/*
 * Works through the sheet zone by zone, sorting entities into those punched now, those punched
 * after a dodge move and those left for a later zone. RunZonePass copies the waiting records to
 * the zone input; each is then routed by its X extent to a splitter or back to the deferred file,
 * which feeds the next zone. The run's EntityState remembers where the last piece went, so that
 * dwells, part chutes and stops follow it. If a zone left pieces in the clamp file, they are
 * replayed after a dodge move, before the reposition to the next zone.
 */
#include "program/reposition/zone_pass.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "common/angles.h"
#include "common/record_io.h"
#include "common/tool_records.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "platform/ui.h"
#include "program/reposition/clamp_calculation.h"

namespace tarnivex {
namespace {

// The codes the pass carries from zone to zone.
bool ZoneEntityCode(std::int16_t code) {
    // A record with a code not listed here is dropped when the zone input is loaded. A new kind of
    // entity needs a case here and one in ZoneSplitEntity, or a place in FollowerCode.
    switch (code) {
        case kCodeMove:
        case kCodeLineProfile:
        case kCodeArcProfile:
        case kCodePunch:
        case kCodeLinearPattern:
        case kCodeGridPattern:
        case kCodeArcPattern:
        case kCodeDwell:
        case kCodePartChute:
        case kCodeStop:
            return true;
        default:
            return false;
    }
}

// These are not placed by their own X extent; RouteOf sends them after the entity before them.
// Each must stay in ZoneEntityCode too, or it would be lost on loading.
bool FollowerCode(std::int16_t code) { return code == kCodeDwell || code == kCodePartChute || code == kCodeStop; }

// Hit k of a linear pattern, always from the first hit.
void LinearHit(double x0, double y0, int k, double pitch, double angle, PolarForm polar, double& x, double& y) {
    double dx = 0;
    double dy = 0;
    PolarToCartesian(static_cast<double>(k) * pitch, angle, dx, dy, polar);
    x = x0 + dx;
    y = y0 + dy;
}

// The size of the clamp zone comes from the record itself, so a new piece needs
// CopyToolAndClampZone before its hits are tested.
bool OnClamp(const RepositionRun& run, const RepositionWorkRecord& r, double x, double y) {
    return HitOnClamp(run, x, y, r.ClampZoneHalfWidth, r.ClampZoneDepth);
}

// A fresh piece of `hits` hits of the pattern from hit `first`.
void FreshRun(const RepositionWorkRecord& pattern, RepositionWorkRecord& piece, double x0, double y0, int first,
              int hits, double pitch, double angle, PolarForm polar) {
    // The entity is cleared before the tool goes in, since the tool is part of it. The end action
    // is left to the caller, who gives it to one piece only.
    ClearEntity(piece.Entity);
    CopyToolAndClampZone(pattern, piece);
    double x = 0;
    double y = 0;
    LinearHit(x0, y0, first, pitch, angle, polar, x, y);
    MakeHitRun(piece, x, y, hits, pitch, angle, polar);
}

Status Fail(RecordFile& file) { return file.Failure(); }

// Offsets in a work record's bytes (FORMAT.md here and in src/drawing): the entity's code and
// the X of its box's corners; ExtentMinX and ExtentMaxX after the entity.
constexpr std::size_t kCodeAt = recordat::EntityCode;
constexpr std::size_t kBoxLowXAt = recordat::Extent1;
constexpr std::size_t kBoxHighXAt = recordat::Extent1 + 8;
constexpr std::size_t kMinXAt = DrawingEntity::kSize + 8;
constexpr std::size_t kMaxXAt = DrawingEntity::kSize + 12;

}  // namespace

// State and flag change only after the record is written. The flag makes RunZonePass add the dodge
// move; without it the clamp file would not be replayed.
Status ToClampFile(RepositionContext& c, RepositionWorkRecord& piece, std::int16_t& state) {
    if (Status st = WriteWorkRecord(c, piece, c.run.ClampHits, c.run.ClampHitCount); !st) return st;
    state = kPieceOnClamp;
    c.run.ZoneHasClampHits = true;
    return Status::Success();
}

Status ToDeferred(RepositionContext& c, RepositionWorkRecord& piece, std::int16_t& state) {
    if (Status st = WriteWorkRecord(c, piece, c.run.Deferred, c.run.DeferredCount); !st) return st;
    state = kPieceDeferred;
    return Status::Success();
}

// A run punched in this zone: one hit alone, more split at the clamps.
Status PunchNow(RepositionContext& c, RepositionWorkRecord& piece, int hits, std::int16_t& state) {
    // MakeHitRun makes a single hit a Punch and sets no hit count, which ClampSplitLinearPattern
    // would need for its loop.
    if (hits == 1) return ZoneSplitSingleHit(c, piece, state);
    return ClampSplitLinearPattern(c, piece, state);
}

bool InZone(const RepositionRun& run, double x) { return run.ZoneStart <= x && x <= run.ZoneEnd; }

// Clamps are numbered from 1, and at most four are looked at. The comparisons are strict: with a
// clamp at 500 and a half width of 50, x = 451 is on it, but 450 and 550 are not, nor is a hit
// with y equal to the depth.
bool HitOnClamp(const RepositionRun& run, double x, double y, double halfWidth, double depth) {
    if (!(y < depth)) return false;
    for (int i = 1; i <= run.ClampsInUse && i <= 4; ++i) {
        const double at = run.MachineClamps[static_cast<std::size_t>(i)].Position;
        if (at - halfWidth < x && x < at + halfWidth) return true;
    }
    return false;
}

void CopyToolAndClampZone(const RepositionWorkRecord& entity, RepositionWorkRecord& piece) {
    CopyStationRecord(entity.Entity.Tool, piece.Entity.Tool);
    piece.ClampZoneHalfWidth = entity.ClampZoneHalfWidth;
    piece.ClampZoneDepth = entity.ClampZoneDepth;
}

// The length spans the gaps between hits, so five hits at pitch 20 give 80. Tool and clamp zone
// are left alone, which lets one piece record serve several runs.
void MakeHitRun(RepositionWorkRecord& piece, double x, double y, int hits, double pitch, double angle,
                PolarForm polar) {
    DrawingEntity& e = piece.Entity;
    if (hits == 1) {
        e.EntityCode = kCodePunch;
        e.EntityName = FixedName("Punch");
        PunchFields(e).Hit() = Point{static_cast<float>(x), static_cast<float>(y)};
        return;
    }
    double xEnd = 0;
    double yEnd = 0;
    LinearHit(x, y, hits - 1, pitch, angle, polar, xEnd, yEnd);
    e.EntityCode = kCodeLinearPattern;
    e.EntityName = FixedName("Linear Pattern");
    const LinearPatternFields run(e);
    run.FirstHit() = Point{static_cast<float>(x), static_cast<float>(y)};
    run.LastHit() = Point{static_cast<float>(xEnd), static_cast<float>(yEnd)};
    run.Length() = static_cast<float>(static_cast<double>(hits - 1) * pitch);
    run.Pitch() = static_cast<float>(pitch);
    run.Direction() = static_cast<float>(angle);
    run.HitCount() = static_cast<std::int16_t>(hits);
}

// ---- Splitters ----

Status ZoneSplitSingleHit(RepositionContext& c, RepositionWorkRecord& record, std::int16_t& state) {
    BindWorkEntity(c.run, record.Entity);
    // Where a move ends; binding has copied a punch's hit there too.
    const Point at = LineFields(record.Entity).End();
    // A move is judged by its end point alone, so one that merely passes over a clamp goes to the
    // output.
    if (OnClamp(c.run, record, at.X, at.Y)) return ToClampFile(c, record, state);
    if (Status st = WriteOutputRecord(c, record.Entity); !st) return st;
    state = kPieceToOutput;
    return Status::Success();
}

// Looks for a hit on a clamp first, so that a pattern without one is written whole, end action
// included. Otherwise it is cut into runs of neighbouring hits: those off the clamps go to the
// output, those on a clamp to the clamp file. X is not checked against the zone here, so the hits
// must already lie in it.
Status ClampSplitLinearPattern(RepositionContext& c, RepositionWorkRecord& record, std::int16_t& state) {
    RepositionRun& run = c.run;
    BindWorkEntity(run, record.Entity);
    const DrawingEntity& e = record.Entity;
    // A nibbled line profile comes here too: its first hit is its working start.
    const LinearPatternFields pattern(e);
    const double x0 = pattern.FirstHit().X;
    const double y0 = pattern.FirstHit().Y;
    const double pitch = pattern.Pitch();
    const double angle = pattern.Direction();
    const int n = pattern.HitCount();
    const auto hitOnClamp = [&](int k) {
        double x = 0;
        double y = 0;
        LinearHit(x0, y0, k, pitch, angle, run.Polar, x, y);
        return OnClamp(run, record, x, y);
    };

    bool any = false;
    for (int k = 0; k < n && !any; ++k) any = hitOnClamp(k);
    if (!any) {
        if (Status st = WriteOutputRecord(c, record.Entity); !st) return st;
        state = kPieceToOutput;
        return Status::Success();
    }

    // One piece record serves every run of hits.
    RepositionWorkRecord piece;
    ClearEntity(piece.Entity);
    CopyToolAndClampZone(record, piece);
    int start = 0;
    bool clamped = hitOnClamp(0);
    if (clamped) run.ZoneHasClampHits = true;
    state = clamped ? kPieceOnClamp : kPieceToOutput;
    // k goes one past the last hit so that the final run is written too. With n = 5 and hits 2 and
    // 3 on a clamp, k = 2 writes two hits from hit 0 to the output, k = 4 writes two from hit 2 to
    // the clamp file, and k = 5 writes hit 4 as a Punch.
    for (int k = 1; k <= n; ++k) {
        if (k < n && hitOnClamp(k) == clamped) continue;
        double x = 0;
        double y = 0;
        LinearHit(x0, y0, start, pitch, angle, run.Polar, x, y);
        MakeHitRun(piece, x, y, k - start, pitch, angle, run.Polar);
        if (clamped) {
            if (Status st = ToClampFile(c, piece, state); !st) return st;
        } else if (Status st = WriteOutputRecord(c, piece.Entity); !st) {
            return st;
        }
        start = k;
        clamped = !clamped;
    }

    // The pattern's end action goes with the last piece punched, the last one on a clamp.
    RepositionWorkRecord last;
    // The scan found a hit on a clamp, so at least one piece of this pattern is in the file and
    // the count is the number of the last one.
    if (!run.ClampHits.Read(run.ClampHitCount, last)) return Fail(run.ClampHits);
    CopyEndAction(e.EndAction, last.Entity.EndAction);
    BindEntity(last.Entity, run.Bind);
    if (!run.ClampHits.Write(run.ClampHitCount, last)) return Fail(run.ClampHits);
    // This holds even if the last run went to the output, so that a dwell, part chute or stop
    // comes after the clamp pieces.
    state = kPieceOnClamp;
    return Status::Success();
}

// Inside the zone only the clamps matter. Otherwise RouteOf has made sure that the box crosses
// just one zone bound, and X runs one way along a straight line, so the hits change side at most
// once and two pieces are enough.
Status ZoneSplitLinearPattern(RepositionContext& c, RepositionWorkRecord& record, int mode, std::int16_t& state) {
    if (mode == kSplitInside) return ClampSplitLinearPattern(c, record, state);
    RepositionRun& run = c.run;
    BindWorkEntity(run, record.Entity);
    const DrawingEntity& e = record.Entity;
    const LinearPatternFields pattern(e);
    const double x0 = pattern.FirstHit().X;
    const double y0 = pattern.FirstHit().Y;
    const double pitch = pattern.Pitch();
    const double angle = pattern.Direction();
    const int n = pattern.HitCount();
    const auto hitInZone = [&](int k) {
        double x = 0;
        double y = 0;
        LinearHit(x0, y0, k, pitch, angle, run.Polar, x, y);
        return InZone(run, x);
    };

    // The pattern is cut once, where its hits first change side.
    const bool startsInZone = hitInZone(0);
    int cut = 0;
    // The search starts at hit 1, so cut = 0 can only mean that no hit changes side. With ZoneEnd
    // at 1000 and six hits from X 850 at pitch 100, hits 0 and 1 are in the zone and cut is 2; run
    // the other way, from 1350 down to 850, cut is 4.
    for (int k = 1; k < n && cut == 0; ++k) {
        if (hitInZone(k) != startsInZone) cut = k;
    }
    std::int16_t inner = state;
    if (cut == 0) {
        if (startsInZone) {
            if (Status st = ClampSplitLinearPattern(c, record, inner); !st) return st;
        } else if (Status st = ToDeferred(c, record, inner); !st) {
            return st;
        }
    } else {
        RepositionWorkRecord now;
        RepositionWorkRecord later;
        const int nowFirst = startsInZone ? 0 : cut;
        const int nowHits = startsInZone ? cut : n - cut;
        const int laterFirst = startsInZone ? cut : 0;
        const int laterHits = startsInZone ? n - cut : cut;
        FreshRun(record, later, x0, y0, laterFirst, laterHits, pitch, angle, run.Polar);
        // The deferred piece is punched last, whichever end of the pattern it holds, so it carries
        // the end action.
        CopyEndAction(e.EndAction, later.Entity.EndAction);
        FreshRun(record, now, x0, y0, nowFirst, nowHits, pitch, angle, run.Polar);
        if (startsInZone) {
            if (Status st = PunchNow(c, now, nowHits, inner); !st) return st;
            if (Status st = ToDeferred(c, later, inner); !st) return st;
        } else {
            if (Status st = ToDeferred(c, later, inner); !st) return st;
            if (Status st = PunchNow(c, now, nowHits, inner); !st) return st;
        }
    }
    // The states of the single pieces stay in inner. After a cut the end action waits with the
    // deferred piece, and followers must wait behind it.
    state = kPieceDeferred;
    return Status::Success();
}

// Walks the hits twice, once to look for clamps and once to write each row as a linear pattern.
// With 3 hits per row, 2 rows, pitch 10, row pitch 20 and direction 0 from (0, 0), the first row
// ends at (20, 0) and the second runs from (20, 20) back to (0, 20).
Status ClampSplitGridPattern(RepositionContext& c, RepositionWorkRecord& record, std::int16_t& state) {
    RepositionRun& run = c.run;
    BindWorkEntity(run, record.Entity);
    const DrawingEntity& e = record.Entity;
    const GridFields grid(e);
    const double pitch = grid.Pitch();
    const double rowStep = grid.RowPitch();
    const double angle = grid.RowDirection();
    const int perRow = grid.HitsPerRow();
    const int rows = grid.Rows();
    // Stays fixed while d turns by 180 degrees after each row, so the rows keep advancing to the
    // same side.
    const double across = NormaliseAngle(angle + 90);
    const auto step = [&](double& x, double& y, double length, double direction) {
        double dx = 0;
        double dy = 0;
        PolarToCartesian(length, direction, dx, dy, run.Polar);
        x += dx;
        y += dy;
    };

    // Serpentine: each row walked hit by hit, the next row begun one row distance across.
    bool any = false;
    {
        double x = grid.FirstHit().X;
        double y = grid.FirstHit().Y;
        double d = angle;
        for (int row = 1; row <= rows && !any; ++row) {
            any = OnClamp(run, record, x, y);
            for (int i = 1; i < perRow && !any; ++i) {
                step(x, y, pitch, d);
                any = OnClamp(run, record, x, y);
            }
            if (row < rows) step(x, y, rowStep, across);
            d = NormaliseAngle(d + 180);
        }
    }
    if (!any) {
        if (Status st = WriteOutputRecord(c, record.Entity); !st) return st;
        state = kPieceToOutput;
        return Status::Success();
    }

    RepositionWorkRecord piece;
    ClearEntity(piece.Entity);
    CopyToolAndClampZone(record, piece);
    double x = grid.FirstHit().X;
    double y = grid.FirstHit().Y;
    double d = angle;
    for (int row = 1; row <= rows; ++row) {
        DrawingEntity& p = piece.Entity;
        const LinearPatternFields line(p);
        double xEnd = 0;
        double yEnd = 0;
        PolarToCartesian(static_cast<double>(perRow - 1) * pitch, d, xEnd, yEnd, run.Polar);
        p.EntityCode = kCodeLinearPattern;
        p.EntityName = FixedName("Linear Pattern");
        line.FirstHit() = Point{static_cast<float>(x), static_cast<float>(y)};
        line.LastHit() = Point{static_cast<float>(x + xEnd), static_cast<float>(y + yEnd)};
        line.Length() = static_cast<float>(static_cast<double>(perRow - 1) * pitch);
        line.Pitch() = static_cast<float>(pitch);
        line.Direction() = static_cast<float>(d);
        line.HitCount() = static_cast<std::int16_t>(perRow);
        // One piece record serves all rows, so an action copied earlier would stay on the rows
        // after it.
        if (row == rows) CopyEndAction(e.EndAction, p.EndAction);
        if (Status st = ClampSplitLinearPattern(c, piece, state); !st) return st;
        // Stepped hit by hit as in the scan above, so that both walks round alike and begin the
        // next row at the same place.
        for (int i = 1; i < perRow; ++i) step(x, y, pitch, d);
        if (row < rows) step(x, y, rowStep, across);
        d = NormaliseAngle(d + 180);
    }
    // The last row may have gone to the output while an earlier one left pieces in the clamp file;
    // followers must come after those.
    if (run.ZoneHasClampHits) state = kPieceOnClamp;
    return Status::Success();
}

// ---- The pass ----

double RepositionX(const RepositionContext& c, double move, bool intermediate) {
    const RepositionRun& run = c.run;
    const double s = RepositionStroke(c.suite);
    const double size = std::fabs(move);
    double x = 0;
    // The position depends on whether the move is below a quarter of the stroke, below half or
    // longer. With a zone from 0 to 2000, no travel offset and a stroke of 2000, a move of 400
    // gives 1400, 800 gives 1200 and 1500 gives 1500.
    if (!intermediate) {
        if (size < s / 4) x = run.ZoneStart + run.TravelOffset + s / 2 + move;
        else if (size < s / 2) x = run.ZoneEnd - move;
        else x = run.ZoneStart + run.TravelOffset + move;
    } else if (move < 0) {
        // A backward dodge mirrors the forward one: in the same zone -400 gives 600, -800 gives
        // 800 and -1500 gives 500.
        if (size < s / 4) x = run.ZoneEnd - s / 2 + move;
        else if (size < s / 2) x = run.ZoneStart - move;
        else x = run.ZoneEnd + move;
    } else {
        if (size < s / 4) x = run.ZoneStart + s / 2 + move;
        else if (size < s / 2) x = run.ZoneEnd - move;
        else x = run.ZoneStart + move;
    }
    // The upper limit comes last and wins if the two conflict. With a margin of 50 on a sheet of
    // 1300, the 1400 above becomes 1250.
    if (x < run.EndMargin) x = run.EndMargin;
    if (x + run.EndMargin > run.SheetX) x = run.SheetX - run.EndMargin;
    return x;
}

// Call this after the zone has moved, since it stores the new bounds. The distance is written with
// its sign turned: a move of 300 becomes -300.
void MakeRepositionRecord(const RepositionRun& run, double x, double move, DrawingEntity& record) {
    ClearEntity(record);
    record.EntityCode = kCodeReposition;
    record.EntityName = FixedName("Reposition");
    const PointEntityFields reposition(record);
    reposition.Position() = Point{static_cast<float>(x), static_cast<float>(run.RepositionY)};
    reposition.MoveDistance() = static_cast<float>(-move);
    reposition.SecondTravel() = 2.0F;
    reposition.ZoneStartAfter() = static_cast<float>(run.ZoneStart);
    reposition.ZoneEndAfter() = static_cast<float>(run.ZoneEnd);
    reposition.ThirdTravel() = -2.0F;
}

namespace {

// The zone, and the clamps with it, moves on by `move`; the record tells the machine.
Status MoveZone(RepositionContext& c, double move, bool intermediate) {
    RepositionRun& run = c.run;
    // Taken before the bounds change, because the position is measured from the zone being left.
    const double x = RepositionX(c, move, intermediate);
    run.ZoneStart += move;
    run.ZoneEnd += move;
    for (int i = 1; i <= run.ClampsInUse && i <= 4; ++i) {
        RunClamp& clamp = run.MachineClamps[static_cast<std::size_t>(i)];
        clamp.Position = static_cast<float>(clamp.Position + move);
    }
    DrawingEntity record;
    MakeRepositionRecord(run, x, move, record);
    if (Status st = WriteOutputRecord(c, record); !st) return st;
    run.RepositionsPresent = true;
    return Status::Success();
}

}  // namespace

// Makes up for a dodge already done, so that both moves together equal the planned one. For a
// planned 200, a forward dodge of 80 leaves 120 and a backward dodge of 150 leaves 350. ZoneIndex
// must already be raised, as the first move is number 1.
Status WriteReposition(RepositionContext& c, bool dodgeBackward) {
    RepositionRun& run = c.run;
    double move = run.RepositionMoves[static_cast<std::size_t>(run.ZoneIndex)];
    if (run.ZoneHasClampHits) move = dodgeBackward ? move + run.DodgeMove : move - run.DodgeMove;
    if (move <= 0) return Status::Success();
    return MoveZone(c, move, false);
}

Status WriteZoneReposition(RepositionContext& c, bool dodgeBackward) {
    RepositionRun& run = c.run;
    // After the last zone no reposition follows that could take up the rest of a forward dodge, so
    // the dodge goes backward.
    const double move = run.ZoneIndex <= run.RepositionCount && !dodgeBackward ? run.DodgeMove : -run.DodgeMove;
    if (Status st = MoveZone(c, move, true); !st) return st;
    WorkRecordFile& clampHits = run.ClampHits;
    if (!clampHits.Open(run.Files.RepositionWork(3))) return Fail(clampHits);
    // These pieces reach the output only now, behind the dodge record, so that the clamps have
    // moved before they are punched.
    for (std::int32_t i = 1; i <= clampHits.RecordsOnFile(); ++i) {
        if (!clampHits.Read(i, run.WorkRecord)) return Fail(clampHits);
        if (!ZoneEntityCode(run.WorkRecord.Entity.EntityCode)) continue;
        if (Status st = WriteOutputRecord(c, run.WorkRecord.Entity); !st) return st;
    }
    clampHits.Close();
    return Status::Success();
}

// Moves and single hits are never cut, so mode does not matter to them. For line and arc codes the
// tool decides: shape code P is cut as a profile, any other as a run of hits. ProcessEntities
// sends no followers here.
Status ZoneSplitEntity(RepositionContext& c, const ZoneSplitters& splitters, RepositionWorkRecord& record, int mode,
                       std::int16_t& state) {
    const bool profile = record.Entity.Tool.ShapeCode == "P";
    switch (record.Entity.EntityCode) {
        case kCodeMove:
        case kCodePunch:
            return ZoneSplitSingleHit(c, record, state);
        case kCodeLineProfile:
        case kCodeLinearPattern:
            if (profile) return splitters.LineProfile(c, record, mode, state);
            return ZoneSplitLinearPattern(c, record, mode, state);
        case kCodeArcProfile:
        case kCodeArcPattern:
            if (profile) return splitters.ArcProfile(c, record, mode, state);
            return splitters.ArcPattern(c, record, mode, state);
        case kCodeGridPattern:
            return splitters.GridPattern(c, record, mode, state);
        default:
            return Status::Success();
    }
}

namespace {

// What the zone does with an entity: by its code, the state of the entity before it (for a
// follower) and its X extent against the zone.
enum class Route { Nothing, Output, Deferred, ClampFile, Defer, Inside, AtStart, AtEnd };

// In a zone from 1000 to 2000, a box from 1200 to 1800 is Inside, 900 to 1100 is AtStart and 1900
// to 2100 is AtEnd. One from 900 to 2100 crosses both bounds and is deferred whole, like a box
// outside the zone. A box ending exactly on ZoneStart still counts as AtStart.
Route RouteOf(const RepositionRun& run, std::int16_t code, double lo, double hi) {
    if (FollowerCode(code)) {
        if (run.EntityState == kPieceToOutput) return Route::Output;
        if (run.EntityState == kPieceDeferred) return Route::Deferred;
        if (run.EntityState == kPieceOnClamp) return Route::ClampFile;
        return Route::Nothing;
    }
    if (!ZoneEntityCode(code)) return Route::Nothing;
    if (hi <= run.ZoneEnd) {
        if (lo >= run.ZoneStart) return Route::Inside;
        if (hi < run.ZoneStart) return Route::Defer;
        return Route::AtStart;
    }
    if (lo > run.ZoneEnd || lo < run.ZoneStart) return Route::Defer;
    return Route::AtEnd;
}

}  // namespace

Status ProcessEntities(RepositionContext& c, const ZoneSplitters& splitters, RepositionWorkRecord& record) {
    RepositionRun& run = c.run;
    std::int16_t& state = run.EntityState;
    if (state == 0) state = kPieceToOutput;
    switch (RouteOf(run, record.Entity.EntityCode, record.ExtentMinX, record.ExtentMaxX)) {
        case Route::Nothing: return Status::Success();
        case Route::Output: return WriteOutputRecord(c, record.Entity);
        // A follower leaves the state as it is, so a dwell and a stop after it both go where the
        // entity before them went.
        case Route::Deferred: return WriteWorkRecord(c, record, run.Deferred, run.DeferredCount);
        case Route::ClampFile: return WriteWorkRecord(c, record, run.ClampHits, run.ClampHitCount);
        case Route::Defer: return ToDeferred(c, record, state);
        case Route::Inside: return ZoneSplitEntity(c, splitters, record, kSplitInside, state);
        case Route::AtStart: return ZoneSplitEntity(c, splitters, record, kSplitAtStart, state);
        case Route::AtEnd: return ZoneSplitEntity(c, splitters, record, kSplitAtEnd, state);
    }
    return Status::Success();
}

namespace {

// ProcessEntities for a settled record that only waits again: its bytes go back unchanged, as
// binding would leave them. False when the record takes any other way.
bool WaitsUnchanged(RepositionRun& run, const char* bytes, bool& failed) {
    // The route must be chosen just as in ProcessEntities, this starting state included, or a
    // settled record would be treated differently from an unsettled one.
    if (run.EntityState == 0) run.EntityState = kPieceToOutput;
    const Route route = RouteOf(run, fieldbytes::LoadInteger(bytes + kCodeAt), fieldbytes::LoadSingle(bytes + kMinXAt),
                                fieldbytes::LoadSingle(bytes + kMaxXAt));
    if (route != Route::Defer && route != Route::Deferred) return false;
    // A failed write also returns true, with the count unchanged, so the caller has to look at
    // failed before going on to the next record.
    failed = !run.Deferred.WriteBytes(run.DeferredCount + 1, bytes, true);
    if (failed) return true;
    ++run.DeferredCount;
    if (route == Route::Defer) run.EntityState = kPieceDeferred;
    return true;
}

}  // namespace

// The deferred file must hold the entities on entry, as the first zone loads its input from it.
// ZoneIndex is raised in the middle of each round and then numbers the move that ends the zone.
// With RepositionCount = 2 there are three rounds, the third without a reposition.
Status RunZonePass(RepositionContext& c, const ZoneSplitters& splitters) {
    RepositionRun& run = c.run;
    const std::string deferredPath = run.Files.RepositionWork(2);
    const std::string clampPath = run.Files.RepositionWork(3);
    run.ZoneIndex = 0;
    do {
        run.ZoneHasClampHits = false;

        // The zone's input: what waits, with its X extent taken afresh.
        if (run.Deferred.IsOpen()) run.Deferred.Close();
        if (!run.Deferred.Open(deferredPath, true)) return Fail(run.Deferred);
        run.DeferredCount = 0;
        run.ZoneInputCount = 0;
        const std::int32_t waiting = run.Deferred.RecordsOnFile();
        std::array<char, RepositionWorkRecord::kSize> bytes{};
        for (std::int32_t i = 1; i <= waiting; ++i) {
            if (!run.Deferred.ReadBytes(i, bytes.data())) return Fail(run.Deferred);
            if (!ZoneEntityCode(fieldbytes::LoadInteger(bytes.data() + kCodeAt))) continue;
            if (run.Deferred.Settled(i)) {
                // Binding would leave it as it is: the bytes go over with the box's X taken afresh.
                std::memcpy(bytes.data() + kMinXAt, bytes.data() + kBoxLowXAt, 4);
                std::memcpy(bytes.data() + kMaxXAt, bytes.data() + kBoxHighXAt, 4);
                if (!run.ZoneInput.WriteBytes(run.ZoneInputCount + 1, bytes.data(), true)) return Fail(run.ZoneInput);
                ++run.ZoneInputCount;
                continue;
            }
            RepositionWorkRecord::Decode(bytes.data(), run.WorkRecord);
            // RouteOf is given these two fields and not the box, so they have to be brought up to
            // date here.
            run.WorkRecord.ExtentMinX = run.WorkRecord.Entity.Extent1(1).X;
            run.WorkRecord.ExtentMaxX = run.WorkRecord.Entity.Extent1(2).X;
            if (Status st = WriteWorkRecord(c, run.WorkRecord, run.ZoneInput, run.ZoneInputCount); !st) return st;
        }
        // The input is written from record 1 again in each zone without being recreated here, so
        // this count, not the length of the file, tells which records belong to the zone.
        run.ZoneRecordCount = run.ZoneInputCount;
        run.Deferred.Close();

        // Recreated only once all waiting records are in the zone input; the loop below fills it
        // with what this zone leaves over.
        if (!run.Deferred.Create(deferredPath)) return Fail(run.Deferred);
        if (!run.ClampHits.Create(clampPath)) return Fail(run.ClampHits);
        run.DeferredCount = 0;
        run.ClampHitCount = 0;

        for (std::int32_t i = 1; i <= run.ZoneRecordCount; ++i) {
            if (!run.ZoneInput.ReadBytes(i, bytes.data())) return Fail(run.ZoneInput);
            if (run.ZoneInput.Settled(i)) {
                bool failed = false;
                if (WaitsUnchanged(run, bytes.data(), failed)) {
                    if (failed) return Fail(run.Deferred);
                    continue;
                }
                NoteSettled(run, bytes.data());
            }
            RepositionWorkRecord::Decode(bytes.data(), run.WorkRecord);
            if (Status st = ProcessEntities(c, splitters, run.WorkRecord); !st) return st;
        }
        // The clamp file is closed here because WriteZoneReposition opens it again for reading.
        if (!run.ClampHits.Close()) return Fail(run.ClampHits);
        if (!run.Deferred.Close()) return Fail(run.Deferred);
        ++run.ZoneIndex;

        bool dodgeBackward = false;
        // The dodge goes backward when it would use up more than half of the next move. With a
        // move of 200, a dodge of 80 goes forward and one of 150 goes backward.
        if (run.ZoneIndex <= run.RepositionCount)
            dodgeBackward = run.DodgeMove > run.RepositionMoves[static_cast<std::size_t>(run.ZoneIndex)] / 2;
        if (run.ZoneHasClampHits) {
            if (Status st = WriteZoneReposition(c, dodgeBackward); !st) return st;
        }
        if (run.ZoneIndex <= run.RepositionCount) {
            if (Status st = WriteReposition(c, dodgeBackward); !st) return st;
        }
        c.ui.ProcessEvents();
    } while (run.ZoneIndex <= run.RepositionCount);

    // Nothing may be left behind while the flag says the drawing was written.
    if (run.DeferredCount > 0) return StopReposition(c, RepositionNotPossibleText("Part Cannot Be Divided Into Zones"));
    return Status::Success();
}

}  // namespace tarnivex
