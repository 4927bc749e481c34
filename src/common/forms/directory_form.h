// The directory dialog: changes the current job directory (or to a drive), and creates,
// renames and deletes job directories of the current machine, by mode. Reverse engineering
// shows the same dialog.
#pragma once

#include <cstdint>

#include <QDialog>

#include "common/forms/form_rows.h"
#include "common/forms/twip_layout.h"
#include "common/suite.h"
#include "common/files/job_directories.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tarnivex {

class Ui;

class DirectoryForm : public QDialog {
    Q_OBJECT
public:
    // `directoryMode`: a DirectoryModeValue.
    DirectoryForm(Suite& suite, Ui& ui, int directoryMode, QWidget* parent = nullptr);

    void Form_Load();
    void Form_GotFocus();
    void Form_Unload();
    int DirectoryMode() const { return mode_; }
    const TwipScale& Scale() const { return scale_; }

    QGroupBox* DirectoryFrame = nullptr;
    QGroupBox* ListFrame = nullptr;
    QGroupBox* BoxFrame = nullptr;
    QGroupBox* ButtonFrame = nullptr;
    QLabel* ListLabel = nullptr;
    QListWidget* DirectoryList = nullptr;
    QLabel* BoxLabel = nullptr;
    QLineEdit* DirectoryBox = nullptr;
    QPushButton* DirectoryOk = nullptr;
    QPushButton* DirectoryCncl = nullptr;

public slots:
    void DirectoryList_Click();
    void DirectoryList_DblClick();
    void DirectoryBox_GotFocus();
    void DirectoryOk_Click();
    void DirectoryCncl_Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    // The mode's row; nullptr for none (once unloaded).
    const DirectoryModeRow* Mode() const;
    // The selected list entry, trimmed; "" when none.
    std::string SelectedName() const;
    void Focus(DirectoryField field);
    void Close();

    Suite& suite_;
    Ui& ui_;
    int mode_;
    TwipScale scale_;
    FormRows<DirectoryForm> rows_{this};
};

}  // namespace tarnivex
