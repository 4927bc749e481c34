// The list frames and status lines of the material windows: their lists one above the other with
// Ok and Cancel side by side at the foot, the tab order of each frame, and the sunken status line
// at the foot of the window.
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>

#include <memory>
#include <vector>

#include "material/forms/material_database.h"
#include "material/forms/settings_manager.h"
#include "material/forms/stock_manager.h"
#include "material_forms_fixture.h"

namespace tarnivex::test {
namespace {

// What a frame should look like. The lists are given from top to bottom; the tab order is given
// apart, because some frames visit their buttons before their lists.
struct FrameShape {
    QGroupBox* frame;
    std::vector<QWidget*> lists;
    QPushButton* ok;
    QPushButton* cancel;
    // The frame's widgets in the order the Tab key visits them.
    std::vector<QWidget*> tabOrder;
};

// The frame's own widgets in the order the window's focus chain visits them.
std::vector<QWidget*> TabOrder(QWidget* window, const FrameShape& f) {
    // The focus chain is a ring through all widgets of the window, so the walk begins at the
    // window and ends when it comes round again. Only lists and buttons that are direct children
    // of the frame are kept. The bound of 20 ends the walk if the chain keeps passing the frame
    // without reaching the window.
    std::vector<QWidget*> order;
    QWidget* w = window;
    do {
        if (w->parentWidget() == f.frame && (qobject_cast<QListWidget*>(w) != nullptr || qobject_cast<QPushButton*>(w) != nullptr))
            order.push_back(w);
        w = w->nextInFocusChain();
    } while (w != window && order.size() < 20);
    return order;
}

// A failed ASSERT leaves only this helper, not the test that called it. It guards the lines after
// it, which use the pointer or the index just checked.
void ExpectFrame(QWidget* window, const FrameShape& f) {
    auto* column = qobject_cast<QVBoxLayout*>(f.frame->layout());
    ASSERT_NE(column, nullptr);
    // The lists, then the row of buttons.
    ASSERT_EQ(column->count(), static_cast<int>(f.lists.size()) + 1);
    for (std::size_t i = 0; i < f.lists.size(); ++i) EXPECT_EQ(column->itemAt(static_cast<int>(i))->widget(), f.lists[i]) << i;
    // The last item must be a nested horizontal layout. For a plain widget layout() is null, the
    // cast passes the null on and the next line reports it.
    auto* row = qobject_cast<QHBoxLayout*>(column->itemAt(column->count() - 1)->layout());
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->count(), 2);
    EXPECT_EQ(row->itemAt(0)->widget(), f.ok);
    EXPECT_EQ(row->itemAt(1)->widget(), f.cancel);
    EXPECT_EQ(f.ok->text(), "Ok");
    EXPECT_EQ(f.cancel->text(), "Cancel");
    EXPECT_EQ(TabOrder(window, f), f.tabOrder);
}

void ExpectStatusLine(QMainWindow& window, QLabel* status) {
    EXPECT_EQ(status->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(status->frameShape(), QFrame::Panel);
    EXPECT_EQ(status->frameShadow(), QFrame::Sunken);
    // Being the last item of the central column is what puts the status line at the foot.
    QLayout* column = window.centralWidget()->layout();
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->itemAt(column->count() - 1)->widget(), status);
}

// Adds nothing to its base; it gives these tests a suite name of their own.
class ListFramesTest : public MaterialFormsTest {};

TEST_F(ListFramesTest, TheMaterialDatabasesFramesTakeTheirButtonsBeforeTheirLists) {
    // The window is neither loaded nor shown: layout, tab order and selection modes must be
    // complete after the constructor.
    MaterialDatabase window(suite, state, ui);
    // The lists are counted from 1: the first allows one choice, the second several.
    auto& m = window.MaterialList;
    ExpectFrame(&window, {window.MaterialFrame, {m[1], m[2]}, window.MaterialOk, window.MaterialCncl,
                          {window.MaterialOk, window.MaterialCncl, m[1], m[2]}});
    ExpectFrame(&window, {window.FinishFrame, {window.FinishList}, window.FinishOk, window.FinishCncl,
                          {window.FinishOk, window.FinishCncl, window.FinishList}});
    EXPECT_EQ(m[1]->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(m[2]->selectionMode(), QAbstractItemView::MultiSelection);
    EXPECT_EQ(window.FinishList->selectionMode(), QAbstractItemView::MultiSelection);
    EXPECT_EQ(window.FinishFrame->title(), "Delete Finishes");
    ExpectStatusLine(window, window.StatusBar);
}

TEST_F(ListFramesTest, TheSettingsAndStockFramesTakeTheirListsFirst) {
    SettingsManager settings(suite, state, ui);
    auto& s = settings.SettingsList;
    ExpectFrame(&settings, {settings.ListFrame, {s[1], s[2]}, settings.SettingsOk, settings.SettingsCncl,
                            {s[1], s[2], settings.SettingsOk, settings.SettingsCncl}});
    EXPECT_EQ(s[1]->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(s[2]->selectionMode(), QAbstractItemView::MultiSelection);
    ExpectStatusLine(settings, settings.StatusBar);

    // As in the settings window, the focus goes through the lists before it reaches Ok and Cancel.
    StockManager stock(suite, ui);
    auto& k = stock.StockList;
    ExpectFrame(&stock, {stock.ListFrame, {k[1], k[2]}, stock.ListOk, stock.ListCncl, {k[1], k[2], stock.ListOk, stock.ListCncl}});
    EXPECT_EQ(k[1]->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(k[2]->selectionMode(), QAbstractItemView::MultiSelection);
    ExpectStatusLine(stock, stock.StatusBar);
}

}  // namespace
}  // namespace tarnivex::test
