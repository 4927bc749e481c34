// What the tests of reverse engineering's own dialogs share: the reverse tree loaded as the
// program loads it, the main window for the menu entries, and small helpers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QListWidget>
#include <gtest/gtest.h>

#include "platform/qt/qt_text.h"
#include "dialog_fixture.h"
#include "platform/files.h"
#include "reverse/forms/reverse_form.h"
#include "reverse/reverse_state.h"
#include "reverse_fixture.h"
#include "reverse_window_fixture.h"

namespace tarnivex::test {

// Start() starts the main window; its dialogs see the same suite, state and messages.
class ReverseDialogTest : public ReverseWindowTest {
protected:
    bool MenusEnabled() const { return window->FileMenu->menuAction()->isEnabled(); }

    // Opens a dialog as its menu entry does, without the modal loop.
    template <typename Form>
    std::unique_ptr<Form> Open() {
        auto dialog = std::make_unique<Form>(suite, ui, state);
        dialog->Form_Load();
        dialog->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(state.FormLoading, 0);
        return dialog;
    }

    // An answer for the next box, which must have this text; CheckMessages compares them all.
    void Expect(const std::string& text, MessageAnswer answer = MessageAnswer::Ok) {
        ui.Answer(answer);
        expected.push_back(text);
    }
    void CheckMessages() const { EXPECT_EQ(ui.Texts(), expected); }

    // Names of a folder's files.
    static std::vector<std::string> FilesIn(const std::string& folder) {
        std::vector<std::string> out;
        for (const auto& e : ListDirectory(folder))
            if (!e.isDirectory) out.push_back(e.name);
        return out;
    }
    // Selects entries of a list of several selections (Choose picks the one of a single list).
    static void Select(QListWidget* list, const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            const auto found = list->findItems(ToQString(name), Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << name;
            found[0]->setSelected(true);
        }
    }

    // The main window by a name of its own: these tests call the dialog they open `form`.
    std::unique_ptr<reverse::ReverseForm>& window = form;
    std::vector<std::string> expected;
};

}  // namespace tarnivex::test
