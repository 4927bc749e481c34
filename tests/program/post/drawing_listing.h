// A drawing written as a short readable listing, one line a header field, tool or element,
// turned into a drawing by the fixture builders (elements bound as the generator leaves them):
//
//   material MILD STEEL 2          sheet 1250 2500      thickness 2     clamp 1 300
//   kind 500                       the header's kind (0, a plain part, unless given)
//   tool T1 A "ROUND 10" 10 0 0 0 type=1 class=10 offset=0 settings=3
//   punch 100 50 T1 angle=45 end=dwell:1.5
//   move 10 10 200 100             line from the first point to the second; tool=T1 for a tool
//   dwell 1.5     chute 10 20 3     stop 10 20 opt pos=1     reposition 500 0 400 0 0
//   manipulation -1 0 90           the two flags and the angle
//   entity 130 x4=50 y4=50 p11=-90 side=1 tool=T4 name=Arc Profile
//   line 0 0 100 0 T1 in=1:5:270   a "Line Profile" from the first point to the second
//   arc 50 50 20 0 90 T1 out=2:5   an "Arc Profile": centre, radius, start angle, sweep
//
// Fields of "entity" and options of every element: xN= yN= (Points), pN= (Params), cN=
// (Counts), side=, tool=, tool2= (the second tool), text= (one word), angle= (the tool's angle), settings=, end=stop|dwell|chute:value,
// in=, out= (kind:length:angle of the lead-in and lead-out),
// name= (the rest of the line). "#" starts a comment line.
#pragma once

#include <string>
#include <vector>

#include "drawing/drawing_file.h"

namespace tarnivex::test {

// The drawing of the listing; a line it cannot read fails the test and is skipped.
Drawing DrawingFromListing(const std::vector<std::string>& lines);

}  // namespace tarnivex::test
