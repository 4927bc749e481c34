// The current machine's data files: measurement system (msr), specification (mch),
// post-parameter switch (prm), the protocol line of its communications settings (cms) with
// the controller flags, and its import/export settings (xpt). Also WordValue.
#pragma once

#include <string>
#include <vector>

#include "common/suite.h"

namespace tarnivex {

// Reads msr, mch and prm; sets Imperial, the specification values, the clamps and the
// punching/profiling flags, and PostParameterSwitch.
Status ReadMachineData(Suite& suite);

// The lines of a post-parameter file that the suite reads, lines 1 to 10: the switch, a line not
// read, then the eight parameter names (a name that is empty or "******": a parameter the
// machine lacks). A file that cannot be read, has no end line "******" (cut short), or whose
// lines 1 to 10 hold a control character, or a name a comma, fails naming the file and line.
// Start-up, which reads the switch only, checks line 1 (ReadMachineData).
Result<std::vector<std::string>> ReadPostParameterLines(const std::string& path);

// Reads line 1 of the cms file and sets the controller flags.
Status ReadControllerFlags(Suite& suite);
// Sets the controller flags from the protocol line's value and MachineDescription.
void SetControllerFlags(Suite& suite, const std::string& protocolValue);

// Makes DataPrefix "xpt" when it is missing: a copy of "Export.cfg" from the program folder,
// else the six default lines.
Status CreateExportSettings(Suite& suite);

// The number that follows a key in a text (an "R" key skips the "R" of "ROUND"); 0 when the
// key or its number is missing. The bend-allowance program's form reads a whole 16-bit number.
double WordValue(const std::string& text, const std::string& key,
                 ProgramVariant variant = ProgramVariant::Tarniprg);

}  // namespace tarnivex
