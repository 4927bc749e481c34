/*
 * Queues font changes and lines in order as steps, and lays them out only in End(), which replays
 * the queue through a painter and breaks lines and pages as it goes. Two font states are kept
 * apart: font_ carries the font from one document to the next, while a local copy follows the
 * steps during layout. End() and Discard() both fold the queued font changes into font_ and empty
 * the queue, so the next document starts clean whatever became of this one.
 */
#include "platform/qt/qt_printer.h"

#include <cerrno>
#include <cstdio>

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include "platform/qt/qt_ui.h"

namespace tarnivex {

namespace {

// A step that holds a line matches neither branch and leaves the font alone, so callers can pass
// the whole queue through here.
void Apply(QtPrinter::FontState& font, const QtPrinter::Step& step) {
    if (const auto* name = std::get_if<QtPrinter::FontName>(&step)) {
        font.Name = name->Name;
    } else if (const auto* style = std::get_if<QtPrinter::FontStyle>(&step)) {
        switch (style->Which) {
            case QtPrinter::Style::Bold: font.Bold = style->On; break;
            case QtPrinter::Style::Italic: font.Italic = style->On; break;
            case QtPrinter::Style::Underline: font.Underline = style->On; break;
        }
    }
}

// The toolkit's default size: the size is never set.
QFont MakeFont(const QtPrinter::FontState& state) {
    QFont font;
    if (!state.Name.empty()) font.setFamily(ToQString(state.Name));
    font.setBold(state.Bold);
    font.setItalic(state.Italic);
    font.setUnderline(state.Underline);
    return font;
}

}  // namespace

QtPrinter::QtPrinter(const std::string& pdfFile)
    : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)), pdfFile_(pdfFile) {
    if (!pdfFile.empty()) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(QString::fromStdString(pdfFile));
    }
}

// Defined here because unique_ptr needs the complete QPrinter to delete it, and the header only
// declares it.
QtPrinter::~QtPrinter() = default;

PageOrientation QtPrinter::Orientation() const {
    return printer_->pageLayout().orientation() == QPageLayout::Landscape ? PageOrientation::Landscape
                                                                          : PageOrientation::Portrait;
}

void QtPrinter::SetOrientation(PageOrientation orientation) {
    printer_->setPageOrientation(orientation == PageOrientation::Landscape ? QPageLayout::Landscape
                                                                           : QPageLayout::Portrait);
}

void QtPrinter::Record(Step step) { steps_.push_back(std::move(step)); }

void QtPrinter::SetFontName(const std::string& name) { Record(FontName{name}); }
void QtPrinter::SetBold(bool on) { Record(FontStyle{Style::Bold, on}); }
void QtPrinter::SetItalic(bool on) { Record(FontStyle{Style::Italic, on}); }
void QtPrinter::SetUnderline(bool on) { Record(FontStyle{Style::Underline, on}); }

void QtPrinter::PrintLine(const std::vector<PrintItem>& items) {
    // An empty list still counts as a line: it takes one line's height, and a document of blank
    // lines alone is printed.
    Record(items);
    anyLine_ = true;
}

void QtPrinter::Discard() {
    // Font changes outlive the discarded document; only its lines are lost.
    for (const Step& step : steps_) Apply(font_, step);
    steps_.clear();
    anyLine_ = false;
}

Status QtPrinter::End() {
    // The queue is emptied before anything can fail, so a failed document is not printed again by
    // the next End().
    const std::vector<Step> steps = std::move(steps_);
    steps_.clear();
    const bool anyLine = anyLine_;
    anyLine_ = false;
    // The copy starts the layout with the font the document began with, while font_ moves on to
    // the one it ended with.
    FontState font = font_;
    for (const Step& step : steps) Apply(font_, step);
    // Stays 0 for a document without lines or a failed print; only the success at the end sets it.
    pages_ = 0;
    if (!anyLine) return Status::Success();

    const std::string where = pdfFile_.empty() ? printer_->printerName().toStdString() : pdfFile_;
    // Without a printer set up (no CUPS queue) Qt still offers a printer, nameless, that fails
    // to begin: that is no printer fault but the want of one.
    if (pdfFile_.empty() && (!printer_->isValid() || printer_->printerName().isEmpty()))
        return Status::Failure("", kNoPrinterSetUp);
    QPainter painter;
    if (!painter.begin(printer_.get())) {
        // The PDF engine opens its file here: a missing folder or a file that cannot be written.
        const int error = errno;
        return pdfFile_.empty() ? Status::Failure(where, "Cannot Print")
                                : Status::SystemFailure(where, "Cannot Write File", error);
    }
    // Coordinates start at the top left of the printable area.
    const double pageHeight = printer_->pageRect(QPrinter::DevicePixel).height();
    painter.setFont(MakeFont(font));
    int pages = 1;
    double y = 0;      // top of the next line
    double top = 0;    // top of the current line
    double x = 0;      // where the current line's text ends
    // Starts a line at y, on a new page if it would pass the bottom. With a page of 1000 and a
    // spacing of 300, lines start at 0, 300 and 600; the fourth would end at 1200, so it goes to
    // the top of the next page. The test y > 0 keeps a line taller than the page from leaving an
    // empty page before it.
    const auto newLine = [&] {
        const double height = QFontMetricsF(painter.font(), printer_.get()).lineSpacing();
        if (y > 0 && y + height > pageHeight) {
            printer_->newPage();
            ++pages;
            y = 0;
        }
        top = y;
        y += height;
        x = 0;
    };
    for (const Step& step : steps) {
        const auto* items = std::get_if<std::vector<PrintItem>>(&step);
        if (!items) {
            Apply(font, step);
            painter.setFont(MakeFont(font));
            continue;
        }
        newLine();
        const QFontMetricsF metrics(painter.font(), printer_.get());
        for (const PrintItem& item : *items) {
            // Columns count from 1, and anything lower is taken as 1. At an average width of 50,
            // column 11 starts at 500.
            const double column = (item.Column > 1 ? item.Column - 1 : 0) * metrics.averageCharWidth();
            // An item whose column is already covered moves to a new line instead of overprinting:
            // text ending at 620 pushes column 11 down, text ending at exactly 500 does not.
            if (x > column) newLine();
            const QString text = ToQString(item.Text);
            // drawText takes the baseline, so the ascent is added to the top of the line.
            painter.drawText(QPointF(column, top + metrics.ascent()), text);
            x = column + metrics.horizontalAdvance(text);
        }
    }
    if (!painter.end() || printer_->printerState() == QPrinter::Error) {
        // A PDF that failed part way is removed, not left incomplete.
        if (!pdfFile_.empty()) std::remove(pdfFile_.c_str());
        return Status::Failure(where, pdfFile_.empty() ? "Cannot Print" : "Cannot Write File");
    }
    pages_ = pages;
    return Status::Success();
}

}  // namespace tarnivex
