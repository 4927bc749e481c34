/*
 * Measures the controls of a shown window with Qt's font metrics and style rectangles and writes a
 * line of text for each mismatch. WindowFaults checks the size, gathers the visible controls in
 * one recursive walk, then runs the overlap check on each of them and the checks that fit its
 * class. The gathered list also goes to the heading check, which has to look at controls around a
 * view. The checks share only the list of faults they append to, so their order decides just the
 * order of the lines. Visibility and geometry are read as they stand, so the window must be laid
 * out beforehand.
 */
#include "window_check.h"

#include <algorithm>
#include <climits>

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>

namespace tarnivex::test {
namespace {

using Faults = std::vector<std::string>;

std::string Text(const QString& text) { return text.toStdString(); }

// How a fault names a control: its kind, its caption and its name.
std::string Named(const char* kind, const QWidget* w, const QString& caption) {
    // A push button captioned Cancel with the object name Button becomes: button "Cancel"
    // (Button). The checker's tests search for this form, so a change here has to be made there
    // too.
    std::string name = std::string(kind) + " \"" + Text(caption) + "\"";
    if (!w->objectName().isEmpty()) name += " (" + Text(w->objectName()) + ")";
    return name;
}

std::string SizeText(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

// The caption as drawn: an access-key "&" is not shown, "&&" shows one "&".
QString WithoutAccessKeys(const QString& text) {
    // At a "&" the loop steps on and copies the next character whatever it is, so "&Add" gives
    // "Add" and "A && B" gives "A & B". A "&" at the very end has nothing after it and is kept.
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// The room a caption takes on one line or on its own lines ("\n").
QSize CaptionSize(const QFontMetrics& fm, const QString& text) { return fm.size(Qt::TextShowMnemonic, text); }

// Parts of complex controls are drawn by the control; their own children are not the window's.
bool DrawsItsOwnParts(const QWidget* w) {
    // QAbstractScrollArea takes in lists, tables and trees, but also a plain QScrollArea, so
    // controls placed inside one of those are not visited.
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QMenuBar*>(w) ||
           qobject_cast<const QTabBar*>(w);
}

// Qt's own parts of a control (a tab widget's page stack, say): not controls, but what they hold is.
bool Internal(const QWidget* w) { return w->objectName().startsWith(QLatin1String("qt_")); }

// The visible controls below `parent`.
void Visible(QWidget* parent, std::vector<QWidget*>& out) {
    // A control is added before those inside it. Qt's internal widgets are left out of the list
    // but still walked through, which is how the controls on a tab page are reached.
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // A child that is a window, such as a dialog, is only owned by the parent; it has its own
        // place on the screen and does not count as part of this window.
        if (w == nullptr || w->isWindow() || !w->isVisible()) continue;
        if (!Internal(w)) out.push_back(w);
        if (!DrawsItsOwnParts(w)) Visible(w, out);
    }
}

// `r` is in the coordinates of `w`, and `window` must be an ancestor of `w`, as mapTo requires.
// Moving the corner is enough because child widgets are not scaled.
QRect InWindow(const QWidget* w, const QRect& r, const QWidget* window) {
    return QRect(w->mapTo(window, r.topLeft()), r.size());
}

// ---- captions ------------------------------------------------------------------------------

void CheckLabel(const QLabel* label, Faults& faults) {
    // The room is rebuilt the way QLabel lays out its text: the contents rectangle, less the
    // margin on four sides, less the indent.
    if (label->text().isEmpty()) return;
    QString text = label->text();
    // Markup would be counted as text, so rich text is reduced to its plain characters first. They
    // are then measured in the label's own font.
    if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument document;
        document.setHtml(text);
        text = document.toPlainText();
    }
    // QLabel treats "&" as an access key only when it has a buddy; without one the character is
    // drawn and must be measured.
    if (label->buddy() != nullptr) text = WithoutAccessKeys(text);
    QRect room = label->contentsRect();
    const int margin = label->margin();
    room.adjust(margin, margin, -margin, -margin);
    int indent = label->indent();
    // A negative indent means automatic: half the width of an "x" when the label has a frame,
    // otherwise none. An "x" 8 pixels wide gives 4.
    if (indent < 0) indent = label->frameWidth() > 0 ? label->fontMetrics().horizontalAdvance(u'x') / 2 : 0;
    room.setWidth(room.width() - indent);
    const QFontMetrics fm = label->fontMetrics();
    QSize need;
    if (label->wordWrap()) {
        // The text is flowed into the real width with practically no limit on height, so the
        // result tells how high the lines become. A single word wider than the room still shows up
        // as too much width. A quarter of INT_MAX leaves the rectangle's sums clear of overflow.
        need = fm.boundingRect(QRect(0, 0, room.width(), INT_MAX / 4), Qt::TextWordWrap | label->alignment(), text).size();
    } else {
        // With no flags, "\n" still starts a new line and "&" counts as a character, which is
        // right here because access keys are already gone.
        need = fm.size(0, text);
    }
    if (need.width() > room.width() || need.height() > room.height())
        faults.push_back(Named("label", label, text) + " needs " + SizeText(need.width(), need.height()) + ", has " +
                         SizeText(room.width(), room.height()));
}

// Fills in by hand what the style needs to know, from public getters, since the widgets' own
// initStyleOption is protected. The feature flags exist for push buttons only; they matter because
// a style can set aside extra border for a default button.
QStyleOptionButton ButtonOption(const QAbstractButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    if (const auto* push = qobject_cast<const QPushButton*>(button)) {
        if (push->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
        if (push->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
    }
    return option;
}

void CheckButton(const QAbstractButton* button, Faults& faults) {
    // A button with only an icon has no caption to cut off.
    if (button->text().isEmpty()) return;
    const char* kind = nullptr;
    QStyle::SubElement contents{};
    if (qobject_cast<const QPushButton*>(button)) {
        kind = "button";
        contents = QStyle::SE_PushButtonContents;
    } else if (qobject_cast<const QCheckBox*>(button)) {
        kind = "check box";
        contents = QStyle::SE_CheckBoxContents;
    } else if (qobject_cast<const QRadioButton*>(button)) {
        kind = "option button";
        contents = QStyle::SE_RadioButtonContents;
    } else {
        // Other kinds, such as tool buttons, are not measured.
        return;
    }
    const QStyleOptionButton option = ButtonOption(button);
    // The style's rectangle for the contents already leaves out the bevel of a push button and the
    // indicator of a check box or option button.
    QRect room = button->style()->subElementRect(contents, &option, button);
    // An icon shares the room with the caption, with 4 pixels between them: 100 pixels of room and
    // a 16 pixel icon leave 80 for the text.
    if (!button->icon().isNull()) room.setWidth(room.width() - button->iconSize().width() - 4);
    const QSize need = CaptionSize(button->fontMetrics(), button->text());
    if (need.width() > room.width() || need.height() > room.height())
        faults.push_back(Named(kind, button, WithoutAccessKeys(button->text())) + " needs " +
                         SizeText(need.width(), need.height()) + ", has " + SizeText(room.width(), room.height()));
}

// Shared by the title check and HeadingsOver, so that both work from the same title rectangle.
QStyleOptionGroupBox GroupOption(const QGroupBox* box) {
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = box->alignment();
    // The style places the title by the parts listed here. A checkable frame has to name its check
    // box, or the title would be computed as if the box took no room.
    option.subControls = QStyle::SC_GroupBoxFrame;
    if (!box->title().isEmpty()) option.subControls |= QStyle::SC_GroupBoxLabel;
    if (box->isCheckable()) option.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (box->isFlat()) option.features |= QStyleOptionFrame::Flat;
    return option;
}

void CheckGroupBox(const QGroupBox* box, Faults& faults) {
    if (box->title().isEmpty()) return;
    const QStyleOptionGroupBox option = GroupOption(box);
    const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    // QRect::right() is the last pixel inside, one less than left plus width, hence the 1 added in
    // the message: a title at 9 and 90 wide has its right at 98 and is reported as 99.
    if (!box->rect().contains(title))
        faults.push_back(Named("frame", box, WithoutAccessKeys(box->title())) + " has a title " +
                         std::to_string(title.right() + 1) + " wide in a frame " + std::to_string(box->width()) +
                         " wide");
}

void CheckHeader(const QHeaderView* header, Faults& faults) {
    const QAbstractItemModel* model = header->model();
    // A hidden header shows nothing, so its headings cannot be cut off.
    if (model == nullptr || header->isHidden()) return;
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const QFontMetrics fm = header->fontMetrics();
    for (int section = 0; section < header->count(); ++section) {
        // A section of no width is as invisible as a hidden one and would otherwise fail for any
        // text.
        if (header->isSectionHidden(section) || header->sectionSize(section) == 0) continue;
        const QString text = model->headerData(section, header->orientation(), Qt::DisplayRole).toString();
        if (text.isEmpty()) continue;
        // The style's margin lies on both sides of the text: 50 pixels of text with a margin of 4
        // need 58.
        const int need = fm.horizontalAdvance(text) + 2 * margin;
        // In a vertical header a section's size is the height of its row, so the width to compare
        // with is that of the header itself.
        const int has = header->orientation() == Qt::Horizontal ? header->sectionSize(section) : header->width();
        if (need > has)
            faults.push_back(Named("heading", header, text) + " needs " + std::to_string(need) + " wide, has " +
                             std::to_string(has));
    }
}

// A table's cells are its captions: each cell's text whole in its column.
void CheckCells(const QTableView* table, Faults& faults) {
    const QAbstractItemModel* model = table->model();
    if (model == nullptr) return;
    const QRect shown = table->viewport()->rect();
    // Qt's item delegate insets text by this focus margin plus one pixel on either side;
    // CheckCells and Columns both count on it.
    const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (table->isRowHidden(row)) continue;
        for (int column = 0; column < model->columnCount(); ++column) {
            if (table->isColumnHidden(column)) continue;
            const QModelIndex index = model->index(row, column);
            const QRect cell = table->visualRect(index);
            // visualRect is relative to the viewport, so cells scrolled out of sight are passed
            // over. A cell that is partly in sight is still judged by its full size, not by the
            // part showing.
            if (!cell.intersects(shown)) continue;
            const QString text = model->data(index, Qt::DisplayRole).toString();
            if (text.isEmpty()) continue;
            QFont font = table->font();
            // The model can give a cell its own font, a bold one for instance, which replaces the
            // table's for the measurement.
            if (const QVariant f = model->data(index, Qt::FontRole); f.isValid()) font = f.value<QFont>();
            // Only the width gets the margins: text 40 wide with a margin of 3 needs 46, while the
            // height is the bare text height.
            const QSize need = QFontMetrics(font).size(0, text) + QSize(2 * margin, 0);
            if (need.width() > cell.width() || need.height() > cell.height())
                faults.push_back(Named("cell", table, text) + " (row " + std::to_string(row) + ", column " +
                                 std::to_string(column) + ") needs " + SizeText(need.width(), need.height()) +
                                 ", has " + SizeText(cell.width(), cell.height()));
        }
    }
}

// ---- lists ---------------------------------------------------------------------------------

// A list shows at least three rows, or all it holds.
void CheckListHeight(const QAbstractItemView* view, Faults& faults) {
    // A header is an item view too by class, but it has no list rows to show.
    if (qobject_cast<const QHeaderView*>(view) || view->model() == nullptr) return;
    // An empty view gives 0 rows and so needs 0 pixels, which cannot fail. Five rows of 17 pixels
    // are capped at three and need 51.
    const int rows = std::min(view->model()->rowCount(view->rootIndex()), 3);
    // The hint is not positive when there is no first row to measure; the font's height then
    // stands in.
    const int rowHeight = view->sizeHintForRow(0) > 0 ? view->sizeHintForRow(0) : view->fontMetrics().height();
    const int need = rows * rowHeight;
    if (view->viewport()->height() < need)
        faults.push_back(Named("list", view, view->accessibleName()) + " shows " +
                         std::to_string(view->viewport()->height()) + " pixels of rows, needs " + std::to_string(need) +
                         " for " + std::to_string(rows) + " rows");
}

// A column's horizontal extent in window coordinates. `left` belongs to it and `right` is the
// first pixel after it, which is how CheckHeadings compares.
struct Span {
    int left;
    int right;
};

// A heading word and where it starts, in window coordinates.
struct Heading {
    QString word;
    int x;
};

// Words of a heading line: runs of text between runs of two or more blanks, each with its offset
// in characters.
std::vector<std::pair<QString, int>> HeadingWords(const QString& text) {
    // "Size   Stations" gives ("Size", 0) and ("Stations", 7). A word ends at a blank followed by
    // another blank or by the end of the text, so "Mild Steel" stays one word and a trailing blank
    // is dropped.
    std::vector<std::pair<QString, int>> words;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == u' ') ++i;
        if (i >= text.size()) break;
        const qsizetype start = i;
        while (i < text.size() && !(text[i] == u' ' && (i + 1 >= text.size() || text[i + 1] == u' '))) ++i;
        words.emplace_back(text.mid(start, i - start), static_cast<int>(start));
    }
    return words;
}

// Left edge of a one-line text drawn with `alignment` in `room`.
int TextLeft(const QFontMetrics& fm, const QString& text, const QRect& room, Qt::Alignment alignment) {
    // For centred text, a room starting at 10 and 100 wide with text 40 wide gives 10 + 60 / 2 =
    // 40. Without a right or centre flag the text starts at the room's left edge.
    const int width = fm.horizontalAdvance(text);
    if (alignment & Qt::AlignRight) return room.right() + 1 - width;
    if (alignment & Qt::AlignHCenter) return room.left() + (room.width() - width) / 2;
    return room.left();
}

// Measuring the text before a word, blanks included, turns its character offset into pixels, which
// also holds in a proportional font.
void AddHeadings(const QFontMetrics& fm, const QString& text, int left, std::vector<Heading>& out) {
    for (const auto& [word, at] : HeadingWords(text)) out.push_back({word, left + fm.horizontalAdvance(text.left(at))});
}

// The columns of a view, left to right in window coordinates: a table's or a tree's columns, or
// in a one-column list the fields of its rows (texts set apart by two or more blanks).
std::vector<Span> Columns(const QAbstractItemView* view, const QWidget* window) {
    std::vector<Span> columns;
    const QWidget* viewport = view->viewport();
    const QPoint origin = viewport->mapTo(window, QPoint(0, 0));
    const QHeaderView* header = nullptr;
    if (const auto* table = qobject_cast<const QTableView*>(view)) header = table->horizontalHeader();
    if (const auto* tree = qobject_cast<const QTreeView*>(view)) header = tree->header();
    const QAbstractItemModel* model = view->model();
    if (model == nullptr) return columns;
    // With a single column a header tells nothing about the fields inside the rows, so only views
    // of two or more columns take this branch.
    if (header != nullptr && model->columnCount(view->rootIndex()) > 1) {
        // Runs in the order on screen, since sections can be moved; logicalIndex then finds the
        // section's own number, which the size and position calls expect.
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (header->isSectionHidden(logical) || header->sectionSize(logical) == 0) continue;
            // The position is relative to the viewport and so follows horizontal scrolling.
            const int x = origin.x() + header->sectionViewportPosition(logical);
            columns.push_back({x, x + header->sectionSize(logical)});
        }
        return columns;
    }
    // A table or tree of one column ends here with no spans, which makes CheckHeadings skip it.
    if (!qobject_cast<const QListView*>(view)) return columns;
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const QFontMetrics fm = view->fontMetrics();
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
        const QModelIndex index = model->index(row, 0, view->rootIndex());
        const QString text = model->data(index, Qt::DisplayRole).toString();
        const int left = origin.x() + view->visualRect(index).left() + margin;
        const auto words = HeadingWords(text);
        // The k-th field of the rows together forms column k, from the leftmost start to the
        // rightmost end: fields at 10 to 50 and 12 to 70 give 10 to 70. Rows may have different
        // numbers of fields.
        for (std::size_t k = 0; k < words.size(); ++k) {
            const int start = left + fm.horizontalAdvance(text.left(words[k].second));
            const int end = start + fm.horizontalAdvance(words[k].first);
            // `k` rises by one from 0, so it can be at most one past the last column and a single
            // push is enough.
            if (k == columns.size()) columns.push_back({start, end});
            columns[k].left = std::min(columns[k].left, start);
            columns[k].right = std::max(columns[k].right, end);
        }
    }
    return columns;
}

