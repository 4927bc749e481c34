// Definition texts of the post-definition language: the reserved-word file and its copies for
// nested calls (held in memory for the whole run), and texts read from disk line by line (the
// first-pass program and the subroutine file, whose size grows with the drawing).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/status.h"
#include "program/post/language/expressions.h"
#include "program/post/language/reserved_words.h"

namespace tarnivex {

// Equal runs of `n` bytes, compared in place: eight bytes at a time, the last eight overlapping
// the ones before; shorter runs by four or by the byte. The texts the post compares over and
// over (names of lines read back, a tool's letter and description) are short and mostly equal.
inline bool SameBytes(const char* x, const char* y, std::size_t n) {
    auto word8 = [](const char* p) {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    if (n >= 8) {
        // Most names: two words that may overlap.
        if (n <= 16) return ((word8(x) ^ word8(y)) | (word8(x + n - 8) ^ word8(y + n - 8))) == 0;
        std::uint64_t diff = 0;
        for (std::size_t i = 0; i + 8 < n; i += 8) diff |= word8(x + i) ^ word8(y + i);
        return (diff | (word8(x + n - 8) ^ word8(y + n - 8))) == 0;
    }
    if (n >= 4) {
        std::uint32_t u, v, s, t;
        std::memcpy(&u, x, 4);
        std::memcpy(&v, y, 4);
        std::memcpy(&s, x + n - 4, 4);
        std::memcpy(&t, y + n - 4, 4);
        return ((u ^ v) | (s ^ t)) == 0;
    }
    for (std::size_t i = 0; i < n; ++i)
        if (x[i] != y[i]) return false;
    return true;
}

// A definition line's text taken apart for the block output: literal runs, bracketed names,
// the marks of column groups and hand-over escapes, in the order the output meets them. A block
// used for every element is then only walked, and every line, held in memory, read from disk or
// taken from a tool layout, is written by the same walk.
struct BlockPart {
    enum class Kind : std::uint8_t {
        Literal,     // a run of characters copied to the line
        Name,        // a bracketed name, without its brackets
        GroupOpen,   // "{" on a line with a column: what follows waits for its column
        GroupClose,  // "}": the group is placed at the next "@"
        Column,      // "@" with its alignment and column, placing the group
        Escaped,     // the hand-over's escape character, or the character it stands for
    };
    Kind kind = Kind::Literal;
    std::string text;             // literals and names
    int layoutMode = 0;           // names: 1 to 4 for the four layout words
    bool blockNumbering = false;  // names: one of the seven kept for the second pass
    bool nonBlank = false;        // literals: a character other than a blank
    bool doubleBlank = false;     // literals: two blanks in a row
    char align = 0;               // columns: 'L' puts the group's left at the column
    char literal = 0;             // escapes: the character written
    long column = 0;              // columns: where the group goes, counted from 0
    // The name's use in a word file, found the first time the name is expanded with it.
    mutable std::uint64_t useFile = 0;
    mutable int use = -1;
};

// The parts of one line, for one column-group state at its start and one reading of escapes.
struct LineParts {
    std::vector<BlockPart> store;  // the first `count` are the line's; the rest keep their room
    std::size_t count = 0;
    bool decodes = false;   // an escape was read as the character it stands for
    bool compiled = false;
    std::string name;       // room for a name while it is read

    const BlockPart* begin() const { return store.data(); }
    const BlockPart* end() const { return store.data() + count; }
    // A part more, in the room of a part the line before had where there is one.
    BlockPart& Add(BlockPart::Kind kind) {
        if (count == store.size()) store.emplace_back();
        BlockPart& p = store[count++];
        p.kind = kind;
        p.layoutMode = 0;
        p.blockNumbering = p.nonBlank = p.doubleBlank = false;
        return p;
    }
};

// Takes `text` apart as the block output reads it: `group` is the column-group state it starts
// in (-1 a group waits for its column, 0 none, 1 a group is open), `decode` whether hand-over
// escapes are read as their characters. Part of a name still open at the end is not output.
void CompileLineParts(std::string_view text, int group, bool decode, LineParts& out);

struct BlockLine {
    std::string raw;       // the line as read
    bool special = false;  // holds the character 226: output as the single character 26
    bool call = false, subroutineCall = false;
    std::string callName;
    bool end = false;            // holds "******"
    bool empty = false;          // exactly "-9999": an empty line
    bool hasAt = false;          // a column: the parts depend on the group state the line starts in
    bool hasEscape = false;      // the hand-over's escape character: the parts depend on its reading
    int enabling = 0;            // as a head line: 0 disabled, 1 "=TRUE", 2 "=TRUE IF"
    ConditionForm condition;     // of a "=TRUE IF" line

    // The text the block output works on.
    const std::string& Text() const { return special ? SubstituteText() : raw; }
    // Its parts, taken apart the first time they are asked for with this state and reading.
    const LineParts& Parts(int group, bool decode) const;
    // A line read again into the same room forgets the parts of the line before.
    void ForgetParts();

private:
    friend void CompileBlockLine(BlockLine& line);
    static const std::string& SubstituteText();
    // The parts of a line with one form, which the compile of the line fills at once.
    LineParts& FirstForm();
    mutable std::vector<LineParts> parts_;
};

// Takes `line.raw` apart for the tests on it; its parts are taken apart when it is output.
void CompileBlockLine(BlockLine& line);
// The layout mode of a bracketed name (1 to 4), else 0.
int LayoutWordMode(std::string_view name);
bool IsBlockNumberingName(std::string_view name);

// Lines of a definition file, read once; lookups of a word's line are remembered.
struct DefinitionText {
    std::string name;  // full file name, for messages
    std::vector<std::string> lines;
    std::vector<BlockLine> compiled;  // one per line
    // word -> index of its line (-1: none), one table without and one with "CALL" lines skipped
    mutable std::unordered_map<std::string, long> found[2];
    // The same for the reserved words named by number; kUnresolved until first asked for.
    static constexpr long kUnresolved = -2;
    mutable std::vector<long> byWord;

    // Index of the first line that contains the word (-1: none), remembered.
    long LineOf(const std::string& word, bool skipCalls) const;

    // Reads a file (CR LF or LF), or says why it cannot be read.
    static Result<std::shared_ptr<const DefinitionText>> Load(const std::string& path);
    static std::shared_ptr<const DefinitionText> FromLines(std::string name, std::vector<std::string> lines);
};

// A definition being read from its top, line by line.
class DefinitionSource {
public:
    virtual ~DefinitionSource() = default;
    virtual const std::string& Name() const = 0;
    virtual void Rewind() = 0;
    // The next line; nullptr at the end of the file. Valid until the next read of this source.
    virtual const BlockLine* Next() = 0;
    virtual void Close() {}
    // From the top: the first line that contains the word (with skipCalls, the first that
    // contains it and not "CALL"); the reading goes on after it. A word found only on the last
    // line cannot have a block and counts as missing (nullptr).
    virtual const BlockLine* FindFromTop(const std::string& word, bool skipCalls) = 0;
    // The same for a reserved word named by number (calls not skipped).
    virtual const BlockLine* FindFromTop(ReservedWord word) { return FindFromTop(ReservedWordName(word), false); }
};

class MemoryDefinition : public DefinitionSource {
public:
    MemoryDefinition(std::shared_ptr<const DefinitionText> text, std::string name)
        : text_(std::move(text)), name_(std::move(name)) {}
    const std::string& Name() const override { return name_; }
    void Rewind() override { pos_ = 0; }
    const BlockLine* Next() override;
    const BlockLine* FindFromTop(const std::string& word, bool skipCalls) override;
    const BlockLine* FindFromTop(ReservedWord word) override;

private:
    const BlockLine* StartAt(long at);

    std::shared_ptr<const DefinitionText> text_;
    std::string name_;
    std::size_t pos_ = 0;
};

// A file that cannot be opened or read stops the run with the system's reason: a read that
// fails is never taken for the file's end.
class FileDefinition : public DefinitionSource {
public:
    explicit FileDefinition(std::string path) : path_(std::move(path)) {}
    ~FileDefinition() override { Close(); }
    FileDefinition(const FileDefinition&) = delete;
    FileDefinition& operator=(const FileDefinition&) = delete;
    const std::string& Name() const override { return path_; }
    void Rewind() override;
    const BlockLine* Next() override;
    void Close() override;
    const BlockLine* FindFromTop(const std::string& word, bool skipCalls) override;
    using DefinitionSource::FindFromTop;

private:
    bool ReadRaw(std::string& line);
    // True when bytes are left to read (the buffer refilled when it is empty).
    bool MoreBytes();

    std::string path_;
    std::FILE* file_ = nullptr;
    BlockLine line_;
    // The file is read in large pieces and split into lines here: the formatting pass reads a
    // whole program line by line.
    static constexpr std::size_t kBufferSize = 1 << 16;
    std::unique_ptr<char[]> buffer_;
    std::size_t begin_ = 0, end_ = 0;
    bool ended_ = false;  // a read found nothing more: the end stays until the file is read again from its top
};

}  // namespace tarnivex
