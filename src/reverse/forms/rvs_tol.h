// "Tooling": the modal dialog that gives one tooling row a tool of the current library: a shape,
// a size of it, a station type the machine has and, where shape and station call for one, an
// angle. "Ok" leaves the tool in the state's ToolChoice; "Cancel" leaves ToolChoice cleared.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <QDialog>

#include "common/suite.h"
#include "common/tool_records.h"
#include "reverse/reverse_state.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarnivex {
class Ui;
}

namespace tarnivex::reverse {

class RvsTol : public QDialog {
    Q_OBJECT
public:
    RvsTol(Suite& suite, Ui& ui, ReverseState& state, QWidget* parent = nullptr);

    void Form_Load();
    // The first activation fills the lists; later ones do nothing.
    void Form_GotFocus();

    std::array<QLabel*, 5> Prompt{};  // 1 to 4
    QComboBox* ShapeList = nullptr;
    QComboBox* SizeList = nullptr;
    QComboBox* StnList = nullptr;
    QComboBox* AngList = nullptr;
    QLineEdit* AngBox = nullptr;
    QFrame* ButtonPanel = nullptr;
    QPushButton* InptOk = nullptr;
    QPushButton* InptCncl = nullptr;

public slots:
    void ShapeList_Click();
    void SizeList_Click();
    void StnList_Click();
    void InptOk_Click();
    void InptCncl_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    char CurrentLetter() const;
    std::int32_t SelectedRecord() const;
    void SetAngleRow(bool box, bool list);
    void Refused(const char* text);

    Suite& suite_;
    Ui& ui_;
    ReverseState& state_;
    bool filled_ = false;
    bool filling_ = false;
    std::vector<char> shapeLetters_;
    std::vector<StationPair> stationPairs_;
    int shapeIndex_ = -1;
    int sizeIndex_ = -1;
    int stationIndex_ = -1;
};

}  // namespace tarnivex::reverse