// The headings over a view: the labels just above it, and the title of a frame whose first
// control it is.
std::vector<Heading> HeadingsOver(const QAbstractItemView* view, const std::vector<QWidget*>& controls,
                                  const QWidget* window) {
    std::vector<Heading> headings;
    const QRect area = InWindow(view, view->rect(), window);
    for (QWidget* w : controls) {
        const auto* label = qobject_cast<const QLabel*>(w);
        // A label that contains the view is its surroundings, not a heading above it.
        if (label == nullptr || label->text().isEmpty() || label->isAncestorOf(view)) continue;
        const QRect room = InWindow(label, label->contentsRect(), window);
        // bottom() is the last pixel inside the label, so a label directly touching the view has a
        // gap of 1. Up to 12 counts as just above, provided the two also overlap horizontally.
        const int gap = area.top() - room.bottom();
        if (gap < 0 || gap > 12 || room.right() < area.left() || room.left() > area.right()) continue;
        const QFontMetrics fm = label->fontMetrics();
        AddHeadings(fm, label->text(), TextLeft(fm, label->text(), room, label->alignment()), headings);
    }
    for (const QWidget* p = view->parentWidget(); p != nullptr && p != window; p = p->parentWidget()) {
        const auto* box = qobject_cast<const QGroupBox*>(p);
        if (box == nullptr) continue;
        // The title counts as a heading only when no other control in the frame starts higher than
        // the view. The view itself, what holds it and what lies in it are left out of that test.
        bool first = true;
        for (QWidget* w : controls)
            if (box->isAncestorOf(w) && !w->isAncestorOf(view) && w != view && !view->isAncestorOf(w) &&
                InWindow(w, w->rect(), window).top() < area.top())
                first = false;
        if (first && !box->title().isEmpty()) {
            const QStyleOptionGroupBox option = GroupOption(box);
            const QRect title = InWindow(box, box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box), window);
            AddHeadings(box->fontMetrics(), box->title(), title.left(), headings);
        }
        // Only the nearest frame is considered; the title of one further out does not head this
        // view.
        break;
    }
    // The controls come in the order of the widget tree, but CheckHeadings pairs headings with
    // columns by position, so they must run from left to right.
    std::sort(headings.begin(), headings.end(), [](const Heading& a, const Heading& b) { return a.x < b.x; });
    return headings;
}

