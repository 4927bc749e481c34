/*
 * Collects warnings up to a fixed limit and counts the rest, also when lists are joined.
 */
#include "common/warning_list.h"

#include <utility>

namespace tarnivex {

void WarningList::push_back(std::string warning) {
    if (kept_.size() < kKept) {
        kept_.push_back(std::move(warning));
    } else {
        ++omitted_;
    }
}

void WarningList::Append(WarningList&& other, const std::string& suffix) {
    // Going through push_back keeps the limit for the joined list: 60 here and 70 there give 100
    // kept and 30 counted.
    for (std::string& warning : other.kept_) push_back(suffix.empty() ? std::move(warning) : warning + suffix);
    omitted_ += other.omitted_;
    other.clear();
}

std::string WarningList::Text() const {
    std::string text;
    for (const std::string& w : kept_) text += (text.empty() ? "" : "\n") + w;
    if (omitted_ > 0) {
        text += "\n... and " + std::to_string(omitted_) + (omitted_ == 1 ? " more warning" : " more warnings");
    }
    return text;
}

}  // namespace tarnivex
