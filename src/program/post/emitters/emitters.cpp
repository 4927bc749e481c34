/*
 * Turns the point features of a drawing into program blocks. An emitter converts the element's
 * lengths to machine units, gives up before touching the registers when a position is not finite,
 * fills the M and P banks and only then asks the interpreter for the block, which takes its values
 * from those banks. MMemory holds what was output before, so travel and turn are differences
 * against it. The direction of travel lives in the run's profile memory and passes from one path
 * element to the next.
 */
#include "program/post/emitters/emitters.h"

#include <cmath>
#include <initializer_list>

#include "common/angles.h"
#include "common/numbers.h"
#include "drawing/entity_fields.h"
#include "program/post/state/post_numbers.h"

namespace tarnivex {

namespace {

// A position that is not a number (a damaged record) is never written: the element is left
// out and the run says so at its end.
bool LeftOut(PostContext& c, const char* what, std::initializer_list<double> values) {
    // Both widths are tested because the registers hold floats: 1e39 is finite as a double but not
    // as a float. On true the caller returns at once, so the registers still describe the element
    // before.
    for (const double v : values) {
        // Tested in place, for every element: not through a call.
        if (!std::isfinite(v) || !std::isfinite(static_cast<float>(v))) {
            c.run.Warnings.push_back(c.Where() + ": " + what + " left out: its position is not a number");
            return true;
        }
    }
    return false;
}

// A point feature starts and ends in one place, so the start registers (10, 11) and the end
// registers (15, 16) take the same values in both banks.
void SetPosition(RegisterBanks& r, float x, float y) {
    r.M[10] = r.M[15] = r.P[10] = r.P[15] = x;
    r.M[11] = r.M[16] = r.P[11] = r.P[16] = y;
}

bool IsProfilingTool(const DrawingEntity& e) { return e.Tool.ShapeCode == "P"; }

}  // namespace

float Travel(const RegisterBanks& r) {
    // The length alone, as the polar conversion gives it: its direction (an arc tangent, for
    // every element) would be thrown away.
    const double dx = static_cast<double>(r.M[10]) - static_cast<double>(r.MMemory[15]);
    const double dy = static_cast<double>(r.M[11]) - static_cast<double>(r.MMemory[16]);
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

float ToolTurn(const RegisterBanks& r) {
    return static_cast<float>(std::fabs(NormaliseAngle(static_cast<double>(r.M[12]) - r.MMemory[12])));
}

std::string PostContext::Where(bool lower) const {
    std::string text = (lower ? "record " : "Record ") + std::to_string(record);
    if (!stream.empty()) text += " of " + std::string(stream);
    return text;
}

double PostLength(const PostContext& c, double millimetres) {
    // 10 mm becomes 0.393701 on an imperial machine; a metric length passes through unrounded.
    return c.suite.Imperial ? RoundDecimals(millimetres / 25.4, 6) : millimetres;
}

float PointToolAngle(const PostContext& c, const DrawingEntity& e) {
    return c.run.ToolAngleSupport ? NormaliseAngle(e.Tool.Angle) : kNoAngle;
}

void CannedPunch(PostContext& c, const DrawingEntity& e) {
    RegisterBanks& r = c.run.Banks;
    const Point& hit = PunchFields(e).HitCopy();
    const double x = PostLength(c, hit.X), y = PostLength(c, hit.Y);
    if (LeftOut(c, "punch", {x, y})) return;
    SetPosition(r, static_cast<float>(x), static_cast<float>(y));
    r.M[12] = r.M[17] = PointToolAngle(c, e);
    // A hit on the position written last: both coordinates are written again.
    if (r.M[10] == r.MMemory[10] && r.M[11] == r.MMemory[11]) r.MMemory[10] = r.MMemory[11] = -999.0f;
    r.P[173] = Travel(r);
    r.P[174] = 0;
    // The same value as ToolTurn(r), so M[12] must already hold this punch's angle.
    r.P[164] = static_cast<float>(std::fabs(NormaliseAngle(static_cast<double>(r.M[12]) - r.MMemory[12])));
    c.post.OutputMandatory(ReservedWord::CannedPunch);
    OutputEndAction(c, e);
}

void CannedMove(PostContext& c, const DrawingEntity& e) {
    RegisterBanks& r = c.run.Banks;
    const Point& end = LineFields(e).End();
    const double x = PostLength(c, end.X), y = PostLength(c, end.Y);
    if (LeftOut(c, "move", {x, y})) return;
    // Motion 0 makes LeadInDirection treat the element as a straight line, so it must be set
    // before that call.
    r.M[1] = 0;
    SetPosition(r, static_cast<float>(x), static_cast<float>(y));
    r.P[173] = Travel(r);
    r.P[174] = 0;
    LeadInDirection(c);
    if (!IsProfilingTool(e)) {
        c.post.OutputMandatory(ReservedWord::CannedMove);
        OutputEndAction(c, e);
    } else {
        LeadInDirection(c);
        // With a profiling tool the block is optional, and the end action is written only when the
        // call reports true; any other tool gets its end action after a mandatory block.
        if (c.post.OutputIfEnabled(ReservedWord::CannedProfiledMove)) OutputEndAction(c, e);
    }
    // The path position moves on even when the profiled move's word was not enabled; only a move
    // that was left out keeps the old one.
    c.run.LastPathX = x;
    c.run.LastPathY = y;
}

void CannedDwell(PostContext& c, const DrawingEntity& e) {
    const float time = PointEntityFields(e).Value();
    // Written as a negation so that a time that is not a number is passed over together with zero
    // and negative ones.
    if (!(time > 0)) return;
    c.run.Banks.P[30] = time;
    c.post.OutputMandatory(ReservedWord::CannedDwell);
}

void CannedStop(PostContext& c, const DrawingEntity& e) {
    RegisterBanks& r = c.run.Banks;
    const PointEntityFields stop(e);
    const double x = PostLength(c, stop.PositionCopy().X), y = PostLength(c, stop.PositionCopy().Y);
    // A stop without a position is written even when its coordinates are damaged, since they are
    // tested and used only here.
    const bool withPosition = stop.WithPosition() != 0;
    if (withPosition) {
        if (LeftOut(c, "stop", {x, y})) return;
        r.M[10] = r.P[10] = static_cast<float>(x);
        r.M[11] = r.P[11] = static_cast<float>(y);
    }
    c.post.OutputMandatory(stop.OptionalStop() != 0 ? ReservedWord::CannedOptStop : ReservedWord::CannedStop);
    // Any nonzero value puts the position in the registers, but only 1 makes it the remembered
    // one. The memory is set after the block: set earlier, it would equal M[10] and M[11] and the
    // coordinates would count as already written.
    if (stop.WithPosition() == 1) {
        r.MMemory[10] = static_cast<float>(x);
        r.MMemory[11] = static_cast<float>(y);
    }
}

void CannedPartChute(PostContext& c, const DrawingEntity& e) {
    RegisterBanks& r = c.run.Banks;
    const PointEntityFields chute(e);
    const double x = PostLength(c, chute.PositionCopy().X), y = PostLength(c, chute.PositionCopy().Y);
    if (LeftOut(c, "part chute", {x, y})) return;
    r.M[10] = r.P[10] = static_cast<float>(x);
    r.M[11] = r.P[11] = static_cast<float>(y);
    r.P[30] = chute.Value();
    c.post.OutputMandatory(ReservedWord::CannedPartChute, "CANNED_PART_CHUTE not found in Post-Processor");
    r.MMemory[10] = static_cast<float>(x);
    r.MMemory[11] = static_cast<float>(y);
}

void CannedReposition(PostContext& c, const DrawingEntity& e) {
    RegisterBanks& r = c.run.Banks;
    const PointEntityFields reposition(e);
    const double x = PostLength(c, reposition.Position().X), y = PostLength(c, reposition.Position().Y);
    const double travel1 = PostLength(c, reposition.MoveDistance()), travel2 = PostLength(c, reposition.SecondTravel()),
                 travel3 = PostLength(c, reposition.ThirdTravel());
    if (LeftOut(c, "reposition", {x, y, travel1, travel2, travel3})) return;
    r.P[30] = static_cast<float>(x);
    r.P[31] = static_cast<float>(y);
    r.P[32] = static_cast<float>(travel1);
    r.P[33] = static_cast<float>(travel2);
    r.P[34] = static_cast<float>(travel3);
    // The position has to be taken now, because P[30] and P[31] are about to be reused for the
    // travels.
    SetPosition(r, r.P[30], r.P[31]);
    // A third travel of 0 means the second one reversed: travels 500, 10, 0 leave P[30] = 500,
    // P[31] = 10 and P[32] = -10 for the block.
    if (r.P[34] == 0) r.P[34] = -r.P[33];
    r.P[30] = r.P[32];
    r.P[31] = r.P[33];
    r.P[32] = r.P[34];
    r.P[59] += 1;
    if (r.P[32] == 0) r.P[32] = -r.P[31];
    r.P[173] = Travel(r);
    r.P[174] = 0;
    r.P[180] = r.P[31];
    c.post.OutputMandatory(ReservedWord::CannedReposition);
    // Added after the block, which therefore sees the sum of the earlier repositions, while the
    // count in P[59] already includes this one.
    r.P[58] += r.P[30];
}

void CannedSheetManipulation(PostContext& c, const DrawingEntity& e) {
    RegisterBanks& r = c.run.Banks;
    const float a = NormaliseAngle(AngleOf(e));
    const PointEntityFields manipulation(e);
    const bool first = manipulation.ManipulationFlag1() != 0, second = manipulation.ManipulationFlag2() != 0;
    if (!first && !second && a == 0) return;
    // P[37] tells which flags are set and P[36] the quarter turns less one, with -1 for neither:
    // the second flag alone with 180 degrees gives P[37] = 1 and P[36] = 1. Angles are compared
    // exactly, so 90.5 also gives -1.
    r.P[37] = first && second ? 2.0f : first ? 0.0f : second ? 1.0f : -1.0f;
    r.P[36] = a == 90 ? 0.0f : a == 180 ? 1.0f : a == 270 ? 2.0f : -1.0f;
    c.post.OutputMandatory(ReservedWord::CannedSheetManipulation);
}

void OutputEndAction(PostContext& c, const DrawingEntity& e) {
    // P[30] is overwritten even when there is no end action, so the element's own block must be
    // written first.
    c.run.Banks.P[30] = e.EndAction.Value;
    switch (e.EndAction.Action) {
        case kActionStop: c.post.OutputIfEnabled(ReservedWord::CannedStop); break;
        case kActionDwell: c.post.OutputIfEnabled(ReservedWord::CannedDwell); break;
        case kActionPartChute: c.post.OutputIfEnabled(ReservedWord::CannedPartchute); break;
        default: break;
    }
}

void LeadInDirection(PostContext& c) {
    RegisterBanks& r = c.run.Banks;
    ProfileMemory& memory = c.run.Profile;
    if (r.P[111] > 0.05f) memory.Direction = -9999;  // a gap: the start is a corner
    const int motion = static_cast<int>(r.M[1]);
    // For any other motion code the corner flag M[22] stays as it was; the turn and the gap below
    // are still written.
    if (r.M[1] == 0 || r.M[1] == 1 || r.M[1] == 2 || r.M[1] == 3) {
        double direction = 0;
        if (motion <= 1) {
            double length = 0;
            CartesianToPolar(static_cast<double>(r.M[15]) - r.M[10], static_cast<double>(r.M[16]) - r.M[11], length,
                             direction, PolarForm::Raw);
        } else {
            // An arc's tangent stands at 90 degrees to the angle in P[31]: with P[31] = 30, motion
            // 2 sets off at 120.
            direction = NormaliseAngle(static_cast<double>(r.P[31]) + (motion == 2 ? 90.0 : -90.0));
        }
        double d = direction - memory.Direction;
        // Takes the short way round: from 350 to 10 degrees d is -340 and the turn 20. After a gap
        // the stored -9999 survives the folding as a huge turn: direction 90 gives 10089, then
        // -9729, then -9369, so a turn of 9369 and a corner.
        if (d > 180) d = 360 - d;
        if (d < -180) d += 360;
        memory.Turn = std::fabs(d);
        r.M[22] = memory.Turn > r.P[110] ? 0.0f : 1.0f;
        // The direction at the element's end is kept for the next one: an arc that sets off at 90
        // with P[33] = 90 leaves at 180.
        memory.Direction = motion <= 1 ? direction : direction + r.P[33];
    }
    memory.Direction = NormaliseAngle(memory.Direction);
    r.M[23] = static_cast<float>(memory.Turn);
    // Set last, since the gap test at the top reads the value that stood before this call.
    r.P[111] = Travel(r);
}

}  // namespace tarnivex
