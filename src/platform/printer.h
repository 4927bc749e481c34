// The printer as procedures see it: a text device. A font name with bold, italic and underline
// switched on and off; lines of text items placed at print columns (a column is the font's
// average character width, column 1 at the left edge); a line that does not fit goes to a new
// page. A document starts with its first line and goes to the printer when it ends. Programs
// use the Qt printer (platform/qt/qt_printer.h); tests record the calls.
#pragma once

#include <string>
#include <vector>

#include "platform/status.h"

namespace tarnivex {

enum class PageOrientation { Portrait, Landscape };

// The cause a printer's End() gives when the system has no printer to print on.
inline constexpr const char* kNoPrinterSetUp = "No Printer Is Set Up";

// One text of a line, starting at a print column (1 is the left edge). An item whose column the
// line has already passed starts at that column of the next line.
struct PrintItem {
    int Column = 1;
    std::string Text;  // single-byte text
    bool operator==(const PrintItem&) const = default;
};

class Printer {
public:
    virtual ~Printer() = default;

    // The orientation of the documents to come; kept between documents.
    virtual PageOrientation Orientation() const = 0;
    virtual void SetOrientation(PageOrientation orientation) = 0;

    // The font of the lines that follow; its size is the printer's own.
    virtual void SetFontName(const std::string& name) = 0;
    virtual void SetBold(bool on) = 0;
    virtual void SetItalic(bool on) = 0;
    virtual void SetUnderline(bool on) = 0;

    // One line of items; no items prints an empty line.
    virtual void PrintLine(const std::vector<PrintItem>& items) = 0;

    // Ends the document and sends it to the printer. A document in which nothing was printed
    // gives no page. The failure names the printer or file and the cause (kNoPrinterSetUp when
    // there is no printer); nothing is printed then.
    virtual Status End() = 0;
    // Drops what was printed since the last end: none of it reaches the printer.
    virtual void Discard() = 0;
};

}  // namespace tarnivex
