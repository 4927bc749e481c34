// The material program's windows on the usual suite tree: machine PUNCH1 started as the material
// program starts it, with a store of named, unnamed and deleted sets.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "dialog_fixture.h"
#include "material/material_request.h"
#include "material/punch_settings.h"

namespace tarnivex::test {

// Runs `body` on the shown top-level window of type T once the event loop runs. Without one,
// every window is closed so that a failing test never waits in a loop.
template <typename T>
void OnWindow(std::function<void(T&)> body, int tries = 200) {
    QTimer::singleShot(tries == 200 ? 0 : 5, [body, tries] {
        T* found = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<T*>(w); t != nullptr && t->isVisible() && QApplication::activeModalWidget() == nullptr) found = t;
        if (found == nullptr && tries > 0) {
            OnWindow<T>(body, tries - 1);
            return;
        }
        if (found == nullptr) {
            ADD_FAILURE() << "no window of the expected type";
            QApplication::closeAllWindows();
            return;
        }
        body(*found);
    });
}

class MaterialFormsTest : public DialogTest {
protected:
    MaterialFormsTest();
    // The material program's start-up (default files made), then the fixture's store.
    void StartProgram();

    // A set with these values, the rest cleared; flag -1 as the editor stores it.
    static PunchSettings Set(const std::string& name, std::int16_t feed, std::int16_t ram = 0);
    std::string StorePath() const { return tree.DataDirectory() + "Material/PUNCH1/Punch.stg"; }
    std::string RequestPath() const { return tree.ProgramDirectory() + "Settings.cfg"; }
    // The store in the records of the program the suite runs as.
    void WriteStore(const std::vector<PunchSettings>& records) const;
    // The request as the tool library writes it (one value a line, then "******").
    void WriteRequest(const std::vector<std::string>& values) const;
    std::string Read(const std::string& path) const;
    PunchSettings Record(std::int32_t n) const;

    // Records: 1 "Default", 2 "thin", 3 "Brass", 4 unnamed, 5 "alu", 6 a deleted set.
    std::vector<PunchSettings> records;
    MaterialProgramState state;
};

}  // namespace tarnivex::test
