#include "program/post/language/definition.h"

#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/numbers.h"
#include "platform/files.h"
#include "program/post/language/hand_over.h"
#include "program/post/state/post_abort.h"

namespace tarnivex {

namespace {

bool Matches(const std::string& line, const std::string& word, bool skipCalls) {
    return line.find(word) != std::string::npos && !(skipCalls && line.find("CALL") != std::string::npos);
}

const std::string kSubstitute(1, '\x1A');

constexpr std::string_view kBlockNumberingNames[] = {"BLOCK_NUMBER1",    "BLOCK_NUMBER2", "BLOCK_MEMO_SET",
                                                     "BLOCK_MEMO_RESET", "BLOCK_SUB_NUMBER", "RESET_PUNCH",
                                                     "INCREMENT_SUB"};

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
    // Every name of a line read from disk is asked about: its length and first letter rule out
    // most, and the names are compared without a library call.
    if (name.size() < 11 || name.size() > 16 || (name[0] != 'B' && name[0] != 'R' && name[0] != 'I')) return false;
    for (const std::string_view n : kBlockNumberingNames)
        if (n.size() == name.size() && SameBytes(n.data(), name.data(), n.size())) return true;
    return false;
}

const std::string& BlockLine::SubstituteText() { return kSubstitute; }

namespace {

// What a line holds of the characters its tests look for, and where its brackets stand, found
// in one pass: a line read from disk is then also taken apart without a second search when it
// has the usual shape "[NAME] text".
struct LineMarks {
    bool equals = false, special = false, star = false, at = false, escape = false;
    std::size_t call = std::string::npos;   // where "[CALL " first stands
    std::size_t opens = 0, closes = 0;      // "[" and "]"
    std::size_t close = std::string::npos;  // where the first "]" stands
};

constexpr std::array<bool, 256> kLineMarks = [] {
    std::array<bool, 256> marks{};
    for (const char c : {'=', '\xE2', '[', ']', '*', '@', kHandOverEscape}) marks[static_cast<unsigned char>(c)] = true;
    return marks;
}();

void Mark(LineMarks& m, const char* s, std::size_t n, std::size_t i) {
    switch (s[i]) {
        case '=': m.equals = true; break;
        case '\xE2': m.special = true; break;
        case '*': m.star = true; break;
        case '@': m.at = true; break;
        case kHandOverEscape: m.escape = true; break;
        case '[':
            ++m.opens;
            if (m.call == std::string::npos && n - i >= 6 && s[i + 1] == 'C' &&
                std::string_view(s + i, 6) == std::string_view("[CALL ", 6))
                m.call = i;
            break;
        case ']':
            if (m.closes++ == 0) m.close = i;
            break;
        default: break;
    }
}

// Every line of a program read back is walked: sixteen characters at a time where the
// processor compares them so (a library search per mark, or a table per character, cost more).
LineMarks MarksOf(const std::string& text) {
    LineMarks m;
    const char* const s = text.data();
    const std::size_t n = text.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i marks[] = {_mm_set1_epi8('='), _mm_set1_epi8('\xE2'), _mm_set1_epi8('['), _mm_set1_epi8(']'),
                             _mm_set1_epi8('*'), _mm_set1_epi8('@'),    _mm_set1_epi8(kHandOverEscape)};
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        __m128i any = _mm_cmpeq_epi8(v, marks[0]);
        for (std::size_t k = 1; k < std::size(marks); ++k) any = _mm_or_si128(any, _mm_cmpeq_epi8(v, marks[k]));
        for (auto bits = static_cast<unsigned>(_mm_movemask_epi8(any)); bits != 0; bits &= bits - 1)
            Mark(m, s, n, i + static_cast<std::size_t>(std::countr_zero(bits)));
    }
#endif
    for (; i < n; ++i)
        if (kLineMarks[static_cast<unsigned char>(s[i])]) Mark(m, s, n, i);
    return m;
}

// A name in a part that may have held a name before: its use stays known when the name is the
// same (lines read from disk name the same few words over and over).
void SetName(BlockPart& p, std::string_view name) {
    const std::size_t n = name.size();
    const bool same = p.text.size() == n && SameBytes(p.text.data(), name.data(), n);
    if (same && p.useFile != 0) return;
    p.text.assign(name.data(), name.size());
    p.useFile = 0;
    p.use = -1;
}

void SetLiteral(BlockPart& p, std::string_view text) {
    p.text.assign(text.data(), text.size());
    p.nonBlank = text.find_first_not_of(' ') != std::string_view::npos;
    p.doubleBlank = text.find("  ") != std::string_view::npos;
}

// A line read from disk reuses the last line's room: its condition is cleared only when it had one.
void ClearCondition(BlockLine& line) {
    if (line.condition.op != ConditionForm::Op::None || !line.condition.stop.empty()) line.condition = ConditionForm{};
}

}  // namespace

