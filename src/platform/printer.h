// The printer as procedures see it: pages of text lines in a fixed-pitch font, portrait or
// landscape. Programs use the Qt printer (platform/qt/qt_printer.h); tests print to PDF.
#pragma once

#include <string>

namespace tarnivex {

enum class PageOrientation { Portrait, Landscape };

class Printer {
public:
    virtual ~Printer() = default;
    virtual PageOrientation Orientation() const = 0;
    virtual void SetOrientation(PageOrientation orientation) = 0;
    virtual bool Begin(const std::string& documentName) = 0;
    virtual void PrintLine(const std::string& text) = 0;  // single-byte text
    virtual void NewPage() = 0;
    virtual int LinesPerPage() const = 0;
    // Ends the document; false when it could not be printed.
    virtual bool End() = 0;
};

}  // namespace tarnivex
