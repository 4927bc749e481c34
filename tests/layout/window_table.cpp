#include "window_table.h"

#include <chrono>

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

Site::~Site() {
    // What was kept later may lean on what was kept before it (a window on its suite): it goes
    // first.
    while (!kept_.empty()) kept_.pop_back();
}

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

// A window that shows a frame as it opens lays itself out again and asks the X server for its
// new size; on a busy machine that answer comes late. The window is measured once its geometry
// has stayed the same for a few rounds of events (at most a few seconds).
static void Settle(QWidget& window) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    QRect last;
    int same = 0;
    while (same < 3 && Clock::now() < deadline) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QTest::qWait(20);
        const QRect now = window.geometry();
        same = now == last ? same + 1 : 0;
        last = now;
    }
}

TEST_P(WindowTable, ShowsEveryCaptionWholeAndNothingOnTopOfAnother) {
    ASSERT_NE(DisplayApp(), nullptr) << "Xvfb did not start (scripts/setup installs it)";
    Site site;
    std::unique_ptr<QWidget> window(GetParam().Open(site));
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Settle(*window);
    EXPECT_EQ(Lines(WindowFaults(*window, GetParam().LeastSize)), "") << "in the window \"" << window->windowTitle().toStdString() << "\"";
    window->close();
}

}  // namespace tarnivex::test
