// "Select Machine" of reverse engineering's processor choice: the machine dialog over the
// reverse processors of the list; Ok switches to the chosen one and records it for the next
// start.
#pragma once

#include "common/forms/machine_form.h"
#include "common/suite.h"
#include "reverse/reverse_state.h"

namespace tarnivex {
class Ui;
}

namespace tarnivex::reverse {

class EngineForm : public MachineChoiceForm {
    Q_OBJECT
public:
    EngineForm(Suite& suite, Ui& ui, ReverseState& state, QWidget* parent = nullptr);
};

}  // namespace tarnivex::reverse
