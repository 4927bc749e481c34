// The message boxes of the programs' user seam, as a window manager places them.
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "fixtures/forms_app.h"
#include "platform/qt/qt_ui.h"
#include "platform/ui.h"

namespace tarnivex {
namespace {

// A box shown while a dialog is up belongs to that dialog, so a window manager keeps it above
// the dialog: a box left behind it would take every click the dialog is given and show itself
// again, and the user could not leave the dialog.
TEST(QtUiTest, ABoxShownFromADialogBelongsToTheDialogNotToTheMainWindow) {
    test::FormsApp();
    QWidget main;
    main.show();
    QtUi ui(&main);
    QDialog dialog(&main);
    QPointer<QWidget> boxParent;
    bool boxSeen = false;
    QTimer::singleShot(0, &dialog, [&] {
        // Once the box is up: note whom it belongs to and answer it.
        QTimer::singleShot(0, &dialog, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxSeen = true;
                boxParent = box->parentWidget();
                box->done(QMessageBox::Ok);
            }
        });
        Message m;
        m.text = "Disc Not Ready !";
        ui.ShowMessage(m);
        dialog.done(QDialog::Rejected);
    });
    dialog.exec();
    ASSERT_TRUE(boxSeen);
    EXPECT_EQ(boxParent.data(), &dialog);
}

// With no dialog up, the box belongs to the window the program gave its seam.
TEST(QtUiTest, ABoxWithNoDialogUpBelongsToTheProgramsWindow) {
    test::FormsApp();
    QWidget main;
    main.show();
    QtUi ui(&main);
    QPointer<QWidget> boxParent;
    bool boxSeen = false;
    QTimer::singleShot(0, &main, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxSeen = true;
            boxParent = box->parentWidget();
            box->done(QMessageBox::Ok);
        }
    });
    Message m;
    m.text = "Nothing Received !";
    ui.ShowMessage(m);
    ASSERT_TRUE(boxSeen);
    EXPECT_EQ(boxParent.data(), &main);
}

}  // namespace
}  // namespace tarnivex