// Each heading stands over its column: the k-th heading from the left starts within the k-th
// column (or at most a character before it, where the column's text begins).
void CheckHeadings(const QAbstractItemView* view, const std::vector<QWidget*>& controls, const QWidget* window,
                   Faults& faults) {
    if (qobject_cast<const QHeaderView*>(view)) return;
    const std::vector<Heading> headings = HeadingsOver(view, controls, window);
    // A single heading may be a caption for the whole list, so pairing starts at two headings and
    // two columns.
    if (headings.size() < 2) return;
    const std::vector<Span> columns = Columns(view, window);
    if (columns.size() < 2) return;
    const int slack = view->fontMetrics().averageCharWidth();
    // Headings or columns beyond the shorter of the two lists have no partner and are not judged.
    for (std::size_t k = 0; k < std::min(headings.size(), columns.size()); ++k) {
        const Heading& h = headings[k];
        // With a slack of 7, a column from 80 to 140 accepts a heading that starts anywhere from
        // 73 to 139.
        if (h.x >= columns[k].left - slack && h.x < columns[k].right) continue;
        faults.push_back("heading \"" + Text(h.word) + "\" starts at " + std::to_string(h.x) + ", its column spans " +
                         std::to_string(columns[k].left) + " to " + std::to_string(columns[k].right));
    }
}

