/*
 * Places two to four clamps along the sheet, plans the X moves for a part that reaches past the
 * zone's end, and builds the report when no layout works. CalculateClampPositions drives this:
 * PrepareClampSearch sets a default layout and the moves, hands over to the search passed in, and
 * tries a fallback layout if that finds no place. Positions and moves are shared through
 * RepositionRun, which the search may change, so they must be set before it is called. ClampLayout
 * carries the verdict on to the failure text and flag.
 */
#include "program/reposition/clamp_calculation.h"

#include <cmath>
#include <cstddef>

#include "common/numbers.h"
#include "common/text_format.h"

namespace tarnivex {
namespace {

// The search keeps the same limit as kMostStoredMoves in clamp_search.cpp; both must change
// together with the size of RepositionMoves.
constexpr int kMaxMoves = 60;

// Clamps are numbered 1 to n and the number is the array index, so element 0 is not used here.
RunClamp& Clamp(RepositionRun& run, int i) { return run.MachineClamps[static_cast<std::size_t>(i)]; }
double P(RepositionRun& run, int i) { return Clamp(run, i).Position; }
void SetP(RepositionRun& run, int i, double value) { Clamp(run, i).Position = static_cast<float>(value); }

// Inner clamps always follow the first and the last.
void SetInnerClamps(RepositionRun& run, int n) {
    // With ends at 100 and 1000, three clamps put the inner one at 550, four put them at 400 and
    // 700. Two clamps have no inner one.
    const double first = P(run, 1);
    const double last = P(run, n);
    if (n == 3) {
        SetP(run, 2, first + (last - first) / 2);
    } else if (n == 4) {
        SetP(run, 2, first + (last - first) / 3);
        SetP(run, 3, last - (last - first) / 3);
    }
}

void LimitClamp(RepositionRun& run, int i) {
    RunClamp& clamp = Clamp(run, i);
    if (clamp.Position < clamp.MinPosition) clamp.Position = clamp.MinPosition;
    if (clamp.Position > clamp.MaxPosition) clamp.Position = clamp.MaxPosition;
}

void LimitClamps(RepositionRun& run, int n) {
    for (int i = 1; i <= n; ++i) LimitClamp(run, i);
}

// A neighbouring pair closer than `gap`, the distance taken as a Single.
bool ShortGap(RepositionRun& run, int n, double gap) {
    // The distance is signed, so a clamp standing beyond its right-hand neighbour gives a negative
    // distance and also counts as too close.
    for (int i = 1; i < n; ++i) {
        const float distance = static_cast<float>(P(run, i + 1) - P(run, i));
        if (static_cast<double>(distance) < gap) return true;
    }
    return false;
}

double Floor(double value) { return std::floor(value); }

std::string LengthText(double mm, bool imperial) {
    if (imperial) return FormatDecimal(RoundHalfEven(mm / 25.4, 4), -1) + "\"";
    return FormatDecimal(RoundHalfEven(mm, 3), -1) + "mm";
}

const char* StripWording(int clamps) { return clamps == 4 ? "Insure Clamp Strip of " : "Add Clamp Strip of "; }

}  // namespace

std::string RepositionNotPossibleText(const std::string& cause) { return "Auto-Reposition Not Possible\n\n" + cause; }

Status PrepareClampSearch(RepositionContext& c, int n, const ClampSearch& search, ClampLayout& layout) {
    RepositionRun& run = c.run;
    const Suite& suite = c.suite;
    const double sheetX = run.SheetX;
    const double minGap = MinimumClampGap(suite);
    RunClamp& last = Clamp(run, n);

    layout.RequiredLength = static_cast<double>(last.MinPosition) + run.ClampHalfWidth + 5;

    // The default layout, pulled apart to the ends when the clamps stand too close.
    SetP(run, 1, 100.0);
    // The last clamp stays 100 inside the sheet's end or the zone's end, rounded down to a
    // multiple of 10: a sheet of 1234 that ends inside the zone gives 1130.
    if (sheetX + run.TravelOffset < run.ZoneEnd) SetP(run, n, Floor((sheetX - 100) / 10) * 10);
    else SetP(run, n, Floor((run.ZoneEnd - run.TravelOffset - 100) / 10) * 10);
    SetInnerClamps(run, n);
    if (ShortGap(run, n, minGap)) {
        SetP(run, 1, Clamp(run, 1).MinPosition);
        double end = sheetX - run.ClampHalfWidth;
        if (n > 2 && end > last.MaxPosition) end = last.MaxPosition;
        SetP(run, n, end);
        SetInnerClamps(run, n);
    }
    LimitClamps(run, n);
    // Provisional: this verdict stands only when there are no hit points, since otherwise the
    // search or the fallback sets FailKind again.
    if (ShortGap(run, n, minGap)) layout.FailKind = 1;

    run.RepositionY = run.SheetY / 2.0;
    if (run.RepositionY < RepositionYMinimum(suite)) run.RepositionY = RepositionYMinimum(suite);
    if (run.RepositionY > RepositionYMaximum(suite)) run.RepositionY = RepositionYMaximum(suite);

    // The moves: whole travels, and the last one just far enough to bring the sheet's end in.
    run.ZoneIndex = 0;
    if (run.PartMaxX > run.ZoneEnd && !(run.TravelLength > 0))
        return StopReposition(c, RepositionNotPossibleText("X Travel Too Short"));
    {
        double reach = run.ZoneEnd;
        double carried = last.MaxPosition;
        const double k = run.ZoneEnd - last.MaxPosition;
        // The value of `carried` at which the sheet's end, offset included, reaches the zone's
        // end. With a zone end of 1000, last clamp maximum 900, travel 500, sheet 1800 and no
        // offset, it is 1700: the moves for a part up to 1750 are 500, then 300.
        const double r = sheetX + run.TravelOffset - k;
        while (run.PartMaxX > reach) {
            // Also ends the loop when the part reaches past the sheet's end: once `carried` equals
            // `r` the moves are 0 and `reach` stops growing.
            if (run.ZoneIndex >= kMaxMoves) return StopReposition(c, RepositionNotPossibleText("Too Many Repositions"));
            ++run.ZoneIndex;
            const double move = carried + run.TravelLength > r ? r - carried : run.TravelLength;
            run.RepositionMoves[static_cast<std::size_t>(run.ZoneIndex)] = move;
            reach += move;
            carried += move;
        }
        run.RepositionCount = run.ZoneIndex;
    }

    if (run.HitPointCount < 1) return Status::Success();

    const bool repositions = run.PartMaxX > run.ZoneEnd;
    if (repositions) {
        // A whole-number inset goes up to the next multiple of 5: 63 becomes 65 and 67 becomes 70,
        // while 65 stays.
        const double rounded = NearestWhole(run.ClampInset);
        const double r = rounded - Floor(rounded / 10) * 10;
        const double a = r > 5 ? 10 : r > 0 ? 5 : 0;
        SetP(run, 1, run.ZoneStart + Floor(run.ClampInset / 10) * 10 + a);
        SetP(run, n, Floor((run.ZoneEnd - run.ClampInset) / 5) * 5);
        SetInnerClamps(run, n);
        LimitClamps(run, n);
    }

    ClampSearchResult result;
    if (Status st = search(c, result); !st) return st;
    // Clears a failure left by the default layout, because the search has placed the clamps
    // itself.
    if (result.Found) {
        layout.FailKind = 0;
        return Status::Success();
    }

    RunClamp& first = Clamp(run, 1);
    if (!repositions) {
        // The sheet length at which the last clamp can stand a full clearance beyond the first one
        // after its dodge move, with half a clamp and 5 to spare.
        layout.RequiredLength =
            first.MinPosition + run.DodgeMove + run.ClampClearance + run.ClampHalfWidth + 5;
        double p1 = first.MinPosition + run.DodgeMove;
        if (p1 > first.MaxPosition) p1 = first.MaxPosition;
        SetP(run, 1, p1);
        double pn = Floor((run.ZoneEnd - run.ClampInset) / 5) * 5;
        const double sheetEnd = Floor((sheetX - run.ClampHalfWidth) / 5) * 5;
        if (pn > sheetEnd) pn = sheetEnd;
        SetP(run, n, pn);
        LimitClamp(run, n);
        SetInnerClamps(run, n);
        for (int i = 2; i < n; ++i) LimitClamp(run, i);
        if (ShortGap(run, n, run.ClampClearance)) {
            // Where the last clamp would stand on a sheet of that length. If this is past its
            // range, or too near the zone's end, a longer sheet cannot help and only a strip is
            // left.
            const double past = layout.RequiredLength - run.ClampHalfWidth;
            if (past > last.MaxPosition || past + run.ClampInset > run.ZoneEnd) {
                layout.FailKind = 2;
                layout.RequiredLength = 10000;
            } else {
                layout.FailKind = 1;
            }
        } else {
            layout.FailKind = 0;
        }
    } else {
        const double dodged = first.MinPosition + run.DodgeMove;
        // The first clamp is moved only upwards, and only when the sheet ends no more than two
        // dodge moves past the zone's end.
        if (sheetX + run.TravelOffset <= run.ZoneEnd + 2 * run.DodgeMove && dodged > P(run, 1)) SetP(run, 1, dodged);
        if (ShortGap(run, n, run.ClampClearance)) {
            layout.FailKind = 2;
            layout.RequiredLength = 10000;
        } else {
            // A search without a result is not a failure in itself: clamps that keep the clearance
            // are accepted.
            layout.FailKind = 0;
        }
    }

    // The search's length, when it gives one, turns even a strip-only verdict back into a longer
    // sheet. The 10000 set above then gives way to any smaller length.
    if (layout.FailKind >= 1 && result.NeededLength > 0) {
        layout.FailKind = 1;
        if (result.NeededLength < layout.RequiredLength) layout.RequiredLength = result.NeededLength;
    }
    return Status::Success();
}

std::string ClampFailureText(const RepositionRun& run, bool imperial, int clamps, const ClampLayout& layout) {
    const std::string strip = StripWording(clamps) + LengthText(run.MaxZoneDepth, imperial);
    if (layout.FailKind == 2) return RepositionNotPossibleText(strip);
    std::string text = RepositionNotPossibleText("Increase Sheet Size to " + LengthText(layout.RequiredLength, imperial));
    // The strip is offered as an alternative only when there is a zone depth to state.
    if (run.MaxZoneDepth > 0) text += "\nor\n" + strip;
    return text;
}

FinishedFlag ClampFailureFlag(const RepositionRun& run, const ClampLayout& layout) {
    FinishedFlag flag;
    flag.Success = FinishedFlag::kFailure;
    // Keeps the 10000 placeholder of a strip-only failure out of the flag.
    flag.Size = layout.FailKind == 2 ? FinishedFlag::kNoValue : layout.RequiredLength;
    flag.Strip = run.MaxZoneDepth;
    return flag;
}

Status CalculateClampPositions(RepositionContext& c, int clamps, const ClampSearch& search) {
    c.status.SetPhase("Calculating Clamp Positions");
    c.status.Repaint();
    ClampLayout layout;
    if (Status st = PrepareClampSearch(c, clamps, search, layout); !st) return st;
    c.status.SetPhase("");
    ShowOnlyStatusFrame(c.status, 0);
    c.status.Repaint();
    if (layout.FailKind == 0) return Status::Success();
    return StopReposition(c, ClampFailureText(c.run, c.suite.Imperial, clamps, layout), ClampFailureFlag(c.run, layout));
}

}  // namespace tarnivex
