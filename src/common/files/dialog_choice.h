// A dialog's choice that its Ok refuses: the message, shown after a beep with the exclamation
// icon, and the control that takes the focus afterwards (one of the dialog's own fields).
// The dialogs' rules check the choice into one of these before they do any work.
#pragma once

#include <optional>
#include <string>

namespace tarnivex {

template <typename Field>
struct Refusal {
    std::string Message;
    Field Focus;
};

template <typename Field>
using ChoiceCheck = std::optional<Refusal<Field>>;

}  // namespace tarnivex
