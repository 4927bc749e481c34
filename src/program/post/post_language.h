// The interpreter of the post-definition language: reserved words and their blocks, calls
// into other blocks, word expansion from the word file and the block output. Definition and
// word files are read once per run; every NC line leaves through one NcOutput.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "program/post/definition.h"
#include "program/post/expressions.h"
#include "program/post/registers.h"
#include "program/post/reserved_words.h"

namespace tarnivex {

enum class OutputChannel { Program, Subroutines, Secondary, Report };

// Where every line of NC text goes: files in a run, a recorder in tests.
class NcOutput {
public:
    virtual ~NcOutput() = default;
    virtual void WriteLine(OutputChannel channel, const std::string& line) = 0;
    // The block of this reserved word starts: the lines up to the next call are its own.
    virtual void BeginBlock(const std::string& word) { (void)word; }
};

// Tool layouts: lines taken from the job's tool sequence while a layout word is in force.
class LayoutReader {
public:
    virtual ~LayoutReader() = default;
    // The layout word of `mode` (1 turret, 2 tool, 3 report, 4 time) was met.
    virtual void Begin(int mode) = 0;
    // Next definition line; sets mode to 0 after the last tool.
    virtual std::string Next(int& mode) = 0;
};

// One definition line of the word file, taken apart once.
struct WordLine {
    std::string text;  // "[IF M" already rewritten to "[M"
    bool ifM = false;
    bool hasM = false, mCompare = false;
    int mIndex = -1;
    std::string mIndexText, mCompareText;
    double mCompareValue = 0;
    bool hasP = false, pEquals = false;
    int pIndex = -1;
    std::string pText;
    bool pEqualsCompiled = false;  // "[P n=x]" with n in range: x as the Single it is compared as
    float pEqualsValue = 0;
    bool hasS = false, hasV = false;
    int sIndex = -1, vIndex = -1;
    std::string sIndexText, vIndexText;
    bool hasNotWhen = false;
    std::string notWhen;
    bool notWhenCompiled = false;  // every M index of the list in range
    std::vector<int> notWhenIndices;
    bool hasCalc = false, calcClosed = true, nlz = false, setCalc = false;
    std::string calc;
    CompiledCalc calcForm;
    bool hasFormat = false, formatClosed = true;
    std::string format;
    FormatKeywords formatKeywords;
    bool hasConv = false;
    std::string conv;
    std::string set;
    CompiledAssignment setForm;
    bool hasText = false;
    std::string textUse;
    std::string address;  // the "[CONV=" text, empty for "*"
    // An M or P register (in range, no comparison) written after its address with its value
    // rounded to decimals, turned first by "ANG" where given, and nothing else: no NOTWHEN,
    // CALC, SET or other keyword. The block output writes it without the general steps.
    bool plain = false;
    // An M register (in range, no comparison) with no NOTWHEN or CALC: while it equals its
    // memory the line writes nothing whatever its other keywords, and the block output says so
    // without the general steps.
    bool quietWhenSame = false;
    // A P register (in range, no comparison) whose value is its compiled CALC (no NLZ), rounded
    // to decimals and nothing else, after its address, with a compiled SET or none: no NOTWHEN,
    // SETCALC or other keyword. The block output works it out without the general steps.
    bool calcWord = false;
};

// A bracketed name of a block as the word file resolves it, once per run.
struct WordUse {
    std::string name;  // as written between the brackets
    std::string word;  // without ".text"
    bool textUse = false;
    bool block1 = false, block2 = false;  // BLOCK_NUMBER1, BLOCK_NUMBER2
    bool numbered = false;                // the name holds "BLOCK_NUMBER": expanded in the second pass
    // Index of the word's definition lines; kMissing: not in the file; kBlank: a name with a blank,
    // which the index cannot hold (its lines are searched).
    int id = -1;
    static constexpr int kMissing = -1, kBlank = -2;
    // The word's line when the file has one line that begins it (found whatever the search's
    // start), else -1.
    long onlyLine = -1;
};

// The word file: its lines, an index of the lines each word begins, and the lines taken apart.
class WordFile {
public:
    static Result<std::shared_ptr<WordFile>> Load(const std::string& path);  // or why it cannot be read
    static std::shared_ptr<WordFile> FromLines(std::string name, std::vector<std::string> lines);

