/*
 * Posts a canned shape either as one reserved word of the post definition or, when that word is
 * not enabled, as a drawing of separate pieces. The entity code and the tool's shape code choose a
 * cut or punched emitter, and each emitter hands its constant form to one shared routine. That
 * routine fills the run's P registers first, as the interpreter works on the same banks, and then
 * tries the word. On the other road the form's dispatcher works on a copy of the entity and picks
 * the cutting or punching worker anew, from the tool's station instead of its shape code.
 */
#include "program/post/shapes/canned_shapes.h"

#include <string>

#include "common/text_format.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "program/hits/circles.h"
#include "program/hits/split.h"
#include "program/post/shapes/post_dshapes.h"
#include "program/post/shapes/post_obround.h"
#include "program/post/shapes/post_shape_rectangle.h"
#include "program/post/shapes/shape_drawing.h"
#include "program/post/state/post_abort.h"

namespace tarnivex {

namespace {

// What a shape hands the control: its two sizes (P(100), P(101)), a corner radius (P(103)) and
// the lead value of its cut before its sign.
struct ShapeSizes {
    float first = 0, second = 0, corner = 0;
    // Kept in double until the limit and the sign are applied; only then is it narrowed to the
    // float register.
    double lead = 0;
};

// A round shape's sizes are diameters.
ShapeSizes CircleSizes(const DrawingEntity& e) {
    const CircleFields circle(e);
    return {2 * circle.Radius(), 2 * circle.Radius(), 0, circle.Radius()};
}
// With radius 20 and 30 across the flat, the sizes are 40 and 30 and the lead value is 30 - 20 =
// 10.
ShapeSizes DShapeSizes(const DrawingEntity& e) {
    const DShapeFields dShape(e);
    return {2 * dShape.Radius(), dShape.AcrossFlat(), 0, static_cast<double>(dShape.AcrossFlat()) - dShape.Radius()};
}
ShapeSizes ObroundSizes(const DrawingEntity& e) {
    const ObroundFields obround(e);
    return {obround.Length(), obround.Width(), 0, obround.Length() / 2.0};
}
// The only sizes with a corner. The lead value is half the length whatever the width: 60 by 40
// gives 30.
ShapeSizes RadRectSizes(const DrawingEntity& e) {
    const RadRectFields radRect(e);
    return {radRect.Length(), radRect.Width(), radRect.CornerRadius(), radRect.Length() / 2.0};
}
ShapeSizes RectangleSizes(const DrawingEntity& e) {
    const RectangleFields rectangle(e);
    return {rectangle.Length(), rectangle.Width(), 0, rectangle.Length() / 2.0};
}

// How one shape fills the registers and which words and dispatcher serve it.
struct ShapeForm {
    ReservedWord cut, punched;  // the words when the two sizes differ
    // When false, the square words are left value-initialised and must not be reached; the emitter
    // tests this flag before it compares the sizes.
    bool hasSquare;             // the two below serve equal sizes
    ReservedWord squareCut, squarePunched;
    ShapeSizes (*sizes)(const DrawingEntity&);
    bool cornerRadius;       // P(103)
    bool limited;            // the lead value is held at P(109)
    // Called only when the chosen word is not enabled. It takes the entity as const, so a worker
    // that needs to change it must be given a copy.
    void (*dispatch)(PassOutput&, const DrawingEntity&);
};

// The shape's values are taken in millimetres on every machine: unlike every other emitter,
// the shape emitters do not convert on an imperial machine.
void ShapeEmitter(PostContext& c, DrawingEntity& e, bool cut, const ShapeForm& form) {
    RegisterBanks& r = c.run.Banks;
    const ShapeFields shape(e);
    const ShapeSizes sizes = form.sizes(e);
    r.P[15] = shape.Centre().X;
    r.P[16] = shape.Centre().Y;
    r.P[100] = sizes.first;
    r.P[101] = sizes.second;
    r.P[102] = shape.Angle();
    // The other forms leave P(103) at the value it already held; it is not cleared for them.
    if (form.cornerRadius) r.P[103] = sizes.corner;
    r.P[106] = e.Side;
    // A punched shape leaves P(104) untouched.
    if (cut) {
        double v = sizes.lead;
        // The limit comes before the sign, since a value already negated would pass under it
        // unchecked. An obround 40 long starts at 20; with P(109) at 12 it is held at 12, and
        // P(104) becomes 12 on side -1 and -12 on any other side.
        if (form.limited && v > r.P[109]) v = r.P[109];
        if (e.Side != -1) v = -v;
        r.P[104] = static_cast<float>(v);
    }
    // The equality is exact: 50 by 50 is a square, 50 by 50.01 is not. A square whose own word is
    // not enabled goes straight to the pieces; the word for unequal sizes is not tried in its
    // place.
    const bool square = form.hasSquare && sizes.first == sizes.second;
    const ReservedWord word = square ? (cut ? form.squareCut : form.squarePunched) : (cut ? form.cut : form.punched);
    if (c.post.OutputIfEnabled(word)) {
        OutputEndAction(c, e);
        return;
    }
    // The pieces carry the shape's end action; the emitter writes none of its own.
    WriteShapeDrawing(c, [&](PassOutput& out) { form.dispatch(out, e); });
}

// Both sizes are the diameter and so always equal: hasSquare must stay false, or the empty square
// words would be chosen. This is also the one form whose lead value, the radius, is not held at
// P(109).
const ShapeForm kCircle{ReservedWord::ShapeDiameterCut, ReservedWord::ShapeDiameterPunched, false, {}, {},
                        CircleSizes, false, false, ShapeCircle};
const ShapeForm kObround{ReservedWord::ShapeObroundCut, ReservedWord::ShapeObroundPunched, false, {}, {},
                         ObroundSizes, false, true, ShapeObround};
const ShapeForm kRectangle{ReservedWord::ShapeRectangleCut, ReservedWord::ShapeRectanglePunched,
                           true, ReservedWord::ShapeSquareCut, ReservedWord::ShapeSquarePunched,
                           RectangleSizes, false, true, ShapeRectangle};
// The one form that writes P(103).
const ShapeForm kRadRect{ReservedWord::ShapeRadrectangleCut, ReservedWord::ShapeRadrectanglePunched,
                         true, ReservedWord::ShapeRadsquareCut, ReservedWord::ShapeRadsquarePunched,
                         RadRectSizes, true, true, ShapeRadRect};
// Both D forms take their sizes the same way and differ only in their words and dispatcher.
const ShapeForm kSingleD{ReservedWord::ShapeSingledCut, ReservedWord::ShapeSingledPunched, false, {}, {},
                         DShapeSizes, false, true, ShapeSingleD};
const ShapeForm kDoubleD{ReservedWord::ShapeDoubledCut, ReservedWord::ShapeDoubledPunched, false, {}, {},
                         DShapeSizes, false, true, ShapeDoubleD};

// A tool that is not defined counts as cutting, whatever its station holds.
bool PunchedByTurret(const DrawingEntity& e) { return e.Tool.Defined != 0 && e.Tool.Station.TypeClass >= 10; }

}  // namespace

// The D and obround names are overloaded. With a PostContext they fill the registers and try the
// word; with a PassOutput they make the pieces, so the first argument decides which road a call
// takes.
void ShapeDiameterCut(PostContext& c, DrawingEntity& e) { ShapeEmitter(c, e, true, kCircle); }
void ShapeDiameterPunched(PostContext& c, DrawingEntity& e) { ShapeEmitter(c, e, false, kCircle); }
void ShapeObroundCut(PostContext& c, DrawingEntity& e) { ShapeEmitter(c, e, true, kObround); }
void ShapeObroundPunched(PostContext& c, DrawingEntity& e) { ShapeEmitter(c, e, false, kObround); }
void ShapeRectangleCut(PostContext& c, DrawingEntity& e) { ShapeEmitter(c, e, true, kRectangle); }
void ShapeRectanglePunched(PostContext& c, DrawingEntity& e) { ShapeEmitter(c, e, false, kRectangle); }
void ShapeRadRectangleCut(PostContext& c, DrawingEntity& e) { ShapeEmitter(c, e, true, kRadRect); }
void ShapeRadRectanglePunched(PostContext& c, DrawingEntity& e) { ShapeEmitter(c, e, false, kRadRect); }
void ShapeSingleDCut(PostContext& c, DrawingEntity& e) { ShapeEmitter(c, e, true, kSingleD); }
void ShapeSingleDPunched(PostContext& c, DrawingEntity& e) { ShapeEmitter(c, e, false, kSingleD); }
void ShapeDoubleDCut(PostContext& c, DrawingEntity& e) { ShapeEmitter(c, e, true, kDoubleD); }
void ShapeDoubleDPunched(PostContext& c, DrawingEntity& e) { ShapeEmitter(c, e, false, kDoubleD); }

void PostCannedShape(PostContext& c, DrawingEntity& e) {
    // Exactly "P" selects the cut emitters; any other code, an empty one included, selects the
    // punched ones.
    const bool cut = e.Tool.ShapeCode == "P";
    switch (e.EntityCode) {
        case kCodeCircle: cut ? ShapeDiameterCut(c, e) : ShapeDiameterPunched(c, e); break;
        case kCodeSingleD: cut ? ShapeSingleDCut(c, e) : ShapeSingleDPunched(c, e); break;
        case kCodeDoubleD: cut ? ShapeDoubleDCut(c, e) : ShapeDoubleDPunched(c, e); break;
        case kCodeObround: cut ? ShapeObroundCut(c, e) : ShapeObroundPunched(c, e); break;
        case kCodeRadRect: cut ? ShapeRadRectangleCut(c, e) : ShapeRadRectanglePunched(c, e); break;
        case kCodeRectangle: cut ? ShapeRectangleCut(c, e) : ShapeRectanglePunched(c, e); break;
        // An entity of any other code posts nothing and raises no stop.
        default: break;
    }
}

// The workers take an entity they may change, so each dispatcher gives them a local copy and the
// caller's shape stays as it was.
void ShapeCircle(PassOutput& out, const DrawingEntity& shape) {
    DrawingEntity circle;
    CopyEntity(shape, circle);
    if (PunchedByTurret(circle)) {
        ShapeCirclePunched(out, circle);
    } else {
        ShapeCircleCut(out, circle);
    }
}

void ShapeSingleD(PassOutput& out, const DrawingEntity& shape) {
    DrawingEntity copy;
    CopyEntity(shape, copy);
    PunchedByTurret(copy) ? ShapeSingleDPunched(out, copy) : ShapeSingleDCut(out, copy);
}

void ShapeDoubleD(PassOutput& out, const DrawingEntity& shape) {
    DrawingEntity copy;
    CopyEntity(shape, copy);
    PunchedByTurret(copy) ? ShapeDoubleDPunched(out, copy) : ShapeDoubleDCut(out, copy);
}
void ShapeObround(PassOutput& out, const DrawingEntity& shape) {
    DrawingEntity obround;
    CopyEntity(shape, obround);
    if (PunchedByTurret(obround)) {
        ShapeObroundPunched(out, obround);
    } else {
        ShapeObroundCut(out, obround);
    }
}
// The worker is chosen from the copy and then called on that same copy, in place of the station
// test the other dispatchers here make.
void ShapeRectangle(PassOutput& out, const DrawingEntity& shape) {
    DrawingEntity copy;
    CopyEntity(shape, copy);
    ShapeRectangleWorker(copy)(out, copy);
}

// The generator's circle splitting serves both: through the post's binding it takes the post's
// pi, both tags, the circle's own sweep, and leads built from the cut profile.
void ShapeCircleCut(PassOutput& out, DrawingEntity& circle) { SplitCircleShape(out, circle); }
void ShapeCirclePunched(PassOutput& out, DrawingEntity& circle) { SplitCircleHits(out, circle); }

}  // namespace tarnivex
