// The file dialog: deletes, renames, copies and moves drawings and programs by name, each with
// its companion files, by mode. The source directory can be chosen in the dialog and becomes
// the current job directory on Ok. Reverse engineering shows the same dialog without the
// source-directory list: there the current job directory is always the source.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <QDialog>

#include "common/forms/form_rows.h"
#include "common/forms/twip_layout.h"
#include "common/suite.h"
#include "common/files/file_dialog.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tarnivex {

class Ui;

class FileForm : public QDialog {
    Q_OBJECT
public:
    // `dialogBusy` is the program's list guard.
    FileForm(Suite& suite, Ui& ui, FileAction action, std::int16_t& dialogBusy, QWidget* parent = nullptr);

    void Form_Load();
    void Form_GotFocus();
    void Form_Unload();
    // The mode's File menu item; 0 once the dialog has unloaded.
    int FileMode() const { return row_ == nullptr ? 0 : static_cast<int>(row_->Action); }
    // The program shows a source-directory list (all but reverse engineering).
    bool HasSourceList() const { return withSource_; }
    const TwipScale& Scale() const { return scale_; }

    std::string SourceDirectoryName;
    int FileKinds = 3;

    QGroupBox* FileFrame = nullptr;
    QGroupBox* ListFrame = nullptr;
    QGroupBox* CheckFrame = nullptr;
    std::array<QGroupBox*, 2> DirectoryFrame{};
    QGroupBox* MachineFrame = nullptr;
    QGroupBox* BoxFrame = nullptr;
    QGroupBox* ButtonFrame = nullptr;
    QLabel* ListLabel = nullptr;
    std::array<QListWidget*, 3> FileList{};  // 1 one name (to a new name), 2 several (the others)
    std::array<QCheckBox*, 3> FileCheck{};   // 1 "Drawings", 2 "Programs"
    std::array<QComboBox*, 2> DirectoryList{};  // 0 source, 1 target
    std::array<QLabel*, 2> DirectoryLabel{};
    QComboBox* MachineList = nullptr;
    QLabel* MachineLabel = nullptr;
    QLineEdit* FileBox = nullptr;
    QLabel* BoxLabel = nullptr;
    QPushButton* FileOk = nullptr;
    QPushButton* FileCncl = nullptr;

public slots:
    void DirectoryList_Click(int index);
    void MachineList_Click();
    void FileCheck_Click(int index);
    void FileList_Click(int index);
    void FileList_DblClick(int index);
    void FileBox_GotFocus();
    void FileOk_Click();
    void FileCncl_Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    // The mode sends the files there (false once unloaded).
    bool Goes(FileTarget target) const;
    QListWidget* ModeList() const;
    void FillFiles();
    void FillTargets();
    std::vector<std::string> SelectedNames() const;
    void ComputeKinds();
    void Focus(FileField field);
    void Close(int result);

    Suite& suite_;
    Ui& ui_;
    const FileActionRow* row_;  // nullptr once unloaded
    std::int16_t& DialogBusy;
    bool withSource_;
    bool machines_ = false;  // the target machine is chosen in the dialog
    TwipScale scale_;
    FormRows<FileForm> rows_{this};
};


}  // namespace tarnivex
