// Texts from files as a message can show them.
#pragma once

#include <string>
#include <string_view>

namespace tarnivex {

// Each control character as its code, "<0D>", so that a damaged line's bytes neither break the
// message nor vanish from it.
std::string VisibleText(std::string_view text);

}  // namespace tarnivex
