// The sub-routine library dialog: deletes sub-routines, renames or copies one under a new name,
// or opens one in the text editor, by the state's SubMode; one operation, then it closes.
#pragma once

#include <array>
#include <string>

#include <QDialog>

#include "common/forms/form_rows.h"
#include "common/forms/twip_layout.h"
#include "common/suite.h"
#include "reverse/reverse_state.h"
#include "reverse/sub_routines.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarnivex {

class FileListBox;
class Ui;

namespace reverse {

class SubForm : public QDialog {
    Q_OBJECT
public:
    // Reads the state's SubMode (a SubModeValue), laid out for the mode it holds here; 0 again
    // once unloaded.
    SubForm(Suite& suite, Ui& ui, ReverseState& state, QWidget* parent = nullptr);

    const TwipScale& Scale() const { return scale_; }
    void Form_Load();
    void Form_GotFocus();
    void Form_Unload();
    // Opens the file in the text editor without waiting for it; a missing file is made empty.
    void EditSubRoutine(const std::string& path);

    QGroupBox* SubFrame = nullptr;
    QGroupBox* ListFrame = nullptr;
    QLabel* ListLabel = nullptr;
    std::array<FileListBox*, 3> SubList{};  // 1 one selection (rename, copy, edit), 2 several (delete)
    QGroupBox* BoxFrame = nullptr;
    QLabel* BoxLabel = nullptr;
    QLineEdit* SubBox = nullptr;
    QGroupBox* ButtonFrame = nullptr;
    QPushButton* SubOk = nullptr;
    QPushButton* SubCncl = nullptr;

public slots:
    void SubList_Click(int index);
    void SubList_DblClick(int index);
    void SubBox_GotFocus();
    void SubOk_Click();
    void SubCncl_Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;
    void done(int result) override;

private:
    // The state's mode; nullptr for none (once unloaded).
    const SubModeRow* Mode() const;
    FileListBox* ShownList() const;
    // The entry selected in SubList(1), trimmed; "" for none.
    std::string SelectedName() const;

    Suite& suite_;
    Ui& ui_;
    ReverseState& state_;
    bool unloaded_ = false;
    int buttons_ = 3870;  // the buttons' top, below the name box where the mode has one
    TwipScale scale_;
    FormRows<SubForm> rows_{this};
};

}  // namespace reverse
}  // namespace tarnivex
