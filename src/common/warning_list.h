// The warnings of one run (program creation, the post processor), kept for the message at its
// end. A drawing can leave out every one of its million records; the message can show only a
// screenful, so the list keeps the first kKept warnings and only counts the rest.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace tarnivex {

class WarningList {
public:
    // A hundred lines already fill the message box; past them the user needs the count, not
    // the lines, and the run's memory stays flat however many records are left out.
    static constexpr std::size_t kKept = 100;

    using value_type = std::string;
    using const_iterator = std::vector<std::string>::const_iterator;
    using iterator = const_iterator;

    // Keeps `warning` while fewer than kKept are kept; counts it otherwise.
    void push_back(std::string warning);
    // Adds the warnings of `other` (a pass's, say) behind these, each with `suffix` at its end;
    // those it only counted are counted here too.
    void Append(WarningList&& other, const std::string& suffix = {});
    void clear() {
        kept_.clear();
        omitted_ = 0;
    }

    // The warnings kept, in the order found.
    bool empty() const { return kept_.empty(); }
    std::size_t size() const { return kept_.size(); }
    const std::string& operator[](std::size_t i) const { return kept_[i]; }
    const_iterator begin() const { return kept_.begin(); }
    const_iterator end() const { return kept_.end(); }

    // The warnings counted but not kept, and all of them.
    std::size_t Omitted() const { return omitted_; }
    std::size_t Total() const { return kept_.size() + omitted_; }

    // The end-of-run message: one kept warning a line, then, when some were only counted,
    // "... and n more warnings".
    std::string Text() const;

    bool operator==(const WarningList&) const = default;
    // True when the list holds exactly `lines`, none of them only counted.
    bool operator==(const std::vector<std::string>& lines) const {
        return omitted_ == 0 && kept_ == lines;
    }

private:
    std::vector<std::string> kept_;
    std::size_t omitted_ = 0;
};

// For test failures: the message text.
inline void PrintTo(const WarningList& warnings, std::ostream* out) { *out << '"' << warnings.Text() << '"'; }

}  // namespace tarnivex
