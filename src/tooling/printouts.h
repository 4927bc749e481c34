// The tool library window's two printouts: the tools of one shape and a standard turret. Both
// print in portrait and set the printer's previous orientation back afterwards; any failure
// drops what was printed and beeps. A failure of the printer (and, in the tool list, a shape
// file that cannot be read) says "Printer Error !" with its cause on the next line; a turret's
// station file that is missing or damaged is named with what is wrong with it, as the turret
// panel names it. Without a printer set up the box offers a PDF file instead.
#pragma once

#include <functional>

#include "common/suite.h"
#include "platform/printer.h"
#include "platform/ui.h"
#include "tooling/turret_index.h"

namespace tarnivex {

// What became of a printout: printed, failed (and said so), or failed for want of a printer
// with the user asking for a PDF file instead (the caller asks for the file and prints again).
enum class PrintOutcome { Printed, Failed, PdfWanted };
using Printout = std::function<PrintOutcome(Printer&)>;

// The tools of a shape number (1 to 14, 21) as the tool list shows them: a title, the column
// headings and one line per listed tool. A shape number without a list prints nothing.
PrintOutcome PrintToolList(Printer& printer, Ui& ui, const Suite& suite, int shapeNumber);

// The turret's name, the column headings and one line per station position of the machine,
// in file order; positions the file lacks print empty.
PrintOutcome PrintTurret(Printer& printer, Ui& ui, const Suite& suite, const TurretIndexEntry& turret);

}  // namespace tarnivex