    const std::string& Name() const { return name_; }
    std::size_t Size() const { return lines_.size(); }
    const std::string& Line(std::size_t i) const { return lines_[i]; }
    // First line at or after `from` that begins the word; else the first in the file; -1: none.
    long Find(const std::string& word, std::size_t from) const;
    bool LineBegins(std::size_t i, const std::string& word) const;
    // Line i taken apart, the first time it is asked for.
    const WordLine& Compiled(std::size_t i) {
        if (const auto& line = compiled_[i]) return *line;
        return Compile(i);
    }

    // The use of a bracketed name, resolved the first time it is asked for.
    int UseOf(const std::string& name);
    const WordUse& Use(int i) const { return uses_[static_cast<std::size_t>(i)]; }
    // Find and LineBegins for a resolved word.
    long Find(const WordUse& use, std::size_t from) const;
    bool LineBegins(std::size_t i, const WordUse& use) const {
        if (use.id == WordUse::kBlank) return LineBegins(i, use.word);
        return use.id >= 0 && lineWord_[i] == use.id;
    }
    // Tells word files apart for the names that remember their use.
    std::uint64_t Serial() const { return serial_; }

private:
    const WordLine& Compile(std::size_t i);

    std::string name_;
    std::vector<std::string> lines_;
    std::unordered_map<std::string, int> ids_;  // word -> index into starts_
    std::vector<std::vector<std::size_t>> starts_;  // the lines that begin each word
    std::vector<int> lineWord_;                     // the word each line begins, -1: none
    std::vector<std::unique_ptr<WordLine>> compiled_;
    std::unordered_map<std::string, int> useIds_;
    std::vector<WordUse> uses_;
    std::uint64_t serial_ = 0;
};

class PostInterpreter {
public:
    PostInterpreter(RegisterBanks& banks, NcOutput& output) : banks_(banks), output_(output) {}

    // Level 0: the reserved-word file (or, for the formatting pass, the first-pass program).
    void SetDefinition(std::unique_ptr<DefinitionSource> level0) { level0_ = std::move(level0); }
    // Levels 1 to 3 read copies of the reserved-word file under their own names.
    void SetNestingCopies(std::shared_ptr<const DefinitionText> text, const std::string names[3]);
    // Level 5: the subroutine file written by the first pass.
    void SetSubroutineFile(const std::string& path) { subroutinePath_ = path; }
    void SetWordFile(std::shared_ptr<WordFile> words) { words_ = std::move(words); }
    void SetLayoutReader(LayoutReader* layout) { layout_ = layout; }

    // Finds the word's line from the top of the reserved-word file; true when it is enabled.
    // The block output then reads the block that follows.
    bool ReservedWordEnabled(const std::string& word);
    bool ReservedWordEnabled(ReservedWord word);
    // Writes the block of the word that ReservedWordEnabled has just found.
    void OutputReservedWord();
    // Both, when the word is enabled; false otherwise.
    bool OutputIfEnabled(const std::string& word);
    bool OutputIfEnabled(ReservedWord word);
    // Word test of a feature that every post must have: a word that is present but not
    // enabled stops the run with "'WORD' not found in Post-Processor" (or `missingText`).
    void OutputMandatory(const std::string& word, const std::string& missingText = {});
    void OutputMandatory(ReservedWord word, const std::string& missingText = {});

    // A line straight to the NC program, past the block output.
    void WriteProgramLine(const std::string& line) { output_.WriteLine(OutputChannel::Program, line); }
    // Set by the run.
    bool numberingPass = false;
    bool subroutineOutput = false;
    bool reportOutput = false;
    // False: every word goes through the general search and steps, without the shortcuts for a
    // word of one line and for plain register words (tests compare both ways).
    bool wordShortcuts = true;

