// The largest values the suite's records and texts allow. Several share the value of a 16-bit
// Integer, but each is its own limit (a hit count is not a block number) and has its own name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace tarnivex {

// A 16-bit Integer field; a count or a list length kept in one stops at the top.
inline constexpr int kLargestInteger = std::numeric_limits<std::int16_t>::max();
inline constexpr int kSmallestInteger = std::numeric_limits<std::int16_t>::min();
// The most entries of a list whose entries are counted or numbered in an Integer.
inline constexpr std::size_t kMostListEntries = kLargestInteger;

// Hits a record's hit count holds: a shape or pattern that needs more makes no record.
inline constexpr double kMostHits = kLargestInteger;

// Block numbers the text tools and the editor's renumbering write.
inline constexpr long kLargestBlockNumber = kLargestInteger;
inline constexpr long kSmallestBlockNumber = kSmallestInteger;

// Numbered files ("Lib.7", "12.prg", "New Program 3.prg") take the numbers 1 up to this one.
inline constexpr int kLargestFileNumber = kLargestInteger;
// The number a name takes when every numbered file is taken: past them, never an existing file.
inline constexpr int kFileNumberPastLargest = kLargestFileNumber + 1;

// A shape's option drawings ("2.drw", "3.drw", ...) are numbered from 2 up to this one.
inline constexpr int kLargestOptionNumber = kLargestInteger - 1;

// Characters of an expression's text: its positions were counted in an Integer.
inline constexpr std::size_t kLongestExpressionText = kLargestInteger;

// Library toolings kept turned to a shape's angle in one run; shapes at ever new angles would
// otherwise keep a turned copy each.
inline constexpr std::size_t kMostTurnedToolings = 256;

}  // namespace tarnivex
