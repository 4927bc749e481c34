// "Communications - External Browser": files from any drive and folder added one at a time to
// the send dialog's select list. The folder and pattern of the last file added are remembered
// per machine and opened the next time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QComboBox>
#include <QDialog>
#include <QListWidget>

#include "common/forms/directory_list_box.h"
#include "common/forms/file_list_box.h"
#include "common/forms/twip_layout.h"
#include "common/suite.h"
#include "common/files/browse_send.h"
#include "frontend/send_select.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarnivex {

class Ui;

class BrowsendForm : public QDialog {
    Q_OBJECT
public:
    // `changed` shows the send dialog's select list and total again after an addition;
    // `formLoading` is the front end's flag that quiets the change handlers while loading.
    BrowsendForm(Suite& suite, Ui& ui, SendSelection& selection, std::function<void()> changed,
                 std::int16_t& formLoading, QWidget* parent = nullptr);
    ~BrowsendForm() override;

    const TwipScale& Scale() const { return scale_; }
    void Form_Load();
    void Form_GotFocus();
    // Writes the browse state file.
    void Form_Unload();

    std::string BrowsePath;
    std::string BrowsePattern;

    QGroupBox* BrowseFrame = nullptr;
    QLabel* ExtentionLabel = nullptr;
    QComboBox* PatternCombo = nullptr;
    QLabel* DirectoryLabel = nullptr;
    DirectoryListBox* DirectoryList = nullptr;
    QLabel* DriveLabel = nullptr;
    QComboBox* DriveList = nullptr;
    QLabel* ProgramLabel = nullptr;
    FileListBox* FileList = nullptr;
    QLabel* SizeLabel = nullptr;
    QLineEdit* SizeBox = nullptr;
    QPushButton* BrowseAdd = nullptr;
    QPushButton* BrowseExit = nullptr;

public slots:
    void BrowseAdd_Click();
    void BrowseExit_Click();
    void DriveList_Change();
    void DirectoryList_Change();
    void FileList_Click();
    void FileList_DblClick();
    void PatternCombo_Change();
    void PatternCombo_Click();
    void PatternCombo_GotFocus();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    // Drive list, directory list and file list on the folder; false when it cannot be listed.
    bool ShowFolder(const std::string& path);
    std::string PatternText() const;

    Suite& suite_;
    Ui& ui_;
    SendSelection& selection_;
    std::function<void()> changed_;
    std::int16_t& FormLoading;
    std::vector<BrowseDrive> drives_;
    bool unloaded_ = false;
    TwipScale scale_;
};

}  // namespace tarnivex