void CompileBlockLine(BlockLine& out) {
    constexpr auto npos = std::string::npos;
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
    out.empty = text.size() == 5 && text[0] == '-' && text == "-9999";
    out.hasAt = !out.special && marks.at;
    out.hasEscape = !out.special && marks.escape;
    if (out.enabling == 2) out.condition = CompileCondition(out.raw);
    else ClearCondition(out);
    out.ForgetParts();
    // The usual shape: "[" first, one name, no second bracket, no column and no escape (so one
    // form of parts whatever the group state and reading), a name that is no layout word.
    if (out.special || out.hasAt || out.hasEscape || text.size() < 2 || text[0] != '[' || marks.opens != 1 ||
        marks.closes != 1)
        return;
    const std::string_view name(text.data() + 1, marks.close - 1);
    if (LayoutWordMode(name) > 0) return;
    const std::string_view rest(text.data() + marks.close + 1, text.size() - marks.close - 1);
    LineParts& parts = out.FirstForm();
    parts.count = 0;
    parts.decodes = false;
    parts.compiled = true;
    BlockPart& p = parts.Add(BlockPart::Kind::Name);
    SetName(p, name);
    p.blockNumbering = IsBlockNumberingName(name);
    if (rest.empty()) return;
    // The literal's marks, in the same walk that copies it.
    BlockPart& literal = parts.Add(BlockPart::Kind::Literal);
    literal.text.assign(rest.data(), rest.size());
    bool nonBlank = false, doubleBlank = false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != ' ') nonBlank = true;
        else if (i > 0 && rest[i - 1] == ' ') doubleBlank = true;
    }
    literal.nonBlank = nonBlank;
    literal.doubleBlank = doubleBlank;
}

LineParts& BlockLine::FirstForm() {
    if (parts_.empty()) parts_.resize(1);
    return parts_[0];
}

void BlockLine::ForgetParts() {
    for (LineParts& p : parts_) p.compiled = false;
}

namespace {
// CompileLineParts, told when the line is known to hold no column and no escape.
void CompileParts(std::string_view text, int group, bool decode, bool plain, LineParts& out);
}  // namespace

const LineParts& BlockLine::Parts(int group, bool decode) const {
    // Only a line with a column depends on the group state, only one with an escape on its
    // reading: most lines have one form.
    const std::size_t readings = hasEscape ? 2 : 1;
    const std::size_t forms = (hasAt ? 3 : 1) * readings;
    if (parts_.size() < forms) parts_.resize(forms);
    const std::size_t form = (hasAt ? static_cast<std::size_t>(group + 1) : 0) * readings + (hasEscape && decode ? 1 : 0);
    LineParts& parts = parts_[form];
    if (!parts.compiled) CompileParts(Text(), group, decode, !hasAt && !hasEscape, parts);
    return parts;
}

namespace {

// Most lines read from disk are a name and text with no other mark: taken apart without
// walking them character by character. `plain`: the line is known to hold no column and no
// escape. False: the line is not of that shape.
bool SimpleLineParts(std::string_view text, bool plain, LineParts& out) {
    const char* const s = text.data();
    const std::size_t n = text.size();
    if (n < 2 || s[0] != '[') return false;
    const auto* close = static_cast<const char*>(std::memchr(s + 1, ']', n - 1));
    if (!close) return false;
    const std::string_view name(s + 1, static_cast<std::size_t>(close - s - 1));
    const std::string_view rest(close + 1, static_cast<std::size_t>(s + n - close - 1));
    if (std::memchr(s + 1, '[', n - 1)) return false;
    if (!plain && (std::memchr(s, '@', n) || std::memchr(s, kHandOverEscape, n))) return false;
    if (std::memchr(rest.data(), ']', rest.size())) return false;
    const int layout = LayoutWordMode(name);
    if (layout > 0) return false;
    BlockPart& p = out.Add(BlockPart::Kind::Name);
    SetName(p, name);
    p.blockNumbering = IsBlockNumberingName(name);
    if (!rest.empty()) SetLiteral(out.Add(BlockPart::Kind::Literal), rest);
    return true;
}

}  // namespace

