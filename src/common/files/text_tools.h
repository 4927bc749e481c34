// Text tools on NC part programs (one block a line) and numbers as text.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivex {

class Ui;

// The line with every blank removed; tabs and other characters kept in order.
std::string RemoveSpaces(const std::string& line);

// Tape control bytes (NUL, DC1 to DC4, SUB, DEL): never part of a block.
bool IsTapeControl(char c);

// The lines of an NC program's text. Old controls end a line with a lone CR or with CR CR LF
// as well as with CR LF or LF; a last line without a line end counts.
std::vector<std::string> SplitProgramLines(const std::string& text);

// The same lines handed one by one to `visit` as views into the text, for a reader that keeps
// none of them (a long program is then split without a copy of each line).
template <typename Visit>
void ForEachProgramLine(std::string_view text, Visit&& visit) {
    const std::size_t n = text.size();
    // The next CR and the next LF at or after `from` (n when none), each searched with memchr
    // and kept until the lines pass it, so the text is scanned once for each.
    const auto next = [&text, n](char c, std::size_t from) {
        const void* found = from < n ? std::memchr(text.data() + from, c, n - from) : nullptr;
        return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : n;
    };
    std::size_t cr = next('\r', 0), lf = next('\n', 0);
    std::size_t start = 0;
    while (start < n) {
        if (cr < start) cr = next('\r', start);
        if (lf < start) lf = next('\n', start);
        std::size_t end = cr < lf ? cr : lf;
        if (end == n) {
            visit(text.substr(start));
            return;
        }
        visit(text.substr(start, end - start));
        if (text[end] == '\r') {
            if (end + 1 < n && text[end + 1] == '\n') end += 1;
            else if (end + 2 < n && text[end + 1] == '\r' && text[end + 2] == '\n') end += 2;
        }
        start = end + 1;
    }
}

// The program files below are rewritten through a temporary file beside them, which then
// replaces the program whole. False when the program cannot be read or the new content cannot
// be written; the program then keeps its old content.
//
// Lines are read as SplitProgramLines splits them and written with CR LF. A tab counts as a
// blank. A byte-order mark in front of the program stays in front; tape control bytes stay
// where they stand and are no blocks (a line of them alone is neither numbered nor dropped),
// and a tape control byte that ended the file still ends it.

// Strips the leading block-number word ("N", "n" and digits) of every line; a block-skip "/"
// with its skip level ("/2") stays in front. Empty lines are kept.
bool RemoveBlockNumbers(const std::string& file);

// Gives every line a new block number "N" + number (zero-padded to `width`) + blank, from
// `start` by `step`, after a block skip ("/N20 ", "/2 N20 "). Leading empty lines are dropped;
// a first line beginning with "%" or "O" stays as it is. A numbering that would pass the
// largest block number (32767) is refused with a message and the file is left unchanged.
bool RenumberProgram(Ui& ui, const std::string& file, int start, int step, int width);

// Removes every blank from every line and drops the lines that end up empty.
bool RemoveSpacesFromFile(const std::string& file);

}  // namespace tarnivex
