// The edit dialog: opens a program, a set-up sheet or a report of a job directory in the text
// editor, creates a new program, and renumbers, strips or removes the blanks of one or more
// programs, by mode. The job directory chosen here, reached through the last file or found by
// the search becomes the suite's current one at once. Reverse engineering shows the same
// dialog: its mode 4 views time studies and the status it redraws is its own.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QDialog>

#include "common/forms/form_rows.h"
#include "common/suite.h"
#include "common/files/edit_dialog.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tarnivex {

class Ui;

class EditForm : public QDialog {
    Q_OBJECT
public:
    // `dialogBusy` is the program's list guard; `showStatus` redraws the program's status area.
    EditForm(Suite& suite, Ui& ui, EditAction action, std::int16_t& dialogBusy, std::function<void()> showStatus,
             QWidget* parent = nullptr);

    void Form_Load();
    void Form_GotFocus();
    void Form_Unload();
    // The mode's number; 0 once the dialog has unloaded.
    int EditMode() const { return row_ == nullptr ? 0 : static_cast<int>(row_->Action); }

    QGroupBox* EditFrame = nullptr;
    QGroupBox* DirectoryFrame = nullptr;
    QLabel* DirectoryLabel = nullptr;
    QComboBox* DirectoryList = nullptr;
    QGroupBox* ListFrame = nullptr;
    QLabel* ListLabel = nullptr;
    std::array<QListWidget*, 3> EditList{};  // 1 one file to open, 2 several programs to change
    QGroupBox* BoxFrame = nullptr;
    QLabel* BoxLabel = nullptr;
    QLineEdit* EditBox = nullptr;
    QGroupBox* RenumFrame = nullptr;
    std::array<QLabel*, 3> RenumLabel{};     // 1 "Start No.", 2 "Increment"
    std::array<QLineEdit*, 3> RenumBox{};
    QGroupBox* ButtonFrame = nullptr;
    QPushButton* Search = nullptr;
    QPushButton* EditOk = nullptr;
    QPushButton* EditCncl = nullptr;

public slots:
    void DirectoryList_Click();
    void Search_Click();
    void EditOk_Click();
    void EditCncl_Click();
    void EditList_DblClick(int index);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    // What the mode lists (nothing once unloaded) and the list that shows it.
    EditSelection Lists() const;
    QListWidget* ModeList() const;
    // The mode's files of the current job directory, `selected` chosen when listed ("" none).
    void FillList(const std::string& selected);
    void FillDirectories();
    void MakeCurrent(const std::string& directoryName);
    std::vector<std::string> SelectedNames() const;
    void Focus(EditField field);
    void Close(int result);

    Suite& suite_;
    Ui& ui_;
    const EditActionRow* row_;  // nullptr once unloaded
    std::int16_t& DialogBusy;
    std::function<void()> showStatus_;
    FormRows<EditForm> rows_{this};
};

}  // namespace tarnivex
