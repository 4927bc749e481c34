// What a person sees of a shown window, measured in the fonts it is drawn in: every caption whole
// in its control (labels, buttons, check boxes, option buttons, frame titles, list and table
// headers and a table's cells), no two controls of one parent on top of each other, list
// headings over their columns, lists tall enough to read, the menu bar unfolded, and the window
// at least the size it must have and no smaller than its layout asks.
#pragma once

#include <QSize>
#include <string>
#include <vector>

class QWidget;

namespace tarnivex::test {

// The faults of `window`, which is shown, one line each; none when it looks right. `leastSize`,
// when valid, is the size the window must have at least.
std::vector<std::string> WindowFaults(QWidget& window, QSize leastSize = {});

}  // namespace tarnivex::test
