/*
 * Walks the drawing once, record by record, and turns it into a work record for each kept entity,
 * a hit point for each hit inside the clamp band, and the sheet, part and clamp figures held in
 * the run. AnalyseSheet drives the pass: KeptForReposition filters, MakeWorkRecord resets the
 * run's one shared record, StationClampZone sizes the band for the entity's station, and
 * ForEachClampBandHit hands positions back through a callback that tests and stores them. The
 * clamp figures come last, because they rest on the largest half width met over the whole drawing.
 */
#include "program/reposition/sheet_analysis.h"

#include <algorithm>
#include <string>

#include "common/text_format.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "platform/ui.h"

namespace tarnivex {
namespace {

// Asked for the two profile codes only; a line or arc pattern with the same letter still has its
// hits walked.
bool CutByTheCuttingTool(const DrawingEntity& e) { return e.Tool.ShapeCode == "P"; }


}  // namespace

// The type number is the index into the table itself, so slot 0 is passed over. A number past the
// end gives 0 and 0 just as one below 1 does, so the caller can't tell the two apart from the
// result.
void StationClampZone(const Suite& suite, std::int16_t typeNumber, float& halfWidth, float& depth) {
    halfWidth = 0;
    depth = 0;
    if (typeNumber < 1 || typeNumber >= static_cast<std::int16_t>(suite.Stations.StationTypes.size())) return;
    const StationType& type = suite.Stations.StationTypes[static_cast<std::size_t>(typeNumber)];
    halfWidth = ClampZoneHalfWidth(type);
    depth = ClampZoneDepth(type);
}

// Sets each field, since the record is reused and would otherwise carry the previous entity's
// figures along. The extents start inverted, minimum above maximum, which marks them as not yet
// set.
void MakeWorkRecord(const DrawingEntity& entity, RepositionWorkRecord& record) {
    CopyEntity(entity, record.Entity);
    record.ClampZoneHalfWidth = 0;
    record.ClampZoneDepth = 0;
    record.ExtentMinX = 10000;
    record.ExtentMaxX = -100;
}

// A move is kept even without a tool; the other listed codes need one defined. A new entity code
// is dropped until it is listed here.
bool KeptForReposition(const DrawingEntity& entity) {
    switch (entity.EntityCode) {
        case kCodeMove:
            return true;
        case kCodeLineProfile:
        case kCodeArcProfile:
        case kCodePunch:
        case kCodeLinearPattern:
        case kCodeGridPattern:
        case kCodeArcPattern:
        case kCodeDwell:
        case kCodePartChute:
        case kCodeStop:
            return entity.Tool.Defined != 0;
        default:
            return false;
    }
}

// Calls hit once for each position, in walking order, and can't be stopped early: a callback that
// has seen enough must ignore the rest itself.
void ForEachClampBandHit(const DrawingEntity& e, PolarForm polar, const std::function<void(double, double)>& hit) {
    double dx = 0;
    double dy = 0;
    switch (e.EntityCode) {
        case kCodePunch:
        case kCodeDwell:
        case kCodePartChute:
        case kCodeStop: {
            const Point at = e.EntityCode == kCodePunch ? PunchFields(e).Hit() : PointEntityFields(e).Position();
            hit(at.X, at.Y);
            return;
        }
        case kCodeLineProfile:
        case kCodeLinearPattern: {
            if (e.EntityCode == kCodeLineProfile && CutByTheCuttingTool(e)) return;
            // The hits of a nibbled line run from its working start, those of a pattern from
            // its first hit: the same field.
            const LineFields line(e);
            // The first hit lies on the start itself, so hit k is k - 1 pitches away: three hits
            // at pitch 10 stand at 0, 10 and 20.
            for (int k = 1; k <= line.HitCount(); ++k) {
                PolarToCartesian(static_cast<double>(k - 1) * line.Pitch(), line.Direction(), dx, dy, polar);
                hit(line.WorkStart().X + dx, line.WorkStart().Y + dy);
            }
            return;
        }
        case kCodeArcProfile:
        case kCodeArcPattern: {
            if (e.EntityCode == kCodeArcProfile && CutByTheCuttingTool(e)) return;
            const ArcFields arc(e);
            for (int k = 1; k <= arc.HitCount(); ++k) {
                // Each angle is worked out from the start angle rather than from the previous hit,
                // so rounding does not add up: from 30 with a step of 15, the third hit is at 60.
                const double angle =
                    static_cast<double>(arc.WorkStartAngle()) + static_cast<double>(k - 1) * arc.AngleStep();
                PolarToCartesian(arc.WorkRadius(), angle, dx, dy, polar);
                hit(arc.Centre().X + dx, arc.Centre().Y + dy);
            }
            return;
        }
        case kCodeGridPattern: {
            // Row by row in a serpentine, each new position tested as it is reached.
            const GridFields grid(e);
            double x = grid.FirstHit().X;
            double y = grid.FirstHit().Y;
            hit(x, y);
            double direction = grid.RowDirection();
            // Fixed from the first row's direction. Taken from the running direction, which turns
            // round after each row, it would send every second row step back again.
            const double rowStep = NormaliseAngle(static_cast<double>(grid.RowDirection()) + 90);
            const int rows = grid.Rows();
            for (int row = 1; row <= rows; ++row) {
                // The row's first hit is already reported, by the call above or by the row change
                // below, so only HitsPerRow - 1 steps remain. With 2 rows of 3, pitch 10 and row
                // pitch 20, along X and then Y from 0,0: (0,0) (10,0) (20,0) (20,20) (10,20)
                // (0,20).
                for (int step = 1; step < grid.HitsPerRow(); ++step) {
                    PolarToCartesian(grid.Pitch(), direction, dx, dy, polar);
                    x += dx;
                    y += dy;
                    hit(x, y);
                }
                if (row < rows) {
                    PolarToCartesian(grid.RowPitch(), rowStep, dx, dy, polar);
                    x += dx;
                    y += dy;
                    hit(x, y);
                }
                direction = NormaliseAngle(direction + 180);
            }
            return;
        }
        default:
            return;
    }
}

Status AnalyseSheet(RepositionContext& c) {
    RepositionRun& run = c.run;
    const Suite& suite = c.suite;

    DrawingFile source;
    DrawingHeader header;
    if (!source.Open(run.RepoSrcPath, DrawingFile::Mode::Read) || !source.Read(1, header)) return source.Failure();
    run.SheetX = HeaderFields(header).SheetX();
    run.SheetY = HeaderFields(header).SheetY();

    // A short sheet leaves the last clamps out. The limits already carry the clamp shift.
    const auto reachesClamp = [&](int clamp) {
        // Reaching the limit exactly is enough: with a half width of 50 and a minimum position of
        // 500, a sheet of 550 reaches the clamp and one of 549 does not.
        return !(run.SheetX < run.ClampHalfWidth + run.MachineClamps[static_cast<std::size_t>(clamp)].MinPosition);
    };
    // Clamp 4 is tested before clamp 3, so that the smaller count wins when both are out of reach.
    // When all are reached, ClampsInUse keeps the value it came with.
    if (suite.ClampCount == 4) {
        if (!reachesClamp(4)) run.ClampsInUse = 3;
        if (!reachesClamp(3)) run.ClampsInUse = 2;
    } else if (suite.ClampCount == 3) {
        if (!reachesClamp(3)) run.ClampsInUse = 2;
    }

    run.Deferred.Close();
    HitPointFile hits;
    if (!run.Deferred.Create(run.Files.RepositionWork(2))) return run.Deferred.Failure();
    if (!hits.Create(run.Files.RepositionWork(5))) return hits.Failure();
    // Inverted start values, so that the first kept record's extents replace them.
    run.PartMinX = 10000;
    run.PartMinY = 10000;
    run.PartMaxX = -100;
    run.PartMaxY = -100;
    run.HitPointCount = 0;
    run.MaxZoneDepth = 0;
    run.DeferredCount = 0;
    double largestHalfWidth = 0;

    DrawingEntity entity;
    // Record 1 is the header read above; entities start at 2.
    for (std::int32_t n = 2; n <= source.RecordsOnFile(); ++n) {
        if (!source.Read(n, entity)) return source.Failure();
        if (!KeptForReposition(entity)) continue;

        RepositionWorkRecord& record = run.WorkRecord;
        MakeWorkRecord(entity, record);
        const std::int16_t type = entity.Tool.Station.TypeNumber;
        // Must come before StationClampZone, which would quietly give such a type a band of depth
        // 0. Types below 1 pass and do get that empty zone.
        if (type >= static_cast<std::int16_t>(suite.Stations.StationTypes.size())) {
            run.Deferred.Close();
            hits.Close();
            return StopReposition(c, "Auto-Reposition Not Possible\nStation Type " + IntegerText(type) + " Of Record " +
                                         LongText(n) + " Is Beyond The Station Table");
        }
        StationClampZone(suite, type, record.ClampZoneHalfWidth, record.ClampZoneDepth);
        record.ExtentMinX = entity.Extent1(1).X;
        record.ExtentMaxX = entity.Extent1(2).X;

        if (record.ExtentMinX < run.PartMinX) run.PartMinX = record.ExtentMinX;
        if (record.ExtentMaxX > run.PartMaxX) run.PartMaxX = record.ExtentMaxX;
        if (entity.Extent1(1).Y < run.PartMinY) run.PartMinY = entity.Extent1(1).Y;
        if (entity.Extent1(2).Y > run.PartMaxY) run.PartMaxY = entity.Extent1(2).Y;

        bool marked = false;
        bool written = true;
        const double depth = record.ClampZoneDepth;
        // A hit exactly at the depth is outside the band: with a depth of 80, 79.9 is stored and
        // 80 is not. After a failed write the remaining hits are skipped, and the count moves only
        // on success, so it stays equal to the number of the last record written.
        ForEachClampBandHit(entity, run.Polar, [&](double x, double y) {
            if (!written || !(y < depth)) return;
            run.HitRecord = HitPoint{static_cast<float>(x), record.ClampZoneHalfWidth};
            written = hits.Write(run.HitPointCount + 1, run.HitRecord);
            if (written) ++run.HitPointCount;
            marked = true;
        });
        if (!written) return hits.Failure();
        // Stations whose hits all stay clear of the band must not enlarge the clamp figures
        // derived below.
        if (marked) {
            run.MaxZoneDepth = std::max<double>(run.MaxZoneDepth, record.ClampZoneDepth);
            largestHalfWidth = std::max<double>(largestHalfWidth, record.ClampZoneHalfWidth);
        }
        if (Status st = WriteWorkRecord(c, record, run.Deferred, run.DeferredCount); !st) return st;
    }

    // Writes are buffered, so a full disk may show only at the close; success can't be reported
    // before both closes are checked.
    if (!hits.Close()) return hits.Failure();
    if (!run.Deferred.Close()) return run.Deferred.Failure();
    source.Close();

    // A largest half width of 60 gives a dodge of 120, a clearance of 240 and an inset of 180.
    // Clearance and inset are then raised to their minimums, which alone decide when no hit lay in
    // the band.
    run.DodgeMove = 2 * largestHalfWidth;
    run.ClampClearance = 2 * run.DodgeMove;
    if (run.ClampClearance < MinimumClampGap(suite)) run.ClampClearance = MinimumClampGap(suite);
    run.ClampInset = 3 * largestHalfWidth;
    if (run.ClampInset < run.MachineClamps[1].MinPosition) run.ClampInset = run.MachineClamps[1].MinPosition;
    run.ZoneRecordCount = run.DeferredCount;

    // The zone still starts at the X axis minimum, against which the Y minimum is tested too.
    if (run.PartMinX < run.ZoneStart || run.PartMinY < run.ZoneStart || run.PartMaxX > run.SheetX + run.TravelOffset ||
        run.PartMaxY > YAxisMaximum(suite)) {
        return StopReposition(c, "Auto-Reposition Not Possible\nDue To Punches Off The Sheet");
    }
    return Status::Success();
}

}  // namespace tarnivex
