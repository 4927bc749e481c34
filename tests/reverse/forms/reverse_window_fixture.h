// The reverse engineering window over a small reverse tree, offscreen, with scripted message
// boxes: what the tests of the window and of its dialogs start from.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "common/suite.h"
#include "dialog_fixture.h"
#include "reverse/forms/reverse_form.h"
#include "reverse/reverse_state.h"
#include "reverse_fixture.h"

namespace tarnivex::test {

class ReverseWindowTest : public ::testing::Test {
protected:
    ReverseWindowTest() : tree(dir) {
        FormsApp();
        suite.Variant = ProgramVariant::Tarnirvs;
        suite.StartDirectory = tree.tree.ProgramDirectory();
    }

    // The main window, started as the program starts it.
    void Start() {
        form = std::make_unique<reverse::ReverseForm>(suite, ui, state);
        const Status started = form->Form_Load();
        ASSERT_TRUE(started.Ok) << started.Text();
    }

    TempDir dir;
    ReverseTree tree;
    Suite suite;
    ScriptedUi ui;
    reverse::ReverseState state;
    std::unique_ptr<reverse::ReverseForm> form;
};

}  // namespace tarnivex::test
