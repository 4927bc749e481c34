/*
 * Pages through a file of fixed-width records by computing positions instead of scanning for line
 * ends. AnswerReviewKey works out the new first line and whether to reload, and ReadReviewPage
 * then fetches the records from that line on. Neither keeps any state, so the caller holds the
 * first line and the line count and passes them in each time.
 */
#include "reverse/review.h"

#include <algorithm>
#include <cstdio>

#include "common/text_format.h"
#include "platform/files.h"
#include "program/job/reverse_files.h"

namespace tarnivex::reverse {

std::string ReviewCopyPath(const std::string& programDirectory) {
    return programDirectory + std::string(kReverseLinesName);
}

std::int32_t LastFirstLine(std::int32_t lineCount) { return std::max<std::int32_t>(1, lineCount - kReviewPageStep); }

// The last step matters for short programs: with 5 lines the upper limit is -15, and only the
// final maximum brings the result back to 1.
std::int32_t ClampFirstLine(std::int32_t firstLine, std::int32_t lineCount) {
    if (firstLine < 1) firstLine = 1;
    if (firstLine > lineCount - kReviewPageStep) firstLine = lineCount - kReviewPageStep;
    return std::max<std::int32_t>(1, firstLine);
}

std::vector<std::string> ReadReviewPage(const std::string& path, std::int32_t firstLine, std::int32_t lineCount) {
    std::vector<std::string> lines;
    const std::int32_t first = std::max<std::int32_t>(1, firstLine);
    // Cuts the page at the end of the program. A count of 0 gives last 0 and first 1, so the page
    // is empty.
    const std::int32_t last = std::min<std::int32_t>(lineCount, first + kReviewPageLines - 1);
    if (last < first) return lines;
    std::string block(static_cast<std::size_t>(last - first + 1) * kReverseLineWidth, ' ');
    std::size_t got = 0;
    const std::string found = ResolveExisting(path);
    if (!found.empty()) {
        if (std::FILE* file = std::fopen(found.c_str(), "rb")) {
            // Record n starts at (n - 1) times the record width. Both factors are widened before
            // the multiplication so that a far record does not overflow 32 bits.
            if (fseeko(file, static_cast<off_t>(first - 1) * static_cast<off_t>(kReverseLineWidth), SEEK_SET) == 0)
                got = std::fread(block.data(), 1, block.size(), file);
            std::fclose(file);
        }
    }
    // Runs over the requested lines and not the bytes read, so the page keeps its row count even
    // when the file could not be opened.
    for (std::int32_t n = first; n <= last; ++n) {
        const std::size_t at = static_cast<std::size_t>(n - first) * kReverseLineWidth;
        // Part of a record past the end of the file reads as blanks.
        const std::string record = at < got ? block.substr(at, std::min(kReverseLineWidth, got - at)) : std::string();
        lines.push_back(TrimBlanks(record));
    }
    return lines;
}

ReviewKeyAnswer AnswerReviewKey(ReviewKey key, std::int32_t firstLine, std::int32_t lineCount) {
    ReviewKeyAnswer answer;
    answer.FirstLine = firstLine;
    const bool canGoBack = firstLine > 1;
    const bool canGoOn = firstLine < lineCount - kReviewPageStep;
    // A paging key is consumed even at the edge, where nothing moves and no reload is asked for.
    // With 100 lines the last first line is 80: Page Down from 75 aims at 95 and is clamped to 80,
    // and from 80 it does nothing.
    const auto move = [&](bool allowed, std::int32_t to) {
        answer.Consumed = true;
        if (!allowed) return;
        answer.FirstLine = ClampFirstLine(to, lineCount);
        answer.Reload = true;
    };
    switch (key) {
        case ReviewKey::PageUp: move(canGoBack, firstLine - kReviewPageStep); break;
        case ReviewKey::PageDown: move(canGoOn, firstLine + kReviewPageStep); break;
        case ReviewKey::Home: move(canGoBack, 1); break;
        case ReviewKey::End: move(canGoOn, lineCount - kReviewPageStep); break;
        case ReviewKey::Up: move(canGoBack, firstLine - 1); break;
        case ReviewKey::Down: move(canGoOn, firstLine + 1); break;
        case ReviewKey::Other: break;
    }
    return answer;
}

}  // namespace tarnivex::reverse
