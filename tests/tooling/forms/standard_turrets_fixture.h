// The tool library window of a suite whose machine has a turret of 25 positions, offscreen: the
// fixture of the Standard Turrets menu's tests.
#pragma once

#include <algorithm>
#include <map>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <gtest/gtest.h>

#include "common/nc_text.h"
#include "platform/qt/qt_text.h"
#include "fixtures/file_size_limit.h"
#include "fixtures/forms_app.h"
#include "fixtures/recording_printer.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "platform/process.h"
#include "tooling/forms/editor_driver.h"
#include "tooling/forms/standard_turret_panel.h"
#include "tooling/forms/tool_library.h"
#include "tooling/forms/turret_tool_form.h"

namespace tarnivex::test {

// Builds a stored tool with one station pair in the first slot. The angles fill the slots from the
// front and the rest keep their defaults, so a call without angles leaves them as the record makes
// them. The settings index is 1.
inline ToolRecord Tool(char letter, std::array<float, 4> dims, StationPair station, std::vector<float> angles = {}) {
    ToolRecord t;
    t.ShapeCode = std::string(1, letter);
    t.ShapeName = FixedName(ShapeNameOf(letter));
    t.Dims = dims;
    t.Stations[0] = station;
    for (std::size_t i = 0; i < angles.size(); ++i) t.Angles[i] = angles[i];
    t.SettingsIndex = 1;
    return t;
}

// A turret of 25 positions: 1 to 20 "Small" stations (class 10), 21 to 25 "Index" stations
// (class 20), labelled "T1" to "T25".
class StandardTurrets : public ::testing::Test {
protected:
    void SetUp() override {
        test::FormsApp();
        suite.StartDirectory = tree.ProgramDirectory();
    }

    // Must run before Load, which reads these files. An ASSERT that fails in here leaves just this
    // method and not the test that called it.
    void Install(bool imperial = false) {
        test::MachineFiles machine;
        machine.stations = 25;
        machine.imperial = imperial;
        tree.WriteConfig();
        tree.WriteMachineList({"1, \"Punch One\", PUNCH1, Kalvonis, Brevlon", "******"});
        tree.WriteMachineFiles(machine);
        // Written after WriteMachineFiles, so that these station types and the turret below are
        // what the window finds.
        test::SuiteTree::WriteLines(tree.DataFile("PUNCH1.stn"),
                                    {"1, \"Small\", 10, 15, 25, 20", "2, \"Index\", 20, 15, 25, 5", "******"});
        std::vector<std::string> trt;
        // Stations 1 to 20 refer to type 1 and the others to type 2, so station 21 gets the line:
        // 21, 0, 2, "T21", "".
        for (int s = 1; s <= 25; ++s)
            trt.push_back(std::to_string(s) + ", 0, " + (s <= 20 ? "1" : "2") + ", \"T" + std::to_string(s) + "\", \"\"");
        trt.push_back("******");
        test::SuiteTree::WriteLines(tree.DataFile("PUNCH1.trt"), trt);
        tree.InstallPrograms({"Tarnidrw.exe", "Tarniprg.exe"});
        const std::string tools = tree.DataDirectory() + "Tools/PUNCH1/Full Library.";
        ASSERT_TRUE(MakeDirectories(tree.DataDirectory() + "Tools/PUNCH1"));
        // The two round tools differ in station class: the 10 mm one suits the "Small" stations
        // (class 10), the 6 mm one the "Index" stations (class 20).
        ASSERT_TRUE(WriteToolFile(tools + "A", {Tool('A', {10, 0, 0, 0}, {1, 10}), Tool('A', {6, 0, 0, 0}, {2, 20})}));
        ASSERT_TRUE(WriteToolFile(tools + "B", {Tool('B', {12.7f, 0, 0, 0}, {1, 10}, {0, 90})}));
    }

    ToolLibrary& Load() {
        window = std::make_unique<ToolLibrary>(suite, state, ui);
        const ToolingStart start = window->Form_Load();
        // EXPECT and not ASSERT, because a fatal assertion cannot stand in a function that returns
        // a value.
        EXPECT_EQ(start.Outcome, ToolingStartOutcome::Started) << start.Failure.Text();
        window->show();
        QApplication::processEvents();
        return *window;
    }

