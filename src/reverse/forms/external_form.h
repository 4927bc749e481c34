// "Import Files" / "Import Sub-Routines": reverse engineering's import dialog. The user opens a
// drive and a folder, filters its files by a pattern, selects some and confirms; programs and
// drawings go into the current job directory with their companions, sub-routines into the
// library. The front end has an import dialog of the same name: this one lives in the reverse
// engineering program's namespace.
#pragma once

#include <string>
#include <vector>

#include <QDialog>

#include "common/drive_list.h"
#include "common/forms/form_rows.h"
#include "common/forms/twip_layout.h"
#include "common/suite.h"
#include "reverse/reverse_state.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace tarnivex {

class DirectoryListBox;
class FileListBox;
class Ui;

namespace reverse {

class ExternalForm : public QDialog {
    Q_OBJECT
public:
    // Reads the state's ExternalMode (1 programs and drawings, 3 sub-routines), which is back
    // to 0 once the dialog is unloaded.
    ExternalForm(Suite& suite, Ui& ui, ReverseState& state, QWidget* parent = nullptr);

    const TwipScale& Scale() const { return scale_; }
    void Form_Load();
    void Form_GotFocus();
    void Form_Unload();

    QGroupBox* ExternalFrame = nullptr;
    QGroupBox* ListFrame = nullptr;
    QLabel* ListLabel = nullptr;
    FileListBox* ExFileList = nullptr;
    QComboBox* ExPatternCombo = nullptr;
    DirectoryListBox* ExDirectoryList = nullptr;
    QComboBox* ExDriveList = nullptr;
    QPushButton* SelectAll = nullptr;
    QGroupBox* ButtonFrame = nullptr;
    QPushButton* ExternalOk = nullptr;
    QPushButton* ExternalCncl = nullptr;

public slots:
    void ExDriveList_Change();
    void ExDirectoryList_Change();
    void ExPatternCombo_Change();
    void ExPatternCombo_Click();
    void SelectAll_Click();
    void ExternalOk_Click();
    void ExternalCncl_Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;
    void done(int result) override;

private:
    void ApplyPattern();
    // The drive list on the drive that holds the folder, without raising its handler.
    void ShowDriveOf(const std::string& folder);

    Suite& suite_;
    Ui& ui_;
    ReverseState& state_;
    std::vector<BrowseDrive> drives_;
    bool unloaded_ = false;
    TwipScale scale_;
    FormRows<ExternalForm> rows_{this};
};

}  // namespace reverse
}  // namespace tarnivex
