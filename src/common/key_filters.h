// The key filters of the text boxes (the modes FilterKeyAscii takes) that the forms name. A mode
// from 1 up lets name keys through, at most that many.
#pragma once

namespace tarnivex {

enum KeyFilterMode : int {
    kEveryKey = 0,             // no filter
    kDigitKeys = -1,           // digits
    kDecimalKeys = -4,         // digits and a point
    kSignedDecimalKeys = -5,   // digits, a sign and a point
    kEquationKeys = -8,        // digits, letters and "()*+-./^"
    kNameKeys = -32,           // a name: at most 32 letters, digits, blanks and "&()+-._"
    // The same for a box whose Ok refuses a name with the rule it breaks: a letter outside A to
    // Z and a 33rd character go into the box, to be refused there with their rule, rather than
    // vanish as they are typed ("PLÄTE" would be offered as "PLTE").
    kCheckedNameKeys = -33,
};

}  // namespace tarnivex
