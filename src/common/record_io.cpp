/*
 * Strips the blanks and NULs that pad a fixed-length text; text of padding alone becomes empty.
 */
#include "common/record_io.h"

namespace tarnivex {

std::string TrimFixedText(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\0')) --end;
    return text.substr(0, end);
}

}  // namespace tarnivex
