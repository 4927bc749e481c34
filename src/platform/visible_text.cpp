/*
 * Rewrites bytes below 32 and byte 127 as two hex digits in angle brackets; bytes from 128 up, as
 * in UTF-8, pass unchanged.
 */
#include "platform/visible_text.h"

namespace tarnivex {

std::string VisibleText(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes from 128 up would otherwise count as below 32.
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) {
            shown += '<';
            shown += kHex[u >> 4];
            shown += kHex[u & 15];
            shown += '>';
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace tarnivex