    // A path prefix that ends in a dot: with "lkp" it names the index, with a number the station
    // file of that turret.
    std::string Turrets() const { return tree.DataDirectory() + "Turrets/PUNCH1/Full Library."; }
    void WriteTurret(const std::string& ext, const std::vector<std::string>& lines) const {
        test::SuiteTree::WriteLines(Turrets() + ext, lines);
    }
    // A missing file reads as empty text, just like an empty one. Use PathExists where the
    // difference matters.
    std::string ReadTurret(const std::string& ext) const {
        const auto bytes = ReadFileBytes(Turrets() + ext);
        return bytes ? *bytes : "";
    }
    // Station lines of a turret whose positions 1 to 25 are empty but for the given lines.
    static std::vector<std::string> StationLines(const std::map<int, std::string>& tools) {
        std::vector<std::string> lines;
        // The given text starts after the position, which is put in front here: {3, "A,..."}
        // becomes "3,A,...". Keys outside 1 to 25 are ignored.
        for (int p = 1; p <= 25; ++p) {
            const auto it = tools.find(p);
            lines.push_back(it != tools.end() ? std::to_string(p) + "," + it->second
                                              : std::to_string(p) + ", , , 0, 0, 0, 0, , 0");
        }
        lines.push_back("******");
        return lines;
    }

    // Valid only after Load, which creates the window.
    StandardTurretPanel& P() const { return *window->Turrets; }
    std::string SwitchedState() const {
        std::string s;
        // One digit for each switched menu, in the order of kSwitchedToolMenus, so a failed
        // comparison shows which menu is wrong.
        for (const auto key : kSwitchedToolMenus) s += window->MenuAction(std::string(key))->isEnabled() ? '1' : '0';
        return s;
    }
    std::string Cell(int row, int column) const {
        return FromQString(P().TurretList->model()->index(row, column).data().toString());
    }
    std::vector<std::string> Row(int row) const {
        std::vector<std::string> texts;
        for (int c = 0; c < 5; ++c) texts.push_back(Cell(row, c));
        return texts;
    }
    std::vector<std::string> Items(const QListWidget* list) const {
        std::vector<std::string> items;
        for (int i = 0; i < list->count(); ++i) items.push_back(FromQString(list->item(i)->text()));
        return items;
    }
    bool PanelOpen() const {
        // Not the opposite of AllClosed: with just some of these parts visible both return false,
        // so a half-closed panel fails either check.
        return P().TurretFrame->isVisible() && P().TrtDsc->isVisible() && P().SlctPanel->isVisible() &&
               P().TurretPanel->isVisible();
    }
    bool AllClosed() const {
        return !P().NameFrame->isVisible() && !P().ListFrame->isVisible() && !P().TurretFrame->isVisible() &&
               !P().TrtDsc->isVisible() && !P().SlctPanel->isVisible() && !P().TurretPanel->isVisible() &&
               !P().Prompt->isVisible();
    }
    // Goes as far as the open turret and does not save; the test clicks TurretOk or TurretCncl
    // itself. A name already in the index opens the listed turret.
    void Create(const std::string& name) {
        P().TurretItem_Click(1);
        P().NameBox->setText(ToQString(name));
        P().NameOk->click();
    }
    // The row counts the entries shown in the chooser, not the lines of the index, where skipped
    // ones may stand between.
    void Edit(int row) {
        P().TurretItem_Click(3);
        P().ListSngl->setCurrentRow(row);
        P().ListOk->click();
    }

    // The order matters: tree is built on dir, and window comes last so that it is destroyed
    // before the suite, state and ui it was given.
    test::TempDir dir;
    test::SuiteTree tree{dir};
    Suite suite;
    ToolLibraryState state;
    test::ScriptedUi ui;
    std::unique_ptr<ToolLibrary> window;
};

}  // namespace tarnivex::test
