// The Qt printer laid out on PDF pages, read back with the PDF tools (pdftotext, pdfinfo).
#include <algorithm>
#include <cstdio>
#include <sstream>

#include <QApplication>
#include <gtest/gtest.h>

#include "fixtures/forms_app.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/qt/qt_printer.h"

namespace tarnivex {
namespace {

using test::TempDir;
using Lines = std::vector<std::string>;

// Returns void because ASSERT_TRUE leaves the enclosing function with a plain return. A failed
// start therefore ends only this helper: the caller goes on, and the test shows the failure at its
// end.
void RunTool(const TempDir& dir, const std::string& program, const std::vector<std::string>& arguments) {
    auto child = StartProcess(program, arguments, dir.Path());
    ASSERT_TRUE(child) << child.Failure().Text();
    EXPECT_EQ(child->Wait(), 0) << program;
}

// The PDF's pages, each as its non-empty lines with their blanks on the left trimmed off and
// runs of blanks inside kept (the layout's columns).
std::vector<Lines> PdfPages(const TempDir& dir, const std::string& pdf) {
    RunTool(dir, "pdftotext", {"-layout", dir / pdf, dir / "out.txt"});
    // Starts with one page so that pages.back() is valid before any form feed is met. Only empty
    // pages at the end are dropped below; an empty one in between stays, so an index still matches
    // the page in the PDF. A text without any line gives no pages at all.
    std::vector<Lines> pages(1);
    std::string line;
    std::istringstream in(dir.Read("out.txt"));
    while (std::getline(in, line)) {
        std::size_t feed;
        // getline splits at newlines only, so a page's form feed sits in front of the next page's
        // first line. For "\fTool 60" the part before the feed is empty and adds nothing, a new
        // page is opened, and "Tool 60" goes onto it. The loop also handles several feeds in one
        // line.
        while ((feed = line.find('\f')) != std::string::npos) {
            const std::string before = line.substr(0, feed);
            if (before.find_first_not_of(' ') != std::string::npos) pages.back().push_back(before);
            pages.emplace_back();
            line = line.substr(feed + 1);
        }
        // The line is stored with its leading blanks, so positions found in it can be compared as
        // columns; tests that want the bare text call Trimmed.
        if (line.find_first_not_of(' ') != std::string::npos) pages.back().push_back(line);
    }
    while (!pages.empty() && pages.back().empty()) pages.pop_back();
    return pages;
}

// "Pages:" and the page size (width, height in points) that pdfinfo gives.
struct PdfInfo {
    int pages = 0;
    double width = 0;
    double height = 0;
};
PdfInfo Info(const TempDir& dir, const std::string& pdf) {
    // The shell is needed for the redirection, as pdfinfo writes to standard output. The arguments
    // after the script become $0 and $1, and the quotes keep paths with blanks whole.
    RunTool(dir, "sh", {"-c", "pdfinfo \"$0\" > \"$1\"", dir / pdf, dir / "info.txt"});
    PdfInfo info;
    std::istringstream in(dir.Read("info.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Pages:", 0) == 0) info.pages = std::stoi(line.substr(6));
        // 10 is the length of "Page size:". From " 595 x 842 pts" the two numbers are read and the
        // rest is ignored; a text that doesn't match leaves both sizes at 0.
        if (line.rfind("Page size:", 0) == 0) std::sscanf(line.c_str() + 10, " %lf x %lf", &info.width, &info.height);
    }
    return info;
}

std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    const auto last = s.find_last_not_of(' ');
    // For "  ab " first is 2 and last is 3, which gives 2 characters. A text of blanks only has to
    // be caught first, since substr from npos would throw.
    return first == std::string::npos ? "" : s.substr(first, last - first + 1);
}

