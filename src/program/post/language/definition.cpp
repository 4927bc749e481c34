#include "program/post/language/definition.h"

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "program/post/language/hand_over.h"
#include "program/post/state/post_abort.h"

namespace tarnivex {

namespace {

bool Matches(const std::string& line, const std::string& word, bool skipCalls) {
    return line.find(word) != std::string::npos && !(skipCalls && line.find("CALL") != std::string::npos);
}

const std::string kSubstitute(1, '\x1A');

const char* const kBlockNumberingNames[] = {"BLOCK_NUMBER1",    "BLOCK_NUMBER2", "BLOCK_MEMO_SET", "BLOCK_MEMO_RESET",
                                            "BLOCK_SUB_NUMBER", "RESET_PUNCH",   "INCREMENT_SUB"};

void SplitParts(const std::string& text, std::vector<BlockPart>& parts, bool& hasLayout) {
    parts.clear();
    hasLayout = false;
    std::string literal, name;
    bool bracket = false;
    auto flushLiteral = [&] {
        if (literal.empty()) return;
        BlockPart part;
        part.nonBlank = literal.find_first_not_of(' ') != std::string::npos;
        part.doubleBlank = literal.find("  ") != std::string::npos;
        part.text = std::move(literal);
        parts.push_back(std::move(part));
        literal.clear();
    };
    for (const char c : text) {
        if (c == '[') {
            flushLiteral();
            bracket = true;
        } else if (c == ']') {
            flushLiteral();
            BlockPart part;
            part.isName = true;
            part.layoutMode = LayoutWordMode(name);
            part.blockNumbering = IsBlockNumberingName(name);
            if (part.layoutMode > 0) hasLayout = true;
            part.text = std::move(name);
            parts.push_back(std::move(part));
            name.clear();
            bracket = false;
        } else {
            (bracket ? name : literal) += c;
        }
    }
    flushLiteral();  // a name never closed on its line is not output
}

}  // namespace

int LayoutWordMode(std::string_view name) {
    // Every name is asked about: its length and first letter rule out nearly all of them.
    if ((name.size() != 11 && name.size() != 13) || (name[0] != 'T' && name[0] != 'R')) return 0;
    if (name == "TURRET_LAYOUT") return 1;
    if (name == "TOOL_LAYOUT") return 2;
    if (name == "REPORT_LAYOUT") return 3;
    if (name == "TIME_LAYOUT") return 4;
    return 0;
}

bool IsBlockNumberingName(std::string_view name) {
    for (const char* n : kBlockNumberingNames)
        if (name == n) return true;
    return false;
}

const std::string& BlockLine::SubstituteText() { return kSubstitute; }

namespace {

// What a line holds of the characters its tests look for, found in one pass.
struct LineMarks {
    bool equals = false, special = false, star = false, at = false, escape = false;
    std::size_t call = std::string::npos;  // where "[CALL " first stands
};

LineMarks MarksOf(const std::string& text) {
    LineMarks m;
    const char* const s = text.c_str();
    const std::size_t n = text.size();
    static constexpr char kFound[] = {'=', '\xE2', '[', '*', '@', kHandOverEscape, '\0'};
    for (std::size_t i = 0; i < n; ++i) {
        i += std::strcspn(s + i, kFound);
        if (i >= n) break;
        switch (s[i]) {
            case '=': m.equals = true; break;
            case '\xE2': m.special = true; break;
            case '*': m.star = true; break;
            case '@': m.at = true; break;
            case kHandOverEscape: m.escape = true; break;
            case '[':
                if (m.call == std::string::npos && text.compare(i, 6, "[CALL ") == 0) m.call = i;
                break;
            default: break;  // a NUL inside the line
        }
    }
    return m;
}

// A line read from disk reuses the last line's room: its condition is cleared only when it had one.
void ClearCondition(BlockLine& line) {
    if (line.condition.op != ConditionForm::Op::None || !line.condition.stop.empty()) line.condition = ConditionForm{};
}

// The "]" of a simple line (BlockLine::simpleName), else 0.
std::size_t SimpleNameEnd(const std::string& raw) {
    static constexpr char kTested[] = {'[', ']', '{', '}', '@', '=', '\xE2', '*', kHandOverEscape, '\0'};
    if (raw.size() < 2 || raw[0] != '[' || (raw[1] == 'C' && raw.compare(0, 6, "[CALL ") == 0)) return 0;
    const char* const s = raw.c_str();
    const std::size_t close = 1 + std::strcspn(s + 1, kTested);
    if (close >= raw.size() || s[close] != ']') return 0;
    if (close + 1 + std::strcspn(s + close + 1, kTested) != raw.size()) return 0;  // a NUL stops it too
    if (LayoutWordMode(std::string_view(raw).substr(1, close - 1)) > 0) return 0;
    return close;
}

}  // namespace

void CompileBlockLine(BlockLine& out, bool withParts) {
    constexpr auto npos = std::string::npos;
    out.simpleName = withParts ? 0 : SimpleNameEnd(out.raw);
    if (out.simpleName > 0) {
        // What the tests below find on such a line.
        out.enabling = 0;
        out.special = out.call = out.subroutineCall = out.end = out.empty = out.hasAt = out.hasLayout = false;
        out.callName.clear();
        out.parts.clear();
        ClearCondition(out);
        return;
    }
    // Each test searches only a line that holds the character its text starts with: most lines
    // of a program hold none of them. The special line's text is one character, none of them.
    const LineMarks marks = MarksOf(out.raw);
    out.enabling = !marks.equals ? 0 : out.raw.find("=TRUE IF") != npos ? 2 : out.raw.find("=TRUE") != npos ? 1 : 0;
    out.special = marks.special;
    const std::string& text = out.Text();
    const auto call = out.special ? npos : marks.call;
    out.call = call != npos;
    out.subroutineCall = out.call && text.find("[CALL SUBROUTINES") != npos;
    out.callName.clear();
    if (out.call) {
        const auto close = text.find(']', call + 6);
        out.callName = text.substr(call + 6, close == npos ? npos : close - call - 6);
    }
    out.end = !out.special && marks.star && text.find("******") != npos;
    out.empty = text == "-9999";
    out.hasAt = !out.special && marks.at;
    if (out.enabling == 2) out.condition = CompileCondition(out.raw);
    else ClearCondition(out);
    // A line with the hand-over's escape character is walked character by character, where
    // escapes are read.
    if (withParts && !marks.escape) {
        SplitParts(out.empty ? std::string() : text, out.parts, out.hasLayout);
    } else {
        out.parts.clear();
        out.hasLayout = false;
    }
}

Result<std::shared_ptr<const DefinitionText>> DefinitionText::Load(const std::string& path) {
    auto lines = ReadTextLines(path);
    if (!lines) return lines.Failure();
    return FromLines(path, std::move(*lines));
}

std::shared_ptr<const DefinitionText> DefinitionText::FromLines(std::string name, std::vector<std::string> lines) {
    auto text = std::make_shared<DefinitionText>();
    text->name = std::move(name);
    text->lines = std::move(lines);
    text->compiled.resize(text->lines.size());
    for (std::size_t i = 0; i < text->lines.size(); ++i) {
        text->compiled[i].raw = text->lines[i];
        CompileBlockLine(text->compiled[i], true);
    }
    return text;
}

const BlockLine* MemoryDefinition::Next() {
    if (pos_ >= text_->compiled.size()) return nullptr;
    return &text_->compiled[pos_++];
}

long DefinitionText::LineOf(const std::string& word, bool skipCalls) const {
    auto& table = found[skipCalls ? 1 : 0];
    auto it = table.find(word);
    if (it == table.end()) {
        long at = -1;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (Matches(lines[i], word, skipCalls)) {
                at = static_cast<long>(i);
                break;
            }
        }
        it = table.emplace(word, at).first;
    }
    return it->second;
}

