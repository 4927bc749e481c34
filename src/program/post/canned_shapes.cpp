/*
 * Posts closed shapes such as circles, D shapes, obrounds and rectangles, either through a
 * reserved word of the post definition or as single pieces. PostCannedShape picks an emitter from
 * the entity code and the tool's shape code, and each emitter hands ShapeEmitter a constant table
 * row describing its shape. ShapeEmitter fills the registers first, then tries the word. When the
 * word is not enabled, the row's dispatcher copies the shape and has its pieces written through
 * WriteShapeDrawing.
 */
#include "program/post/canned_shapes.h"

#include <string>

#include "common/text_format.h"
#include "drawing/entity_helpers.h"
#include "program/hits/circles.h"
#include "program/hits/split.h"
#include "program/post/post_abort.h"
#include "program/post/post_dshapes.h"
#include "program/post/post_obround.h"
#include "program/post/post_shape_rectangle.h"
#include "program/post/shape_drawing.h"

namespace tarnivex {

namespace {

// How one shape fills the registers and which words and dispatcher serve it.
struct ShapeForm {
    ReservedWord cut, punched;  // the words when the two sizes differ
    bool hasSquare;             // the two below serve equal sizes
    ReservedWord squareCut, squarePunched;
    bool radiusDoubled;      // P(100) is the diameter
    bool secondIsRadius;     // P(101) is the diameter too (circle)
    // When set, Params(3) goes to P(103); otherwise that register keeps its earlier value.
    bool cornerRadius;       // P(103)
    bool limited;            // the lead value is held at P(109)
    void (*dispatch)(PassOutput&, const DrawingEntity&);
};

// The lead value of a cut shape before its sign.
double LeadValue(const DrawingEntity& e) {
    // A circle gives its radius and the D shapes the difference of their two sizes, so Params(1) =
    // 10 and Params(2) = 15 give 5. The other shapes give half of Params(1), so a rectangle with
    // 40 there gives 20.
    switch (e.EntityCode) {
        case kCodeCircle: return e.Params(1);
        case kCodeSingleD:
        case kCodeDoubleD: return static_cast<double>(e.Params(2)) - e.Params(1);
        default: return e.Params(1) / 2.0;
    }
}

// The shape's values are taken in millimetres on every machine: unlike every other emitter,
// the shape emitters do not convert on an imperial machine.
void ShapeEmitter(PostContext& c, DrawingEntity& e, bool cut, const ShapeForm& form) {
    RegisterBanks& r = c.run.Banks;
    // The registers are filled before the word is tried, and they stay filled when the shape is
    // written as pieces instead.
    r.P[15] = e.Points(4).X;
    r.P[16] = e.Points(4).Y;
    r.P[100] = form.radiusDoubled ? 2 * e.Params(1) : e.Params(1);
    r.P[101] = form.secondIsRadius ? 2 * e.Params(1) : e.Params(2);
    r.P[102] = e.Params(10);
    if (form.cornerRadius) r.P[103] = e.Params(3);
    r.P[106] = e.Side;
    if (cut) {
        double v = LeadValue(e);
        // The limit has to come before the sign, because a negated value would slip under a
        // positive limit. With Params(1) = 40 on a rectangle and P(109) = 15, the value 20 is held
        // at 15, and Side 1 then stores -15 in P(104). Only Side -1 keeps the value as it is.
        if (form.limited && v > r.P[109]) v = r.P[109];
        if (e.Side != -1) v = -v;
        r.P[104] = static_cast<float>(v);
    }
    // The sizes are compared exactly: 50 by 50 takes the square words, 50 by 50.01 the ordinary
    // ones. Forms without hasSquare leave their square words empty, so this flag must be tested
    // before those are used.
    const bool square = form.hasSquare && e.Params(1) == e.Params(2);
    const ReservedWord word = square ? (cut ? form.squareCut : form.squarePunched) : (cut ? form.cut : form.punched);
    // An enabled word serves the whole shape, so the end action is written here and the return
    // keeps the pieces from being posted as well.
    if (c.post.OutputIfEnabled(word)) {
        OutputEndAction(c, e);
        return;
    }
    // The pieces carry the shape's end action; the emitter writes none of its own.
    WriteShapeDrawing(c, [&](PassOutput& out) { form.dispatch(out, e); });
}

// A radius of 12.5 puts 25 in both P(100) and P(101). The lead value is the full radius, as P(109)
// does not limit it for circles.
const ShapeForm kCircle{ReservedWord::ShapeDiameterCut, ReservedWord::ShapeDiameterPunched, false, {}, {},
                        true, true, false, false, ShapeCircle};
const ShapeForm kObround{ReservedWord::ShapeObroundCut, ReservedWord::ShapeObroundPunched, false, {}, {},
                         false, false, false, true, ShapeObround};
const ShapeForm kRectangle{ReservedWord::ShapeRectangleCut, ReservedWord::ShapeRectanglePunched,
                           true, ReservedWord::ShapeSquareCut, ReservedWord::ShapeSquarePunched,
                           false, false, false, true, ShapeRectangle};
const ShapeForm kRadRect{ReservedWord::ShapeRadrectangleCut, ReservedWord::ShapeRadrectanglePunched,
                         true, ReservedWord::ShapeRadsquareCut, ReservedWord::ShapeRadsquarePunched,
                         false, false, true, true, ShapeRadRect};
// Only the first size is doubled: Params(1) = 10 and Params(2) = 15 give P(100) = 20 and P(101) =
// 15.
const ShapeForm kSingleD{ReservedWord::ShapeSingledCut, ReservedWord::ShapeSingledPunched, false, {}, {},
                         true, false, false, true, ShapeSingleD};
const ShapeForm kDoubleD{ReservedWord::ShapeDoubledCut, ReservedWord::ShapeDoubledPunched, false, {}, {},
                         true, false, false, true, ShapeDoubleD};

// The dispatchers choose between punching and cutting with this test, not with the cut flag that
// selected the word. A tool that is not defined counts as cutting, whatever its type class holds.
bool PunchedByTurret(const DrawingEntity& e) { return e.Tool.Defined != 0 && e.Tool.Station.TypeClass >= 10; }

}  // namespace

// These twelve only pair a form with the cut flag. Functions of the same names that take a
// PassOutput write the pieces, and the type of the first argument alone decides which one a call
// reaches.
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
    // Shape code "P" selects the cut emitters, and every other code, an empty one included, the
    // punched ones. An entity code not listed below posts nothing.
    const bool cut = e.Tool.ShapeCode == "P";
    switch (e.EntityCode) {
        case kCodeCircle: cut ? ShapeDiameterCut(c, e) : ShapeDiameterPunched(c, e); break;
        case kCodeSingleD: cut ? ShapeSingleDCut(c, e) : ShapeSingleDPunched(c, e); break;
        case kCodeDoubleD: cut ? ShapeDoubleDCut(c, e) : ShapeDoubleDPunched(c, e); break;
        case kCodeObround: cut ? ShapeObroundCut(c, e) : ShapeObroundPunched(c, e); break;
        case kCodeRadRect: cut ? ShapeRadRectangleCut(c, e) : ShapeRadRectanglePunched(c, e); break;
        case kCodeRectangle: cut ? ShapeRectangleCut(c, e) : ShapeRectanglePunched(c, e); break;
        default: break;
    }
}

void ShapeCircle(PassOutput& out, const DrawingEntity& shape) {
    DrawingEntity circle;
    // The piece writers take a non-const entity, so they get a copy and the caller's shape keeps
    // its values. The other dispatchers here copy for the same reason.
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
void ShapeRectangle(PassOutput& out, const DrawingEntity& shape) {
    DrawingEntity copy;
    CopyEntity(shape, copy);
    // The turret test is not made here: ShapeRectangleWorker picks the function from the copy, and
    // that function is called at once with the same copy.
    ShapeRectangleWorker(copy)(out, copy);
}

// The generator's circle splitting serves both: through the post's binding it takes the post's
// pi, both tags, the circle's own sweep, and leads built from the cut profile.
void ShapeCircleCut(PassOutput& out, DrawingEntity& circle) { SplitCircleShape(out, circle); }
void ShapeCirclePunched(PassOutput& out, DrawingEntity& circle) { SplitCircleHits(out, circle); }

}  // namespace tarnivex