// ---- arrangement ---------------------------------------------------------------------------

std::string Describe(const QWidget* w) {
    // The kind is the Qt class name, so a plain frame named A reads: QFrame "" (A). Controls
    // without a caption of these three kinds get empty quotes.
    QString caption;
    if (const auto* label = qobject_cast<const QLabel*>(w)) caption = label->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) caption = WithoutAccessKeys(button->text());
    else if (const auto* box = qobject_cast<const QGroupBox*>(w)) caption = box->title();
    return Named(w->metaObject()->className(), w, caption);
}

// No two visible controls of one parent lie on one another, and each lies whole inside its
// parent, which would cut it off.
void CheckOverlaps(const QWidget* parent, Faults& faults) {
    // Skips parents whose children Qt arranges itself. The controls on a tab page are still
    // covered, because the page is a parent in its own right.
    if (DrawsItsOwnParts(parent) || qobject_cast<const QTabWidget*>(parent)) return;
    std::vector<const QWidget*> children;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // Takes direct children only: their geometries are all relative to `parent`, so they can
        // be compared without mapping.
        if (w != nullptr && !w->isWindow() && w->isVisible() && !Internal(w)) children.push_back(w);
    }
    for (const QWidget* child : children) {
        // An empty rectangle gets this one line; the jump to the next child and the isEmpty tests
        // below keep it from being reported again.
        if (child->width() <= 0 || child->height() <= 0) {
            faults.push_back(Describe(child) + " has no room: " + SizeText(child->width(), child->height()));
            continue;
        }
        if (!parent->rect().contains(child->geometry()))
            faults.push_back(Describe(child) + " is cut off by " + Describe(parent) + ": it spans " +
                             SizeText(child->width(), child->height()) + " at " + std::to_string(child->x()) + ", " +
                             std::to_string(child->y()) + " in " + SizeText(parent->width(), parent->height()));
    }
    // Starting `j` after `i` reports a pair once. Rectangles that only touch do not intersect: one
    // covering 0 to 5 and one starting at 6 are fine.
    for (std::size_t i = 0; i < children.size(); ++i)
        for (std::size_t j = i + 1; j < children.size(); ++j)
            if (children[i]->geometry().intersects(children[j]->geometry()) && !children[i]->geometry().isEmpty() &&
                !children[j]->geometry().isEmpty())
                faults.push_back(Describe(children[i]) + " and " + Describe(children[j]) + " overlap");
}

