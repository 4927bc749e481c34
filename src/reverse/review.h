// Paging through the copy of the NC program in "Reverse.rnd": a page of 21 lines, the paging
// keys, and the page read from the copy. The copy is only read; a missing copy is empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnivex::reverse {

inline constexpr std::int32_t kReviewPageLines = 21;
// Page Up and Page Down move one line less than a page, so neighbouring pages share a line.
inline constexpr std::int32_t kReviewPageStep = 20;

// The copy in the program directory (which ends in "/").
std::string ReviewCopyPath(const std::string& programDirectory);

// The highest first line of a page: the count less 20, at least 1.
std::int32_t LastFirstLine(std::int32_t lineCount);
// First below 1 becomes 1, then past the last first line becomes the last first line.
std::int32_t ClampFirstLine(std::int32_t firstLine, std::int32_t lineCount);

// Records firstLine to firstLine + 20 that lie within 1 .. lineCount, each trimmed of blanks; a
// record the file does not hold shows empty. One open of the file per page.
std::vector<std::string> ReadReviewPage(const std::string& path, std::int32_t firstLine, std::int32_t lineCount);

enum class ReviewKey { PageUp, PageDown, Home, End, Up, Down, Other };
struct ReviewKeyAnswer {
    std::int32_t FirstLine = 1;
    bool Reload = false;    // the page moved
    bool Consumed = false;  // the key goes no further
};
ReviewKeyAnswer AnswerReviewKey(ReviewKey key, std::int32_t firstLine, std::int32_t lineCount);

}  // namespace tarnivex::reverse
