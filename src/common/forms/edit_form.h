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

#include "common/suite.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tarnivex {

class Ui;

// Caption of a mode (1 to 7) in the running program, "" for another mode.
std::string EditModeCaption(const Suite& suite, int editMode);

// The numbering a renumber dialog asks for: start and increment from the two boxes (whole-number
// part of each value), the width from a start typed with leading zeros ("0010": 4).
struct Renumbering {
    int Start = 0;
    int Increment = 0;
    int Width = 0;
    bool Valid = false;  // start 0 to 32767, increment 1 to 32767
};
Renumbering ReadRenumbering(const std::string& startText, const std::string& incrementText);

// Opens the file in the configured text editor without waiting, creating it empty first when
// it is missing.
bool EditFile(Ui& ui, const Suite& suite, const std::string& file);

class EditForm : public QDialog {
    Q_OBJECT
public:
    // `editMode` 1 to 7; `dialogBusy` is the program's list guard; `showStatus` redraws the
    // program's status area.
    EditForm(Suite& suite, Ui& ui, int editMode, std::int16_t& dialogBusy, std::function<void()> showStatus,
             QWidget* parent = nullptr);

    void Form_Load();
    void Form_GotFocus();
    void Form_Unload();
    // 0 once the dialog has unloaded.
    int EditMode() const { return mode_; }

    QGroupBox* EditFrame = nullptr;
    QGroupBox* DirectoryFrame = nullptr;
    QLabel* DirectoryLabel = nullptr;
    QComboBox* DirectoryList = nullptr;
    QGroupBox* ListFrame = nullptr;
    QLabel* ListLabel = nullptr;
    std::array<QListWidget*, 3> EditList{};  // 1 one selection (modes 1, 3, 4), 2 several (5 to 7)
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
    QListWidget* ModeList() const;
    // The mode's files of the current job directory, `selected` chosen when listed ("" none).
    void FillList(const std::string& selected);
    void FillDirectories();
    void MakeCurrent(const std::string& directoryName);
    std::vector<std::string> SelectedNames() const;
    void OpenOne();
    void NewProgram();
    void RunTool();
    void Close(int result);

    Suite& suite_;
    Ui& ui_;
    int mode_;
    std::int16_t& DialogBusy;
    std::function<void()> showStatus_;
};

}  // namespace tarnivex
