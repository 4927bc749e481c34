// The list of received programs on the main window. Each line is measured once, as it comes,
// and keeps that size: the list lays out all its rows whenever one is added, and measuring every
// row's text again made each program cost the window more the longer the list was.
#pragma once

#include <string>
#include <vector>

#include <QListWidget>

class QEvent;

namespace tarnivex {

class ReceiveLines : public QListWidget {
public:
    explicit ReceiveLines(QWidget* parent = nullptr);

    // The receive log's lines in place of what the list held.
    void ShowLines(const std::vector<std::string>& lines);
    // Lines added at the log's end; the rows before them stay as they are, but for the oldest
    // beyond the newest kReceiveListShown.
    void AddLines(const std::vector<std::string>& lines);

protected:
    void changeEvent(QEvent* event) override;

private:
    void Measure(QListWidgetItem* item);
};

}  // namespace tarnivex