const BlockLine* MemoryDefinition::StartAt(long at) {
    if (at < 0 || static_cast<std::size_t>(at) + 1 >= text_->lines.size()) {
        pos_ = text_->lines.size();
        return nullptr;
    }
    pos_ = static_cast<std::size_t>(at) + 1;
    return &text_->compiled[static_cast<std::size_t>(at)];
}

const BlockLine* MemoryDefinition::FindFromTop(const std::string& word, bool skipCalls) {
    return StartAt(text_->LineOf(word, skipCalls));
}

const BlockLine* MemoryDefinition::FindFromTop(ReservedWord word) {
    auto& byWord = text_->byWord;
    if (byWord.empty()) byWord.assign(kReservedWordCount, DefinitionText::kUnresolved);
    long& at = byWord[static_cast<std::size_t>(word)];
    if (at == DefinitionText::kUnresolved) at = text_->LineOf(ReservedWordName(word), false);
    return StartAt(at);
}

void FileDefinition::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void FileDefinition::Rewind() {
    Close();
    begin_ = end_ = 0;
    ended_ = false;
    const std::string resolved = ResolveExisting(path_);
    file_ = std::fopen(resolved.empty() ? path_.c_str() : resolved.c_str(), "rb");
    if (!file_) AbortNotRead(path_, Status::SystemFailure(path_, "cannot be opened", errno));
    std::setvbuf(file_, nullptr, _IONBF, 0);  // read in the pieces below, not copied twice
}

bool FileDefinition::MoreBytes() {
    if (begin_ < end_) return true;
    if (ended_) return false;
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
    const std::size_t got = std::fread(buffer_.get(), 1, kBufferSize, file_);
    if (got == 0 && std::ferror(file_)) AbortNotRead(path_, Status::SystemFailure(path_, "cannot be read", errno));
    begin_ = 0;
    end_ = got;
    ended_ = end_ == 0;
    return !ended_;
}

// A line as getline reads it: up to the next LF, which is dropped; the last line may lack it;
// nothing left gives no line. A CR before the LF is dropped too.
bool FileDefinition::ReadRaw(std::string& line) {
    if (!file_) Rewind();
    if (!MoreBytes()) return false;
    line.clear();
    for (;;) {
        const char* from = buffer_.get() + begin_;
        const auto* lf = static_cast<const char*>(std::memchr(from, '\n', end_ - begin_));
        if (lf) {
            line.append(from, static_cast<std::size_t>(lf - from));
            begin_ += static_cast<std::size_t>(lf - from) + 1;
            break;
        }
        line.append(from, end_ - begin_);
        begin_ = end_;
        if (!MoreBytes()) break;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

const BlockLine* FileDefinition::Next() {
    if (!ReadRaw(line_.raw)) return nullptr;
    CompileBlockLine(line_, false);
    return &line_;
}

const BlockLine* FileDefinition::FindFromTop(const std::string& word, bool skipCalls) {
    Rewind();
    while (ReadRaw(line_.raw)) {
        if (Matches(line_.raw, word, skipCalls)) {
            if (!MoreBytes()) return nullptr;
            CompileBlockLine(line_, false);
            return &line_;
        }
    }
    return nullptr;
}

}  // namespace tarnivex
