/*
 * Measures the window's central widget once per state, with just that state's controls shown, and
 * opens the window at the greatest width and height found, plus the menu bar.
 */
#include "material/forms/opening_size.h"

#include <algorithm>
#include <utility>

#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>

namespace tarnivex {

void OpenWithRoomFor(QMainWindow& window, std::initializer_list<std::vector<QWidget*>> states) {
    // Holds each control once with the hidden flag it had before the first state changed it, so a
    // frame named in two states is still restored properly.
    std::vector<std::pair<QWidget*, bool>> controls;
    for (const auto& state : states)
        for (QWidget* w : state)
            if (std::none_of(controls.begin(), controls.end(), [w](const auto& c) { return c.first == w; }))
                controls.emplace_back(w, w->isHidden());
    QWidget* central = window.centralWidget();
    QSize size;
    for (const auto& state : states) {
        for (const auto& [w, hidden] : controls)
            w->setHidden(std::find(state.begin(), state.end(), w) == state.end());
        // The central widget's own hint follows what is shown; the window's keeps its first.
        for (const auto& [w, hidden] : controls)
            if (w->layout() != nullptr) w->layout()->invalidate();
        if (central->layout() != nullptr) central->layout()->invalidate();
        // Width and height grow separately: hints of 300 by 200 and 250 by 400 give 300 by 400.
        size = size.expandedTo(central->sizeHint());
    }
    for (const auto& [w, hidden] : controls) w->setHidden(hidden);
    const QSize bar = window.menuBar()->sizeHint();
    window.resize(std::max(size.width(), bar.width()), size.height() + bar.height());
}

}  // namespace tarnivex