namespace {
constexpr std::array<bool, 256> kPartMarks = [] {
    std::array<bool, 256> marks{};
    for (const char c : {'[', ']', '{', '}', '@', kHandOverEscape}) marks[static_cast<unsigned char>(c)] = true;
    return marks;
}();
bool PartMark(char c) { return kPartMarks[static_cast<unsigned char>(c)]; }
}  // namespace

namespace {

void CompileParts(std::string_view text, int group, bool decode, bool plain, LineParts& out) {
    constexpr auto npos = std::string::npos;
    using Kind = BlockPart::Kind;
    out.count = 0;
    out.decodes = false;
    out.compiled = true;
    if (SimpleLineParts(text, plain, out)) return;
    // "{" and "}" mark a group only on a line with a column.
    const bool hasAt = text.find('@') != npos;
    std::string& name = out.name;
    name.clear();
    bool bracket = false;
    std::size_t literal = npos;  // the literal part being added to
    const auto closeLiteral = [&] {
        if (literal == npos) return;
        BlockPart& p = out.store[literal];
        p.nonBlank = p.text.find_first_not_of(' ') != npos;
        p.doubleBlank = p.text.find("  ") != npos;
        literal = npos;
    };
    const auto add = [&](Kind kind) -> BlockPart& {
        closeLiteral();
        return out.Add(kind);
    };
    const auto appendLiteral = [&](const char* from, std::size_t size) {
        if (literal == npos) {
            out.Add(Kind::Literal).text.clear();
            literal = out.count - 1;
        }
        out.store[literal].text.append(from, size);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!PartMark(c)) {
            std::size_t j = i + 1;
            while (j < text.size() && !PartMark(text[j])) ++j;
            if (bracket) name.append(text.data() + i, j - i);
            else appendLiteral(text.data() + i, j - i);
            i = j - 1;
            continue;
        }
        if (c == '{' && hasAt) {
            add(Kind::GroupOpen);
            group = 1;
            continue;
        }
        if (c == '}' && hasAt) {
            add(Kind::GroupClose);
            group = -1;
            continue;
        }
        if (c == '@') {
            // Only a closed group waits for a column; any other "@" is dropped alone.
            if (group != -1) continue;
            BlockPart& p = add(Kind::Column);
            p.align = i + 1 < text.size() ? text[i + 1] : ' ';
            const std::string column = i + 2 < text.size() ? std::string(text.substr(i + 2, 3)) : std::string();
            p.column = IntegerPart(LeadingNumber(column)) - 2;
            i += 4;
            group = 0;
            continue;
        }
        if (c == kHandOverEscape) {
            // Hand-over text (the first pass's program, the subroutine file) stands for the
            // character its escape holds; any other escape character is the definition's own.
            char character = c;
            if (decode) {
                std::size_t taken = 1;
                character = DecodeHandOver(text, i, taken);
                i += taken - 1;
                out.decodes = true;
            }
            if (bracket) name += character;
            else add(Kind::Escaped).literal = character;
            continue;
        }
        if (c == '[') {
            bracket = true;
            continue;
        }
        if (c == ']') {
            BlockPart& p = add(Kind::Name);
            SetName(p, name);
            if ((p.layoutMode = LayoutWordMode(name)) > 0) continue;  // the name stays open: nothing after it is output
            p.blockNumbering = IsBlockNumberingName(name);
            bracket = false;
            name.clear();
            continue;
        }
        // "{" or "}" on a line without a column: a character as any other.
        if (bracket) name += c;
        else appendLiteral(&c, 1);
    }
    closeLiteral();
}

}  // namespace

void CompileLineParts(std::string_view text, int group, bool decode, LineParts& out) {
    CompileParts(text, group, decode, false, out);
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
        CompileBlockLine(text->compiled[i]);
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
    CompileBlockLine(line_);
    return &line_;
}

const BlockLine* FileDefinition::FindFromTop(const std::string& word, bool skipCalls) {
    Rewind();
    while (ReadRaw(line_.raw)) {
        if (Matches(line_.raw, word, skipCalls)) {
            if (!MoreBytes()) return nullptr;
            CompileBlockLine(line_);
            return &line_;
        }
    }
    return nullptr;
}

}  // namespace tarnivex
