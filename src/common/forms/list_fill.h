// Putting computed list entries (job directories, drawings and programs) into a dialog's list
// or combo box.
#pragma once

#include "common/file_lists.h"

class QComboBox;
class QListWidget;

namespace tarnivex {

void ApplyListFill(QListWidget* list, const ListFill& fill);
void ApplyListFill(QComboBox* box, const ListFill& fill);

}  // namespace tarnivex