void CheckMenuBar(const QMenuBar* bar, Faults& faults) {
    // The button has to be searched for by the name Qt gives it, because the walk in Visible
    // neither enters a menu bar nor lists widgets with a "qt_" name.
    for (const QToolButton* button : bar->findChildren<QToolButton*>())
        if (button->objectName() == QLatin1String("qt_menubar_ext_button") && button->isVisible())
            faults.push_back("the menu bar is folded: some entries stand behind its \">>\" button");
}

void CheckSize(const QWidget& window, QSize leastSize, Faults& faults) {
    // A default QSize is -1 by -1 and not valid, which switches this check off.
    if (leastSize.isValid() && (window.width() < leastSize.width() || window.height() < leastSize.height()))
        faults.push_back("the window is " + SizeText(window.width(), window.height()) + ", less than " +
                         SizeText(leastSize.width(), leastSize.height()));
    // A widget without a layout gives an invalid hint and is not checked. Both checks can fail for
    // one window, giving two lines.
    const QSize least = window.minimumSizeHint();
    if (least.isValid() && (window.width() < least.width() || window.height() < least.height()))
        faults.push_back("the window is " + SizeText(window.width(), window.height()) + ", less than its layout's " +
                         SizeText(least.width(), least.height()));
}

}  // namespace