    int NestingLevel() const { return level_; }
    const std::string& CurrentDefinitionLine() const { return currentLine_ ? *currentLine_ : noLine_; }

private:
    bool Enabled(const BlockLine& line);
    bool Found(const BlockLine* line, const std::string& word);
    // The source of the nesting level; level 0 most often.
    DefinitionSource& SelectNestingFile() {
        if (level_ == 0 && level0_) return *level0_;
        return SelectOtherNestingFile();
    }
    DefinitionSource& SelectOtherNestingFile();
    const BlockLine& ReadDefinitionLine();
    bool FindCalledWord(const std::string& word);
    void ReturnFromLevel();
    void ExpandName(std::string_view name);
    void ExpandPart(const BlockPart& part);
    void ExpandWord(const WordUse& use);
    void AppendLiteral(const char* begin, const char* end, std::string& to);
    void OutputCharacters(const std::string& line);
    void OutputParts(const BlockLine& line);
    void OutputSimpleLine(const BlockLine& line);
    void WordCommand(const WordLine& line, int& registerIndex, bool& write, std::string& sOverride,
                     std::string& vOverride);
    void WordLineOutput(const WordLine& line, const WordUse& use, int& registerIndex, bool& write);
    bool PlainWordLineOutput(const WordLine& line, const WordUse& use, int& registerIndex, bool& write);
    void CalcWordLineOutput(const WordLine& line, const WordUse& use, int& registerIndex, bool& write);
    // The line by a shortcut, when it has one that applies; false, with nothing changed, if not.
    bool ShortcutLineOutput(const WordLine& line, const WordUse& use, int& registerIndex, bool& write) {
        if (use.textUse || !wordShortcuts) return false;
        if (line.calcWord) {
            CalcWordLineOutput(line, use, registerIndex, write);
            return true;
        }
        return (line.plain || line.quietWhenSame) && PlainWordLineOutput(line, use, registerIndex, write);
    }
    void CountWord(const WordUse& use);
    void ApplyFormat(const WordLine& line, PostValue& value);
    void EndOfLine();

    RegisterBanks& banks_;
    NcOutput& output_;
    LayoutReader* layout_ = nullptr;
    std::unique_ptr<DefinitionSource> level0_;
    std::unique_ptr<DefinitionSource> copies_[3];
    std::unique_ptr<DefinitionSource> subroutines_;
    std::string subroutinePath_;
    std::shared_ptr<WordFile> words_;
    std::size_t wordPos_ = 0;

    int level_ = 0;
    const std::string* currentLine_ = nullptr;
    const std::string noLine_;
    std::string layoutLine_;
    const std::string* word_ = &noLine_;  // the reserved word found last
    std::string wordText_;                // its text, when it was named by its text
    // The names of the lines read from disk, with their uses, for the last few names met.
    struct NameUse {
        std::uint64_t file = 0;
        std::string name;
        int use = -1;
    };
    NameUse nameUses_[4];
    int nextNameUse_ = 0;
    // Block output.
    std::string outLine_;
    int charCount_ = 0;  // 1 once the line has a character other than a blank
    int wordCount_ = 0;
    bool wordProduced_ = false;
    bool block1Used_ = false, block2Used_ = false;
    int layoutMode_ = 0;
    int groupState_ = 0;
    std::string groupText_;
    // Characters of the line being walked: the bracketed name and the previous character.
    bool bracket_ = false;
    std::string name_;
    char previous_ = 0;
    // Word expansion.
    PostValue value_;
    // A plain word's digits, which value_ takes only when a later line reads it (most never do).
    char digitBuffer_[48];
    const char* pendingDigits_ = nullptr;
    std::size_t pendingSize_ = 0;
    bool valuePending_ = false;
    void MaterializeValue() {
        if (!valuePending_) return;
        valuePending_ = false;
        value_.SetText(std::string_view(pendingDigits_, pendingSize_));
    }
    char registerLetter_ = 0;
    FormatFlags flags_;
};

}  // namespace tarnivex
