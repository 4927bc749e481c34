#include "platform/qt/qt_printer.h"

#include <QFont>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include "platform/qt/qt_ui.h"

namespace tarnivex {

QtPrinter::QtPrinter(const std::string& pdfFile)
    : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    if (!pdfFile.empty()) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(QString::fromStdString(pdfFile));
    }
}

QtPrinter::~QtPrinter() {
    if (painter_) painter_->end();
}

PageOrientation QtPrinter::Orientation() const {
    return printer_->pageLayout().orientation() == QPageLayout::Landscape ? PageOrientation::Landscape
                                                                          : PageOrientation::Portrait;
}

void QtPrinter::SetOrientation(PageOrientation orientation) {
    printer_->setPageOrientation(orientation == PageOrientation::Landscape ? QPageLayout::Landscape
                                                                           : QPageLayout::Portrait);
}

bool QtPrinter::Begin(const std::string& documentName) {
    printer_->setDocName(ToQString(documentName));
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(printer_.get())) {
        painter_.reset();
        return false;
    }
    QFont font("Courier New");
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(10);
    painter_->setFont(font);
    lineHeight_ = QFontMetrics(font, printer_.get()).lineSpacing();
    if (lineHeight_ < 1) lineHeight_ = 1;
    line_ = 0;
    return true;
}

void QtPrinter::PrintLine(const std::string& text) {
    if (!painter_) return;
    if (line_ >= LinesPerPage()) NewPage();
    ++line_;
    painter_->drawText(0, line_ * lineHeight_, ToQString(text));
}

void QtPrinter::NewPage() {
    if (!painter_) return;
    printer_->newPage();
    line_ = 0;
}

int QtPrinter::LinesPerPage() const {
    const int h = printer_->pageLayout().paintRectPixels(printer_->resolution()).height();
    const int n = h / lineHeight_ - 1;
    return n > 1 ? n : 1;
}

bool QtPrinter::End() {
    if (!painter_) return false;
    const bool ok = painter_->end();
    painter_.reset();
    return ok;
}

}  // namespace tarnivex
