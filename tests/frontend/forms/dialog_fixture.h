// What the front end's dialog tests share: a standard suite tree loaded as the front end loads
// it, and helpers that act on a dialog once its modal loop runs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "common/suite.h"
#include "fixtures/forms_app.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"

class QComboBox;
class QListWidget;

namespace tarnivex::test {

// Runs `body` on the dialog of type T as soon as a modal loop shows it. A dialog of another
// type is closed, so that a failing test never hangs in its loop.
template <typename T>
void OnModal(std::function<void(T&)> body, int tries = 200) {
    QTimer::singleShot(tries == 200 ? 0 : 5, [body, tries] {
        QWidget* active = QApplication::activeModalWidget();
        if (active == nullptr && tries > 0) {
            OnModal<T>(body, tries - 1);
            return;
        }
        auto* dialog = qobject_cast<T*>(active);
        if (dialog == nullptr) {
            ADD_FAILURE() << "no modal dialog of the expected type";
            if (active) active->close();
            return;
        }
        body(*dialog);
    });
}

// The usual two-machine tree, machine 1 (PUNCH1) current in job directory "Tarnivex".
class DialogTest : public ::testing::Test {
protected:
    DialogTest();
    // Loads the suite as the front end does at start.
    void Start();
    // A file (content "x" unless given) in a job directory of a machine.
    void Put(const std::string& stemAndDirectory, const std::vector<std::string>& names,
             const std::string& content = "x") const;
    std::string Job(const std::string& stemAndDirectory) const { return tree.JobRoot() + stemAndDirectory + "/"; }
    // File names of a folder, in listing order.
    std::vector<std::string> Files(const std::string& stemAndDirectory) const;
    std::string Config() const;
    std::vector<std::string> LastFile() const;

    TempDir dir;
    SuiteTree tree;
    Suite suite;
    ScriptedUi ui;
    std::int16_t busy = 0;
};

std::vector<std::string> Items(const QListWidget* list);
std::vector<std::string> Items(const QComboBox* box);
// Selects the entry with this text (the only one), as a click does.
void Choose(QListWidget* list, const std::string& text);
void Choose(QComboBox* box, const std::string& text);

}  // namespace tarnivex::test
