// The tool library's choice dialogs: rows of a caption beside a drop-down list, one below the
// other, with the button panel under them. Everything is hidden in the layout; the dialog's set-up
// runs once per showing, when it is first shown, and the form then mirrors its model.
#pragma once

#include <vector>

#include <QDialog>

#include "tooling/choice_list.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace tarnivex {

class ChoiceRowsDialog : public QDialog {
    Q_OBJECT
public:
    // Prompt[0] is Prompt(1); Lists[0] the list beside it.
    std::vector<QLabel*> Prompt;
    std::vector<QComboBox*> Lists;
    QWidget* ButtonPanel = nullptr;
    QPushButton* InptOk = nullptr;
    QPushButton* InptCncl = nullptr;

    // Whether the set-up of the current showing has run.
    bool SetUpDone() const { return setUp_; }

public slots:
    void InptOk_Click();
    void InptCncl_Click();

public:
    // Esc and closing by the frame cancel.
    void reject() override;

protected:
    ChoiceRowsDialog(const char* objectName, int rows, QWidget* parent);

    void MirrorRow(int row, const ChoicePrompt& prompt, const ChoiceList& list);
    void MirrorButtons(bool visible);

    // The model's steps.
    virtual void FirstFocus() = 0;
    virtual void ListChosen(int row, int index) = 0;
    // True when the model unloads.
    virtual bool Ok() = 0;
    virtual void Cancel() = 0;
    virtual void Mirror() = 0;

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool setUp_ = false;
};

}  // namespace tarnivex
