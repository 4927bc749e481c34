// Printer on Qt PrintSupport: the system's printer (CUPS), or a PDF file when one is named.
#pragma once

#include <memory>
#include <string>

#include "platform/printer.h"

class QPrinter;
class QPainter;

namespace tarnivex {

class QtPrinter : public Printer {
public:
    // An empty pdfFile prints to the default printer.
    explicit QtPrinter(const std::string& pdfFile = {});
    ~QtPrinter() override;

    PageOrientation Orientation() const override;
    void SetOrientation(PageOrientation orientation) override;
    bool Begin(const std::string& documentName) override;
    void PrintLine(const std::string& text) override;
    void NewPage() override;
    int LinesPerPage() const override;
    bool End() override;

private:
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    int line_ = 0;
    int lineHeight_ = 1;
};

}  // namespace tarnivex
