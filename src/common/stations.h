// The machine's station types ("<DataPrefix>stn") and turret layout ("<DataPrefix>trt").
#pragma once

#include "common/suite.h"

namespace tarnivex {

// Fills suite.Stations from the two files: all 65 station types (cleared first), the punching
// types with stations in file order, the cutting head, and the turret stations (a punching
// machine only; entry 0 always cleared). Every free-station count starts full. Does nothing
// when the drawing programs are not installed.
//
// A missing file, a list that runs into the end of its file, more punching types than the
// table holds, a station whose type lies outside 0 to 64 or a number outside 16 bits is a data
// error naming the file; the tables are then left as far as they were read.
Status ReadMachineStations(Suite& suite);

}  // namespace tarnivex
