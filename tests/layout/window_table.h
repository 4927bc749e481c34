// The table of windows and dialogs that a person sees, each opened on the sample installation
// and shown on the test's own X server (Xvfb, started by the test) in the default font, then
// checked by WindowFaults. A row is one line: a name, the opener, and the size the window must
// have at least where one is fixed. Rows live in one file per subsystem:
//
//   const WindowRow kStockWindows[] = {
//       {"Tarnistk_StockManager", [](Site& s) -> QWidget* { return Stock(s); }},
//       {"Tarnistk_AddNewStock", [](Site& s) -> QWidget* { auto* w = Stock(s); w->AddStock_Click(); return w; }},
//   };
//   INSTANTIATE_TEST_SUITE_P(Stock, WindowTable, ::testing::ValuesIn(kStockWindows), RowName);
//
// An opener builds the window as its program does (started, loaded, in the state the row names),
// owns nothing itself (Site::Keep holds what must outlive the window) and returns it unshown; the
// test shows it, checks it and closes it. A message box during the opening fails the row.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <QSize>
#include <gtest/gtest.h>

#include "common/suite.h"
#include "fixtures/forms_app.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"

class QWidget;

namespace tarnivex::test {

// A length given in twips, in pixels.
constexpr int Twips(int twips) { return twips / 15; }

// The sample installation of one row, with what its windows keep.
class Site {
public:
    Site();
    ~Site();
    Site(const Site&) = delete;
    Site& operator=(const Site&) = delete;

    // The installation's program folder (ending in "/"), where the programs start.
    const std::string& Program() const { return program_; }
    std::string Data() const { return root_ + "data/"; }
    std::string Jobs() const { return root_ + "jobs/"; }
    // A suite of the program `variant`, to be started at the program folder, kept with the row.
    Suite& NewSuite(ProgramVariant variant);
    // Holds `value` as long as the row's window lives.
    template <typename T>
    T& Keep(T value) {
        auto held = std::make_shared<T>(std::move(value));
        kept_.push_back(held);
        return *held;
    }
    // The message boxes: any one not foreseen fails the row.
    ScriptedUi ui;
    // Writes the start request "Settings.cfg" (one value a line, then "******").
    void Request(const std::vector<std::string>& values) const;

private:
    TempDir dir_;
    std::string root_;
    std::string program_;
    std::vector<std::shared_ptr<void>> kept_;
};

struct WindowRow {
    const char* Name;                      // program and window, letters, digits and "_"
    std::function<QWidget*(Site&)> Open;  // the window built and loaded, not yet shown
    QSize LeastSize{};                    // the size it must have at least; none when invalid
};

inline std::string RowName(const ::testing::TestParamInfo<WindowRow>& info) { return info.param.Name; }
// A failing row is named by its name.
inline void PrintTo(const WindowRow& row, std::ostream* out) { *out << row.Name; }

class WindowTable : public ::testing::TestWithParam<WindowRow> {};

}  // namespace tarnivex::test
