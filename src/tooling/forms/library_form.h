// LibraryForm: the library dialog (select, create or delete tool libraries), a mirror of its
// model (tooling/library_dialog.h). The main window sets LibraryMode and shows it modally.
#pragma once

#include <array>

#include <QDialog>

#include "common/suite.h"
#include "tooling/library_dialog.h"
#include "tooling/tool_library_state.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tarnivex {

class Ui;

class LibraryForm : public QDialog {
    Q_OBJECT
public:
    LibraryForm(Suite& suite, ToolLibraryState& state, Ui& ui, QWidget* parent = nullptr);
    ~LibraryForm() override;

    void Form_Load();
    void Form_GotFocus();
    void Form_Unload();

    LibraryDialog Model;

    QGroupBox* LibraryFrame = nullptr;
    QGroupBox* ListFrame = nullptr;
    QLabel* ListLabel = nullptr;
    // LibraryList[1] single selection (job 1), LibraryList[2] several entries (job 3).
    std::array<QListWidget*, 3> LibraryList{};
    QGroupBox* BoxFrame = nullptr;
    QLabel* BoxLabel = nullptr;
    QLineEdit* LibraryBox = nullptr;
    QGroupBox* ComboFrame = nullptr;
    QLabel* ComboLabel = nullptr;
    QComboBox* LibraryCombo = nullptr;
    QGroupBox* ButtonFrame = nullptr;
    QPushButton* LibraryOk = nullptr;
    QPushButton* LibraryCncl = nullptr;

public slots:
    void LibraryOk_Click();
    void LibraryCncl_Click();
    void LibraryList_DblClick();
    void LibraryBox_GotFocus();
    // The key that passes the name filter, or 0 (refused with a beep).
    int LibraryBox_KeyPress(int keyAscii);

public:
    void reject() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Puts the widgets' selections and text into the model.
    void ReadControls();
    void FocusOn(LibraryFocus focus);

    ToolLibraryState& state_;
    Ui& ui_;
    bool unloaded_ = false;
};

}  // namespace tarnivex
