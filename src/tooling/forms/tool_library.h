// The tool library program's main window: the menu bar with its busy switch, the status line
// and the small menu handlers; the tool list panel is a widget of its own that it owns. What
// the menus hold and what the status line reads are computed in tooling/tool_library_menus.h.
#pragma once

#include "common/forms/status_strip.h"
#include <map>
#include <memory>
#include <string>

#include <QMainWindow>

#include "common/suite.h"
#include "platform/printer.h"
#include "tooling/printouts.h"
#include "tooling/tool_library_menus.h"
#include "tooling/tool_library_state.h"
#include "tooling/tooling_start.h"

class QAction;
class QMenu;

namespace tarnivex {

class Ui;
class ToolListPanel;
class StandardTurretPanel;

class ToolLibrary : public QMainWindow {
    Q_OBJECT
public:
    ToolLibrary(Suite& suite, ToolLibraryState& state, Ui& ui, QWidget* parent = nullptr);

    // StartTooling, then the start-up steps when it started. NotInstalled and Failed come back
    // to the caller, which ends the program before the window is shown.
    ToolingStart Form_Load();

    void ClearStnLidx();
    void ToolStatus();
    void DisableToolLibraryMenus();
    void EnableToolLibraryMenus();

    // The printer of both printouts; without one the system's default printer is made on the
    // first printout. Either keeps its settings while the window lives.
    void UsePrinter(Printer& printer) { printer_ = &printer; }
    Printer& ThePrinter();
    // Runs a printout on the printer; when there is none and the user asks for a PDF file
    // instead, on the file that AskPdfFile gives ("" when the user gave none).
    void Print(const Printout& printout, const std::string& suggestedName);
    // The PDF file to print on, asked with a save dialog starting at the suggested name.
    std::function<std::string(const std::string& suggestedName)> AskPdfFile;

    // The menu bar entry of a key of ToolLibraryMenuEntries().
    QAction* MenuAction(const std::string& key) const;
    // True once Exit or closing the window ended the program.
    bool Ended() const { return ended_; }

    StatusStrip* StatusBar = nullptr;
    ToolListPanel* ToolPanel = nullptr;
    StandardTurretPanel* Turrets = nullptr;

public slots:
    void LibraryItem_Click(int index);
    void DefaultTool_Click(int index);
    void TurretItem_Click(int index);
    void PrintToolsItem_Click();
    void ExportItem_Click();
    void ExitLibrary_Click();
    void ToolShape_Click(int index);
    void AddTool_Click();
    void EditTool_Click();
    void DeleteTool_Click();
    void Measurement_Click(int index);
    void ToolSettings_Click();
    // The list panel's Ok: opens the editor of the chosen tool or special tool, or deletes the
    // selected tools; then closes the panel.
    void ToolOk_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void SetDefaultToolTicks(bool afterDialog);
    void SetMeasurementTicks();
    void OpenToolList(bool edit);
    // The station codes of the current shape, written where the machine needs them and none exist.
    void CheckCurrentStationCodes();
    // An entry whose dialog or editor comes later says so.
    void NotAvailableYet(const std::string& key);
    // Shows the editor of a shape number modally once; true when it saved a tool. A shape
    // whose editor comes later says so under the menu entry `key`.
    bool ShowToolEditor(int shapeNumber, const std::string& key);
    // The special tools that can be added, in the list panel; false when there is none.
    bool OpenSpecialAddList();
    void DeleteSelectedTools();

    Suite& suite_;
    ToolLibraryState& state_;
    Ui& ui_;
    std::map<std::string, QAction*> actions_;
    bool ended_ = false;
    Printer* printer_ = nullptr;
    std::unique_ptr<Printer> ownPrinter_;
};

}  // namespace tarnivex
