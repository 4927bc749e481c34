// The tool library program's export dialog for special-tool drawings, a mirror of its model
// (tooling/special_tool_export.h). The front end has a dialog of the same name for NC
// programs: this one lives in the namespace of the tool library program's own forms.
#pragma once

#include <array>
#include <vector>

#include <QDialog>

#include "common/drive_list.h"
#include "common/suite.h"
#include "tooling/special_tool_export.h"
#include "tooling/tool_library_state.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace tarnivex {

class DirectoryListBox;
class Ui;

namespace tarnitol {

class ExternalForm : public QDialog {
    Q_OBJECT
public:
    ExternalForm(Suite& suite, ToolLibraryState& state, Ui& ui, QWidget* parent = nullptr);

    void Form_Load();
    void Form_GotFocus();

    SpecialToolExport Model;

    QGroupBox* ExportFrame = nullptr;
    // ExportLabel[1] above the list, ExportLabel[3] above the folder choice.
    std::array<QLabel*, 4> ExportLabel{};
    QListWidget* ExportFileList = nullptr;
    QComboBox* ExportDriveList = nullptr;
    DirectoryListBox* ExportFolderList = nullptr;
    QGroupBox* ExportButtons = nullptr;
    QPushButton* ExportOk = nullptr;
    QPushButton* ExportCancel = nullptr;

public slots:
    void ExportOk_Click();
    void ExportCancel_Click();
    void ExportDriveList_Change();
    void ExportFileList_GotFocus();
    void ExportFileList_LostFocus();

public:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The drive list (filled again) and the folder list on the folder; false when it cannot be
    // listed.
    bool ShowFolder(const std::string& folder);

    Suite& suite_;
    ToolLibraryState& state_;
    std::vector<BrowseDrive> drives_;
};

}  // namespace tarnitol
}  // namespace tarnivex
