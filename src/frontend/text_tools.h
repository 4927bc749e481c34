// Text tools on NC part programs (one block a line) and numbers as text.
#pragma once

#include <cstdint>
#include <string>

namespace tarnivex {

class Ui;

// A Long in decimal, "-" in front of negative values, no blanks.
std::string LongText(std::int32_t n);

// The line with every blank removed; tabs and other characters kept in order.
std::string RemoveSpaces(const std::string& line);

// The program files below are rewritten through a temporary file beside them, which then
// replaces the program whole. False when the program cannot be read or the new content cannot
// be written; the program then keeps its old content.

// Strips the leading block-number word ("N", "n" and digits) of every line; a block-skip "/"
// stays in front. Empty lines are kept.
bool RemoveBlockNumbers(const std::string& file);

// Gives every line a new block number "N" + number (zero-padded to `width`) + blank, from
// `start` by `step`. Leading empty lines are dropped; a first line beginning with "%" or "O"
// stays as it is. A numbering that would pass the largest block number (32767) is refused with
// a message and the file is left unchanged.
bool RenumberProgram(Ui& ui, const std::string& file, int start, int step, int width);

// Removes every blank from every line and drops the lines that end up empty.
bool RemoveSpacesFromFile(const std::string& file);

}  // namespace tarnivex
