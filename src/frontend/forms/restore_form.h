// "Restore Drawing": copies the undo copy of the last modified drawing back into a job
// directory of the current machine under a chosen name.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include <QDialog>

#include "common/forms/twip_layout.h"
#include "common/suite.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace tarnivex {

class Ui;

class RestoreForm : public QDialog {
    Q_OBJECT
public:
    // `showStatus` redraws the main window's status line after the job directory changed.
    RestoreForm(Suite& suite, Ui& ui, std::int16_t& dialogBusy, std::function<void()> showStatus,
                QWidget* parent = nullptr);

    const TwipScale& Scale() const { return scale_; }
    void Form_Load();

    QComboBox* NameCombo = nullptr;
    QComboBox* DirectoryList = nullptr;
    std::array<QLabel*, 2> RestoreLabel{};  // 0 "As", 1 "In Directory"
    QPushButton* RestoreOk = nullptr;
    QPushButton* RestoreCncl = nullptr;

public slots:
    void DirectoryList_Click();
    void NameCombo_GotFocus();
    void RestoreOk_Click();
    void RestoreCncl_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void FillNames(const std::string& directory);

    Suite& suite_;
    Ui& ui_;
    std::int16_t& DialogBusy;
    std::function<void()> showStatus_;
    TwipScale scale_;
};

}  // namespace tarnivex
