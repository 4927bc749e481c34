#include "window_table.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "material/material_request.h"
#include "platform/files.h"
#include "platform/process.h"
#include "window_check.h"

namespace tarnivex::test {
namespace {

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "\n  " + line;
    return text;
}

}  // namespace

Site::Site() : root_(dir_ / "site/"), program_(root_ + "program/") {
    auto install = StartProcess(std::string(TARNIVEX_SOURCE_DIR) + "/scripts/install-sample", {dir_ / "site", TARNIVEX_PROGRAM_DIR},
                                dir_.Path());
    if (!install) {
        ADD_FAILURE() << install.Failure().Text();
        return;
    }
    EXPECT_EQ(install->Wait(), 0) << "scripts/install-sample failed";
}

Site::~Site() = default;

Suite& Site::NewSuite(ProgramVariant variant) {
    Suite suite;
    suite.Variant = variant;
    suite.StartDirectory = program_;
    return Keep(std::move(suite));
}

void Site::Request(const std::vector<std::string>& values) const {
    Suite where;
    where.ProgramDirectory = program_;
    EXPECT_TRUE(WriteRequestValues(where, values).Ok);
}

TEST_P(WindowTable, ShowsEveryCaptionWholeAndNothingOnTopOfAnother) {
    ASSERT_NE(DisplayApp(), nullptr) << "Xvfb did not start (scripts/setup installs it)";
    Site site;
    std::unique_ptr<QWidget> window(GetParam().Open(site));
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::processEvents();
    EXPECT_EQ(Lines(WindowFaults(*window, GetParam().LeastSize)), "") << "in the window \"" << window->windowTitle().toStdString() << "\"";
    window->close();
}

}  // namespace tarnivex::test
