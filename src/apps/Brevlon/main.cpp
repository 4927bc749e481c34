// Brevlon, the standard post processor: started by the program generator in the program
// directory, it posts the working drawing and ends. It has no window of its own beyond the
// progress window and its messages, so it also runs without a display.
#include "common/suite.h"
#include "common/suite_config.h"
#include "platform/qt/program_main.h"
#include "program/post/run/post_run.h"

int main(int argc, char** argv) {
    using namespace tarnivex;
    return RunProgram(argc, argv, {"Brevlon", ProgramKind::Unattended, "Post Processor"},
                      [](Ui& ui, QtUi*) {
                          Suite suite;
                          suite.Variant = ProgramVariant::Brevlon;
                          return BrevlonMain(suite, ui);
                      },
                      ReportProgramFailure);
}
