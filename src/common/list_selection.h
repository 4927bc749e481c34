// Which entry a filled list selects. The list fillers take it as an int, and select none for a
// value that is not one of these.
#pragma once

namespace tarnivex {

enum ListSelection : int {
    kSelectNone = 0,
    kSelectFirst = 1,
    kSelectCurrent = 2,  // the current or remembered entry, when listed
};

}  // namespace tarnivex
