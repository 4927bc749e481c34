// Drives the forms of one kind that a window shows modally (the tool shape editors, the choice
// dialogs): each form that comes up gets the next action (type, choose, click OK or Cancel); a
// form with no action left is cancelled, so a test never hangs on a modal form, and counts as
// unforeseen.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QTimer>

#include "platform/qt/qt_text.h"
#include "tooling/forms/tool_editor.h"

namespace tarnivex::test {

template <typename Form>
class ModalDriver {
public:
    using Action = std::function<void(Form&)>;

    ModalDriver() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start();
    }
    void Then(Action action) { actions_.push_back(std::move(action)); }

    std::vector<std::string> captions;  // caption of every editor that came up, in order
    int unforeseen = 0;                 // editors that found no action

private:
    void Tick() {
        auto* editor = qobject_cast<Form*>(QApplication::activeModalWidget());
        // A new editor may take the place of the last one in memory: a mark tells them apart.
        if (!editor || !editor->isVisible() || editor->property("driven").toBool()) return;
        editor->setProperty("driven", true);
        captions.push_back(FromQString(editor->windowTitle()));
        if (actions_.empty()) {
            ++unforeseen;
            if constexpr (requires { editor->InptCncl_Click(); }) editor->InptCncl_Click();
            else editor->reject();
            return;
        }
        Action action = std::move(actions_.front());
        actions_.pop_front();
        action(*editor);
    }

    QTimer timer_;
    std::deque<Action> actions_;
};

using EditorDriver = ModalDriver<ToolEditor>;

}  // namespace tarnivex::test
