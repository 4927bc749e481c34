// The current material with its tool library, standard turrets and default tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/suite.h"

namespace tarnivex {

class Ui;

// Loads a material (its name trimmed; a name without a material file loads "Default") and the
// tool library it names, falling back to "Full Library", then to the first library of the
// machine's tool folder, then to "Full Library" created empty. Creates the library's and the
// full library's indexes and blank turrets when missing, reads the four default tools and
// counts the standard turrets. A default-tool file that cannot be read is kept: the four tools
// are cleared in memory and the user is told. Does nothing when the drawing programs are not
// installed.
void LoadMaterialAndLibrary(Suite& suite, Ui& ui, const std::string& name);

// The machine has a file for this material.
bool MaterialExists(const Suite& suite, const std::string& name);

// Lines of base "lkp" before the first line that is, trimmed, empty or "******" (the last line
// of a file without such a line is not counted). 0 when the machine does not punch or there is
// no index.
std::int16_t CountIndexEntries(const Suite& suite, const std::string& base);

// Smallest n from 1 to 32767 for which no file base n exists; 0 when each of them exists.
std::int16_t FirstUnusedNumber(const std::string& base);

// Lines of the blank turret: "n, , , 0, 0, 0, 0, , 0" for each station, then "******".
std::vector<std::string> BlankTurretLines(int stationCount);

}  // namespace tarnivex