TEST(QtPrinterPdf, LinesComeOutInOrderOnPortraitPagesWithItemsAtTheirColumns) {
    test::FormsApp();
    TempDir dir;
    QtPrinter printer(dir / "list.pdf");
    EXPECT_EQ(printer.Orientation(), PageOrientation::Portrait);
    printer.SetFontName("Times New Roman");
    printer.SetBold(true);
    printer.PrintLine({});
    printer.SetUnderline(true);
    printer.PrintLine({{5, "SQUARE TOOLS"}});
    printer.SetUnderline(false);
    printer.PrintLine({});
    printer.PrintLine({{5, "Tool Size"}, {30, "Station"}, {50, "Angles"}});
    printer.SetBold(false);
    printer.PrintLine({{5, "12.7"}, {31, "Small"}, {52, "idx, 0, 45"}});
    // A size text that reaches past column 31 sends the station to column 31 of the next line.
    printer.PrintLine({{5, "A Special Tool Whose Name Runs Far"}, {31, "Large"}, {52, "0"}});
    printer.PrintLine({{5, "20"}, {31, "Small"}, {52, "90"}});
    ASSERT_TRUE(printer.End());
    EXPECT_EQ(printer.PagesPrinted(), 1);

    const PdfInfo info = Info(dir, "list.pdf");
    EXPECT_EQ(info.pages, 1);
    EXPECT_LT(info.width, info.height);
    const auto pages = PdfPages(dir, "list.pdf");
    ASSERT_EQ(pages.size(), 1u);
    const Lines& lines = pages[0];
    // Seven PrintLine calls: the two empty ones leave no text, and the long tool name breaks into
    // two lines, so 5 + 1 = 6.
    ASSERT_EQ(lines.size(), 6u) << ::testing::PrintToString(lines);
    EXPECT_EQ(Trimmed(lines[0]), "SQUARE TOOLS");
    // Compares words, so the number of blanks pdftotext puts between columns doesn't matter; "idx,
    // 0, 45" counts as three words.
    const auto words = [](const std::string& line) {
        Lines w;
        std::istringstream in(line);
        std::string word;
        while (in >> word) w.push_back(word);
        return w;
    };
    EXPECT_EQ(words(lines[1]), (Lines{"Tool", "Size", "Station", "Angles"}));
    EXPECT_EQ(words(lines[2]), (Lines{"12.7", "Small", "idx,", "0,", "45"}));
    EXPECT_EQ(words(lines[3]), (Lines{"A", "Special", "Tool", "Whose", "Name", "Runs", "Far"}));
    EXPECT_EQ(words(lines[4]), (Lines{"Large", "0"}));
    EXPECT_EQ(words(lines[5]), (Lines{"20", "Small", "90"}));
    // Columns: the station texts of lines 2, 4 and 5 start together, right of the size texts.
    EXPECT_EQ(lines[2].find("Small"), lines[5].find("Small"));
    EXPECT_EQ(lines[4].find("Large"), lines[2].find("Small"));
    EXPECT_GT(lines[2].find("Small"), lines[2].find("12.7"));
}

TEST(QtPrinterPdf, ALongListRunsOntoASecondPageWithoutRepeatingItsHeading) {
    test::FormsApp();
    TempDir dir;
    QtPrinter printer(dir / "long.pdf");
    printer.SetOrientation(PageOrientation::Landscape);
    printer.SetOrientation(PageOrientation::Portrait);
    printer.SetFontName("Times New Roman");
    printer.PrintLine({{5, "HEADING"}});
    for (int i = 1; i <= 90; ++i) printer.PrintLine({{5, "Tool " + std::to_string(i)}});
    ASSERT_TRUE(printer.End());
    EXPECT_EQ(printer.PagesPrinted(), 2);
    const PdfInfo info = Info(dir, "long.pdf");
    EXPECT_EQ(info.pages, 2);
    EXPECT_LT(info.width, info.height);
    const auto pages = PdfPages(dir, "long.pdf");
    ASSERT_EQ(pages.size(), 2u);
    // Joining the pages in order and comparing the whole list shows that no line is lost, doubled
    // or moved at the page break.
    Lines all;
    for (const Lines& page : pages)
        for (const std::string& line : page) all.push_back(Trimmed(line));
    Lines expected{"HEADING"};
    for (int i = 1; i <= 90; ++i) expected.push_back("Tool " + std::to_string(i));
    EXPECT_EQ(all, expected);
    EXPECT_EQ(std::count(all.begin(), all.end(), "HEADING"), 1);
    EXPECT_GT(pages[1].size(), 0u);
}

TEST(QtPrinterPdf, NothingPrintedOrAllDiscardedMakesNoFile) {
    test::FormsApp();
    TempDir dir;
    QtPrinter printer(dir / "none.pdf");
    printer.SetFontName("Times New Roman");
    printer.SetBold(true);
    EXPECT_TRUE(printer.End());
    EXPECT_FALSE(PathExists(dir / "none.pdf"));
    printer.PrintLine({{5, "dropped"}});
    printer.Discard();
    EXPECT_TRUE(printer.End());
    EXPECT_FALSE(PathExists(dir / "none.pdf"));
    // The next document starts clean.
    printer.PrintLine({{1, "kept"}});
    // Same printer and same path as before: a page with "kept" alone shows that the discarded line
    // didn't carry over.
    EXPECT_TRUE(printer.End());
    const auto pages = PdfPages(dir, "none.pdf");
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].size(), 1u);
    EXPECT_EQ(Trimmed(pages[0][0]), "kept");
}

TEST(QtPrinterPdf, APdfThatCannotBeWrittenFailsNamingIt) {
    test::FormsApp();
    TempDir dir;
    QtPrinter printer(dir / "missing/out.pdf");
    // Something must be printed first, because End with nothing printed succeeds without making a
    // file.
    printer.PrintLine({{1, "text"}});
    const Status ended = printer.End();
    EXPECT_FALSE(ended);
    EXPECT_EQ(ended.File, dir / "missing/out.pdf");
    EXPECT_FALSE(PathExists(dir / "missing"));
}

}  // namespace
}  // namespace tarnivex
