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

#include "program/post/language/definition.h"
#include "program/post/language/expressions.h"
#include "program/post/language/reserved_words.h"
#include "program/post/state/registers.h"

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

// One definition line of the word file, read once: its register command and the commands
// picked out of it, every register checked. What the line cannot do stops the run when the line
// is used, with the stop it holds, at the step where its use meets it.
struct WordLine {
    std::string text;  // "[IF M" already rewritten to "[M": names the line in stops

    // Only one register command counts.
    enum class Command : std::uint8_t {
        None,
        MChanged,   // "[M n]"
        MSetTo,     // "[M n=x]"
        MIfEquals,  // "[IF M n=x]"
        P,          // "[P n]"
        PEquals,    // "[P n=x]"
        Texts,      // "[S n]" and "[V n]"
        Stop,       // an M or P command whose register cannot be named
    };
    Command command = Command::None;
    int index = 0;          // the M or P register
    bool mCommand = false;  // one of the M commands, its register in range
    char letter = 0;        // Stop: the command's letter
    std::string indexStop;  // Stop: what the run stops with
    double mValue = 0;      // x of an M command
    float pValue = 0;       // x of "[P n=x]", as the Single it is compared as
    bool hasS = false, hasV = false;
    int sIndex = 0, vIndex = 0;
    std::string sStop, vStop;

    bool hasNotWhen = false;
    NotWhenForm notWhen;
    bool hasCalc = false, nlz = false, setCalc = false;
    std::string calcStop;  // "CALC=" without its "]"
    CalcForm calc;
    bool hasFormat = false;
    std::string formatStop;  // "[FORMAT=" without its "]"
    FormatKeywords format;
    bool decimalsAlone = false;  // a closed format of decimals alone ("ANG" too)
    bool hasConv = false;
    std::string address;  // the "[CONV=" text, empty for "*"
    bool addressEscape = false;  // the address holds the hand-over's escape character
    bool hasSet = false;  // assignments to carry out
    AssignmentForm set;
    bool hasText = false;
    std::string textUse;
    // No step of the line acts once its command leaves it unwritten: no "[NOTWHEN=" (which
    // decides anew), no "CALC=".
    bool endsUnwritten = false;
    // The line is "[M n]" or "[P n]", decimals alone and its address: no other step.
    bool plainSteps = false;
};

// Reads a line of the word file named `wordFile` (for the stops that name it).
WordLine CompileWordLine(const std::string& line, const std::string& wordFile);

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
    // The first pass: what it writes to the program and the subroutine file is read again by
    // the formatting pass, outside texts escaped (hand_over.h).
    bool handOver = false;
    bool subroutineOutput = false;
    bool reportOutput = false;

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
    int UseOfName(const std::string& name);
    void ExpandPart(const BlockPart& part);
    void ExpandWord(const WordUse& use);
    void AppendLiteral(const char* begin, const char* end, std::string& to);
    void OutputLine(const LineParts& line);
    void OutputName(const BlockPart& part);
    void PlaceGroup(const BlockPart& part);
    void WordLineOutput(const WordLine& line, const WordUse& use, int& registerIndex, bool& write);
    // Steps of a word line.
    void DecimalsValue(const WordLine& line);
    bool ValueIsWritten() const;
    // `escape`: the address goes through the hand-over escaped, as an outside text or as the
    // definition's own text.
    enum class Escape : std::uint8_t { None, Definition, Outside };
    void AppendWord(const std::string& address, bool withValue, Escape escape = Escape::None);
    bool Escaping() const { return handOver && !numberingPass; }
    float OtherCommand(const WordLine& line, int& registerIndex, bool& write);
    void CalcValue(const WordLine& line);
    void FormatValue(const WordLine& line);
    void StoreValue(const WordLine& line, int registerIndex);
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
    LineParts layoutParts_;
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
    bool decodedLine_ = false;  // the line holds a character of an outside text from the hand-over
    int layoutMode_ = 0;
    int groupState_ = 0;
    std::string groupText_;
    char previous_ = 0;  // the last character written of the line being walked
    // Word expansion.
    PostValue value_;
    std::string sOverride_, vOverride_;  // the S and V texts of the line, kept for their room
    char registerLetter_ = 0;
    FormatFlags flags_;
};

}  // namespace tarnivex
