#include "frontend/forms/receive_lines.h"

#include <QEvent>
#include <QStyleOptionViewItem>

#include "frontend/receive/front_end_receive.h"
#include "platform/qt/qt_text.h"

namespace tarnivex {

ReceiveLines::ReceiveLines(QWidget* parent) : QListWidget(parent) {}

void ReceiveLines::ShowLines(const std::vector<std::string>& lines) {
    clear();
    AddLines(lines);
}

void ReceiveLines::AddLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) Measure(new QListWidgetItem(ToQString(line), this));
    // The newest lines only, as a start shows them: the log keeps every line.
    while (count() > static_cast<int>(kReceiveListShown)) delete takeItem(0);
}

void ReceiveLines::Measure(QListWidgetItem* item) {
    // The delegate's own measure, as the list would take it, without a size of the item's own.
    item->setData(Qt::SizeHintRole, QVariant());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex index = indexFromItem(item);
    item->setSizeHint(itemDelegateForIndex(index)->sizeHint(option, index));
}

void ReceiveLines::changeEvent(QEvent* event) {
    QListWidget::changeEvent(event);
    // Another font or style: every line is measured anew, once.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        for (int row = 0; row < count(); ++row) Measure(item(row));
}

}  // namespace tarnivex
