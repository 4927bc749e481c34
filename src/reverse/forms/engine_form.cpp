#include "reverse/forms/engine_form.h"

#include "platform/ui.h"
#include "reverse/reverse_setup.h"

namespace tarnivex::reverse {

namespace {

// The processors other than the current one, the first selected.
ListBoxFill OtherProcessors(const Suite& suite, const ReverseState& state) {
    const ReverseListFill list = FillReverseList(suite, state.SelectedReverse.Number, false, 1);
    ListBoxFill fill;
    for (std::size_t i = 0; i < list.Items.size(); ++i) fill.Entries.push_back({list.Items[i], list.ItemData[i]});
    fill.Selected = list.Selected;
    return fill;
}

}  // namespace

EngineForm::EngineForm(Suite& suite, Ui& ui, ReverseState& state, QWidget* parent)
    : MachineChoiceForm(ui,
                        {[&suite, &state] { return OtherProcessors(suite, state); }, "No Reverse Selected !",
                         [&suite, &ui, &state](std::int16_t number) {
                             if (Status written = WriteReverseConfig(suite.ProgramDirectory, number); !written) {
                                 // The choice would be lost at the next start: say so and keep the dialog open.
                                 Tell(ui, written.Text(), true);
                                 return ChoiceOutcome::Kept;
                             }
                             SelectReverse(suite, state, number);
                             return ChoiceOutcome::Taken;
                         }},
                        parent) {}

}  // namespace tarnivex::reverse
