// The station codes file of a tool shape (base + letter + "MC"): one block per distinct tool
// size, in the order the sizes first occur in the shape file:
//   name, d1 , d2 , d3 , d4          (each dimension as " 2.5 ", "-1 ", " .5 ")
//   "Codes for Station Selection   :"
//   "Codes for Station Deselection :"
//   "******"
// The codes themselves are typed in later by hand; no program of the suite reads the file.
#pragma once

#include <string>

#include "platform/status.h"

namespace tarnivex {

// A dimension as the file writes it: blank or "-", at most 7 significant digits with no "0"
// before the point, one blank after.
std::string StationCodeDimension(float value);

// Rewrites toolBase + letter + "MC" from the shape file toolBase + letter (which is created
// empty when missing). Fails when a file cannot be read or written.
Status WriteStationCodes(const std::string& toolBase, char shapeLetter);
// Writes the file only on a ZIZIZO machine and only when it does not exist yet.
Status CheckStationCodes(bool zizizoMachine, const std::string& toolBase, char shapeLetter);

}  // namespace tarnivex
