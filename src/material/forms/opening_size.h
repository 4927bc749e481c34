// The size a main window of frames opens at. Such a window shows at most one of its frames at a
// time (and in a frame one of its lists), and none at first: it opens with room for its whole
// menu bar and for each frame at the frame's own size, so that neither folds nor squeezes when a
// frame comes up, whatever the font.
#pragma once

#include <initializer_list>
#include <vector>

class QMainWindow;
class QWidget;

namespace tarnivex {

// Each state names the controls shown together (a frame and the list it shows). Resizes
// `window`, not yet shown, to the largest; every control is left shown or hidden as it was.
void OpenWithRoomFor(QMainWindow& window, std::initializer_list<std::vector<QWidget*>> states);

}  // namespace tarnivex
