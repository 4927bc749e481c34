// Windows laid out in twips, as the suite's windows are drawn: each form keeps one table of its
// controls with their captions and rectangles, and one helper applies it at the window's scale.
#pragma once

#include <initializer_list>

#include <QRect>

class QFont;
class QListWidget;
class QWidget;

namespace tarnivex {

// The system's fixed-pitch font, or a monospace family where the platform names none (a bare
// screen): headings and columns of characters line up only in it.
QFont FixedPitchFont();

// 15 twips a pixel at the font the layouts were drawn for.
constexpr int kTwipsPerPixel = 15;
inline int Px(int twips) { return twips / kTwipsPerPixel; }
inline QRect TwipRect(int left, int top, int width, int height) {
    return {Px(left), Px(top), Px(width), Px(height)};
}

// The layouts were drawn for an 8 point font at 96 dpi: 13 pixels a line, 6 an average letter.
constexpr double kLayoutLineHeight = 13.0;
constexpr double kLayoutLetterWidth = 6.0;

// Pixels of one window. A font larger than the layouts' enlarges the whole arrangement by one
// factor, so that no caption is cut and every control keeps its place beside the others.
class TwipScale {
public:
    TwipScale() = default;
    // A factor below 1 is taken as 1: a window never opens smaller than it is drawn.
    explicit TwipScale(double factor);
    // From the window's font: the larger of its line height against 13 pixels and its average
    // letter (over the 52 letters of the alphabet) against 6 pixels.
    static TwipScale Of(const QWidget* window);

    double Factor() const { return factor_; }
    int Px(int twips) const;
    QRect Rect(int left, int top, int width, int height) const;

private:
    double factor_ = 1.0;
};

// One row of a form's table: a control, its caption (nullptr: the control keeps its text) and
// its rectangle in twips inside its parent. A caption goes to a button's or check box's text,
// a label's text or a frame's title. A frame drawn from above or left of its parent's edge starts
// at that edge.
struct TwipControl {
    QWidget* Control;
    const char* Caption;
    int Left;
    int Top;
    int Width;
    int Height;
};
void PlaceControls(const TwipScale& scale, std::initializer_list<TwipControl> table);

// A rectangle in twips inside the control's parent.
struct TwipBox {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};
// One row's two halves, as PlaceControls applies them: the caption (nullptr leaves the control's
// text) and the rectangle at the scale.
void SetCaption(QWidget* control, const char* caption);
void PlaceControl(const TwipScale& scale, QWidget* control, const TwipBox& box);

// A window's place on the screen and its size, in twips; moved (never shrunk) to stay on its
// screen.
void PlaceWindow(QWidget* window, const TwipScale& scale, int left, int top, int width, int height);
void SizeWindow(QWidget* window, const TwipScale& scale, int width, int height);
// A window that grows or moves as its Part says (about its centre, or aside while it sends)
// stays on its screen: it is moved, never shrunk, so that all of it is seen.
void KeepOnScreen(QWidget* window);

// The columns of a multi-column list scroll together under one bar whose range counts on a
// number of rows shown: the list shows exactly that many rows, each as high as its present
// height allows. Call it once the list has its size.
void SetRowsShown(QListWidget* list, int rows);
// The same for a list that a layout places: its rows as high as the font needs, the list as high
// as those rows.
void FixRowsShown(QListWidget* list, int rows);

}  // namespace tarnivex
