// Brevlon, the standard post processor: started by the program generator in the program
// directory, it posts the working drawing and ends. It has no window of its own beyond the
// progress window and its messages.
#include <QApplication>

#include "common/suite.h"
#include "platform/qt/qt_ui.h"
#include "program/post/post_run.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Post Processor");
    tarnivex::QtUi ui;
    tarnivex::Suite suite;
    suite.Variant = tarnivex::ProgramVariant::Brevlon;
    return tarnivex::BrevlonMain(suite, ui);
}
