/*
 * Supplies definition lines from two kinds of source behind one interface: a text held in memory
 * and a file read from disk. Both search from the top for a line containing a word and leave the
 * reading position just after it, so that the caller can go on with Next. The memory source
 * remembers its lookups in the shared text, while the file source reads again for each search.
 */
#include "program/post/definition.h"

#include "platform/files.h"
#include "program/post/post_abort.h"

namespace tarnivex {

namespace {

// The word may stand anywhere in the line, even inside a longer word, so the order of lines
// decides between words that share a beginning.
bool Matches(const std::string& line, const std::string& word, bool skipCalls) {
    return line.find(word) != std::string::npos && !(skipCalls && line.find("CALL") != std::string::npos);
}

}  // namespace

// The text keeps the path as given for its name, not the resolved one. An unreadable file gives a
// null pointer.
std::shared_ptr<const DefinitionText> DefinitionText::Load(const std::string& path) {
    auto lines = ReadTextLines(ResolveExisting(path).empty() ? path : ResolveExisting(path));
    if (!lines) return nullptr;
    return FromLines(path, std::move(*lines));
}

std::shared_ptr<const DefinitionText> DefinitionText::FromLines(std::string name, std::vector<std::string> lines) {
    auto text = std::make_shared<DefinitionText>();
    text->name = std::move(name);
    text->lines = std::move(lines);
    return text;
}

bool MemoryDefinition::Next(std::string& line) {
    if (pos_ >= text_->lines.size()) return false;
    line = text_->lines[pos_++];
    return true;
}

std::optional<std::string> MemoryDefinition::FindFromTop(const std::string& word, bool skipCalls) {
    // The table belongs to the text, so every source sharing that text profits from a lookup, and
    // a missing word is scanned for only once. The table is changed without a lock, so searches of
    // one text must not run at the same time.
    auto& table = text_->found[skipCalls ? 1 : 0];
    auto it = table.find(word);
    if (it == table.end()) {
        long at = -1;
        const auto& lines = text_->lines;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (Matches(lines[i], word, skipCalls)) {
                at = static_cast<long>(i);
                break;
            }
        }
        it = table.emplace(word, at).first;
    }
    const long at = it->second;
    // In a text of five lines, a match at index 4 counts as missing and moves the position to the
    // end, so Next then returns false. A match at index 1 leaves the position at 2.
    if (at < 0 || static_cast<std::size_t>(at) + 1 >= text_->lines.size()) {
        pos_ = text_->lines.size();
        return std::nullopt;
    }
    pos_ = static_cast<std::size_t>(at) + 1;
    return text_->lines[static_cast<std::size_t>(at)];
}

// Opening the file anew resolves the path again. Binary mode can leave a CR at the end of a line,
// which Next removes.
void FileDefinition::Rewind() {
    in_.close();
    in_.clear();
    const std::string resolved = ResolveExisting(path_);
    in_.open(resolved.empty() ? path_ : resolved, std::ios::binary);
    if (!in_) AbortPost("File not found : " + path_);
}

bool FileDefinition::Next(std::string& line) {
    if (!in_.is_open()) Rewind();
    if (!std::getline(in_, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

std::optional<std::string> FileDefinition::FindFromTop(const std::string& word, bool skipCalls) {
    Rewind();
    std::string line;
    while (Next(line)) {
        if (Matches(line, word, skipCalls)) {
            // Nothing follows the matched line, so it has no block.
            if (in_.peek() == std::char_traits<char>::eof()) return std::nullopt;
            return line;
        }
    }
    return std::nullopt;
}

}  // namespace tarnivex
