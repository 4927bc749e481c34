// Printer on Qt PrintSupport: the system's default printer (CUPS), or a PDF file when one is
// named. No printer dialog. A document is kept until it ends and is then laid out on pages of
// the current orientation, so a discarded or empty document never reaches the printer (and
// makes no file).
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/printer.h"

class QPrinter;

namespace tarnivex {

class QtPrinter : public Printer {
public:
    // An empty pdfFile prints to the default printer.
    explicit QtPrinter(const std::string& pdfFile = {});
    ~QtPrinter() override;

    PageOrientation Orientation() const override;
    void SetOrientation(PageOrientation orientation) override;
    void SetFontName(const std::string& name) override;
    void SetBold(bool on) override;
    void SetItalic(bool on) override;
    void SetUnderline(bool on) override;
    void PrintLine(const std::vector<PrintItem>& items) override;
    Status End() override;
    void Discard() override;

    // Pages the last document that ended came out on.
    int PagesPrinted() const { return pages_; }

    // What the document holds until it ends: font changes and lines, in order.
    struct FontName { std::string Name; };
    enum class Style { Bold, Italic, Underline };
    struct FontStyle { Style Which; bool On; };
    using Step = std::variant<FontName, FontStyle, std::vector<PrintItem>>;

    struct FontState {
        std::string Name;  // empty: the printer's default font
        bool Bold = false;
        bool Italic = false;
        bool Underline = false;
    };

private:
    void Record(Step step);

    std::unique_ptr<QPrinter> printer_;
    FontState font_;  // in force when the pending document started
    std::string pdfFile_;
    std::vector<Step> steps_;
    bool anyLine_ = false;
    int pages_ = 0;
};

}  // namespace tarnivex
