/*
 * Replaces a list's or combo box's entries with computed ones, then applies the selection, where a
 * negative index means none.
 */
#include "common/forms/list_fill.h"

#include <QComboBox>
#include <QListWidget>

#include "platform/qt/qt_text.h"

namespace tarnivex {

void ApplyListFill(QListWidget* list, const ListFill& fill) {
    list->clear();
    for (const auto& item : fill.Items) list->addItem(ToQString(item));
    list->setCurrentRow(fill.Selected);
    // Leaves no entry highlighted when none is to be chosen.
    if (fill.Selected < 0) list->clearSelection();
}

void ApplyListFill(QComboBox* box, const ListFill& fill) {
    box->clear();
    for (const auto& item : fill.Items) box->addItem(ToQString(item));
    box->setCurrentIndex(fill.Selected);
}

}  // namespace tarnivex
