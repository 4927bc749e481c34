// The job dialog "Create CNC Program": the job directory, the drawing whose program is made,
// its preview; Ok accepts the job, Cancel ends it. The rules live in
// program/generator/job_dialog.h; this dialog applies them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <QDialog>

#include "common/forms/form_rows.h"
#include "common/forms/twip_layout.h"
#include "common/suite.h"
#include "program/generator/generator.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace tarnivex {

class Ui;

class NameForm : public QDialog {
    Q_OBJECT
public:
    NameForm(Suite& suite, Generator& generator, Ui& ui, QWidget* parent = nullptr);

    const TwipScale& Scale() const { return scale_; }

    // Initial state: the lists filled, the last drawing selected and previewed.
    void Form_Load();
    // Frames shown, the focus on the drawing list.
    void Form_GotFocus();
    // Unloading: the drawing list is emptied.
    void Form_Unload();
    // The dialog has unloaded (by Ok, Cancel or its window frame).
    bool Unloaded() const { return unloaded_; }

    QGroupBox* NameFrame = nullptr;
    QGroupBox* ListFrame = nullptr;
    QGroupBox* DirectoryFrame = nullptr;
    QGroupBox* ButtonFrame = nullptr;
    QGroupBox* PreviewFrame = nullptr;
    QLabel* DirectoryLabel = nullptr;
    QComboBox* DirectoryList = nullptr;
    QLabel* ListLabel = nullptr;
    QListWidget* NameList = nullptr;
    std::array<QLabel*, 3> PreviewLabel{};  // 1: the drawing's name, 2: its sheet size
    QLabel* PreviewBox = nullptr;
    QPushButton* Search = nullptr;
    QPushButton* NameOk = nullptr;
    QPushButton* NameCncl = nullptr;

public slots:
    void DirectoryList_Click();
    void NameList_Click();
    void NameList_DblClick();
    void NameOk_Click();
    void NameCncl_Click();
    void Search_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void ClearPreview();
    void FillNames(const std::string& select);

    Suite& suite_;
    Generator& generator_;
    Ui& ui_;
    // Set while the dialog fills its lists (the search dialog's too).
    std::int16_t eventGuard_ = 0;
    bool unloaded_ = false;
    TwipScale scale_;
    FormRows<NameForm> rows_{this};
};

// The job loop's dialogs on Qt: each shown modally until it unloads.
class QtGeneratorDialogs : public GeneratorDialogs {
public:
    void ShowJobDialog(Suite& suite, Generator& generator, Ui& ui) override;
    Status ShowTurretDialog(Suite& suite, Generator& generator, Ui& ui) override;
    Status ShowHeaderDialog(Suite& suite, Generator& generator, Ui& ui) override;
};

}  // namespace tarnivex
