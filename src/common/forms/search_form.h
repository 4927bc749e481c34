// "File Search": drawings and programs of one machine group found by a piece of their name,
// listed with their job directories; the pick goes to the caller in `Result`. The front end,
// the program generator and reverse engineering show the same dialog (only the front end's send
// dialog searches its own group).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <QDialog>

#include "common/file_lists.h"
#include "common/files/file_search.h"
#include "common/forms/twip_layout.h"
#include "common/suite.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;

namespace tarnivex {

class Ui;

class SearchForm : public QDialog {
    Q_OBJECT
public:
    // `searchMode`: a SearchModeValue; the send dialog's group is `dialogGroup`.
    SearchForm(Suite& suite, Ui& ui, int searchMode, std::string dialogGroup, std::int16_t& dialogBusy,
               QWidget* parent = nullptr);

    void Form_Load();
    void Form_GotFocus();

    // Found is -1 only after Ok on the results.
    SearchResult Result;
    int SearchMode() const { return mode_; }
    const TwipScale& Scale() const { return scale_; }
    const std::string& Group() const { return group_; }

    QGroupBox* CriteriaFrame = nullptr;
    QLineEdit* CriteriaBox = nullptr;
    std::array<QLabel*, 2> CriteriaLabel{};  // 0 "Search Text", 1 the kind of a fixed search
    QGroupBox* CheckFrame = nullptr;
    std::array<QCheckBox*, 3> FileCheck{};  // 1 "Drawings", 2 "Programs"
    QPushButton* CriteriaOk = nullptr;
    QPushButton* CriteriaCncl = nullptr;
    QGroupBox* SearchFrame = nullptr;
    std::array<QListWidget*, 3> SearchList{};  // 1 names, 2 job directories
    QScrollBar* SearchBar = nullptr;
    // 0 the kind, 1 and 3 the column heads over the names and the job directories, 2 the text
    std::array<QLabel*, 4> SearchLabel{};
    QPushButton* SearchOk = nullptr;
    QPushButton* SearchCncl = nullptr;

public slots:
    void CriteriaOk_Click();
    void CriteriaCncl_Click();
    void SearchOk_Click();
    void SearchCncl_Click();
    void SearchList_Click(int index);
    void SearchList_DblClick(int index);
    void SearchBar_Change(int value);

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void Unload();

    Suite& suite_;
    Ui& ui_;
    int mode_;
    std::string group_;
    std::int16_t& DialogBusy;
    TwipScale scale_;
};

}  // namespace tarnivex