std::vector<std::string> WindowFaults(QWidget& window, QSize leastSize) {
    Faults faults;
    CheckSize(window, leastSize, faults);
    std::vector<QWidget*> controls;
    Visible(&window, controls);
    // The window is not in its own list of controls, so its direct children need this separate
    // call.
    CheckOverlaps(&window, faults);
    for (QWidget* w : controls) {
        CheckOverlaps(w, faults);
        if (const auto* label = qobject_cast<const QLabel*>(w)) CheckLabel(label, faults);
        else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) CheckButton(button, faults);
        else if (const auto* box = qobject_cast<const QGroupBox*>(w)) CheckGroupBox(box, faults);
        else if (const auto* bar = qobject_cast<const QMenuBar*>(w)) CheckMenuBar(bar, faults);
        // Views get more than one check, and the whole list of controls goes along because
        // headings are separate widgets outside the view.
        if (const auto* view = qobject_cast<const QAbstractItemView*>(w)) {
            CheckListHeight(view, faults);
            CheckHeadings(view, controls, &window, faults);
            if (const auto* table = qobject_cast<const QTableView*>(view)) {
                CheckCells(table, faults);
                // Headers are checked from their view, since Visible does not descend into scroll
                // areas and so never lists them.
                CheckHeader(table->horizontalHeader(), faults);
                CheckHeader(table->verticalHeader(), faults);
            } else if (const auto* tree = qobject_cast<const QTreeView*>(view)) {
                CheckHeader(tree->header(), faults);
            }
        }
    }
    return faults;
}

}  // namespace tarnivex::test
