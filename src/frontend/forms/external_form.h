// "Import Files" / "Export Files": drawings and NC programs, with the other files of their
// jobs, copied between the current machine's job directories and any other folder. Import
// brings chosen files into a job directory; export writes chosen jobs out in the Normal,
// 8 Character or Lookup format. The export options are remembered per machine.
//
// The front end's dialog; the tool library program has a dialog of the same name, kept apart
// by this namespace.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <QDialog>

#include "common/forms/form_rows.h"
#include "common/forms/twip_layout.h"
#include "common/suite.h"
#include "common/files/browse_send.h"
#include "common/files/job_transfer.h"
#include "frontend/transfer_dialog.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace tarnivex {

class Ui;
class DirectoryListBox;
class FileListBox;

namespace frontend {

class ExternalForm : public QDialog {
    Q_OBJECT
public:
    // `externalMode`: an ExternalModeValue ("Import File(s)", "Import File As ...", "Export
    // File(s)", "Export File As ..."). `dialogBusy` quiets the handlers while the dialog fills itself.
    ExternalForm(Suite& suite, Ui& ui, std::int16_t externalMode, std::int16_t& dialogBusy,
                 QWidget* parent = nullptr);

    const TwipScale& Scale() const { return scale_; }
    void Form_Load();
    void Form_GotFocus();
    void Form_Unload();

    // The value the caller set; 0 once the form is unloaded.
    std::int16_t ExternalMode = 0;
    ExportFormat OutputFormat = ExportFormat::Normal;
    TransferListStyle ListStyle = TransferListStyle::Several;
    std::string SelectedDirectory;
    // From the two check boxes.
    tarnivex::FileKinds FileKinds() const;

    // Import side.
    QGroupBox* ImportFrame = nullptr;
    QGroupBox* ImportButtons = nullptr;
    QComboBox* ImportDriveList = nullptr;
    DirectoryListBox* ImportFolderList = nullptr;
    FileListBox* ImportFileList = nullptr;
    QComboBox* ImportPatternCombo = nullptr;
    QComboBox* ImportDirectoryList = nullptr;
    std::array<QLabel*, 3> ImportLabel{};  // [1] title, [2] "To Directory"
    QPushButton* SelectAll = nullptr;
    QPushButton* ImportOk = nullptr;
    QPushButton* ImportCancel = nullptr;

    // Export side.
    QGroupBox* ExportFrame = nullptr;
    QGroupBox* ExportButtons = nullptr;
    QComboBox* ExportDirectoryList = nullptr;
    std::array<QListWidget*, 3> ExportFileList{};  // [1] one job under a new name, [2] several
    std::array<QLabel*, 5> ExportLabel{};          // [1] to [4]
    QLineEdit* ExportNameBox = nullptr;
    QGroupBox* CheckFrame = nullptr;
    std::array<QCheckBox*, 3> FileCheck{};  // [1] "Drawings", [2] "Programs"
    QGroupBox* FormatFrame = nullptr;
    std::array<QRadioButton*, 3> FormatOption{};  // [0] Normal, [1] 8 Character, [2] Lookup
    QGroupBox* ExtentionFrame = nullptr;
    QLabel* ExtentionLabel = nullptr;
    QComboBox* ExtentionCombo = nullptr;
    QComboBox* ExportDriveList = nullptr;
    DirectoryListBox* ExportFolderList = nullptr;
    QPushButton* ExportOk = nullptr;
    QPushButton* ExportCancel = nullptr;

public slots:
    void ImportOk_Click();
    void ImportCancel_Click();
    void ExportOk_Click();
    void ExportCancel_Click();
    void FormatOption_Click(int index);
    void FileCheck_Click();
    void ExportFileList_Click();
    void ExportFileList_DblClick();
    void ExportDirectoryList_Click();
    void ExportDriveList_Change();
    void ImportDriveList_Change();
    void ImportFolderList_Change();
    void ImportPatternCombo_Change();
    void SelectAll_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildImportSide();
    void BuildExportSide();
    void FillExportFileList();
    // The export list of the list style, the format's button and the format checked.
    QListWidget* ExportList() const;
    QRadioButton* FormatButton(ExportFormat format) const;
    ExportFormat CheckedFormat() const;
    void EnableExtension();
    void RefreshNameBox();
    void Focus(ImportField field);
    void Focus(ExportField field);
    std::string FolderOf(const DirectoryListBox* list) const;

    Suite& suite_;
    Ui& ui_;
    std::int16_t& DialogBusy;
    std::vector<BrowseDrive> drives_;
    bool unloaded_ = false;
    TwipScale scale_;
    FormRows<ExternalForm> rows_{this};
};

}  // namespace frontend
}  // namespace tarnivex
