#include "program/post/language/post_language.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "common/angles.h"
#include "common/numbers.h"
#include "platform/files.h"
#include "program/post/language/hand_over.h"
#include "program/post/state/post_abort.h"
#include "program/post/state/post_numbers.h"

namespace tarnivex {

namespace {

constexpr std::size_t npos = std::string::npos;

// Text from `start` up to the next "]" (or the end of the line).
std::string UpToBracket(const std::string& line, std::size_t start, bool* closed = nullptr) {
    const auto end = line.find(']', start);
    if (closed) *closed = end != npos;
    return line.substr(start, end == npos ? npos : end - start);
}

// Digits with blanks around them; -1 for anything else (checked again, with a message, when
// the line is used).
int PlainIndex(const std::string& text) {
    std::size_t a = 0, b = text.size();
    while (a < b && text[a] == ' ') ++a;
    while (b > a && text[b - 1] == ' ') --b;
    if (a == b || b - a > 6) return -1;
    int v = 0;
    for (std::size_t i = a; i < b; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

// The register of a word command: digits with blanks around them. Anything else stops naming
// the text; an index beyond the bank stops naming the number.
void CommandRegister(const std::string& text, char bank, int last, const std::string& where, int& index,
                     std::string& stop) {
    const int plain = PlainIndex(text);
    if (plain < 0) stop = RegisterStopText(where, bank, text);
    else if (plain > last) stop = RegisterStopText(where, bank, std::to_string(plain));
    else index = plain;
}

}  // namespace

WordLine CompileWordLine(const std::string& raw, const std::string& wordFile) {
    WordLine w;
    w.text = raw;
    bool ifM = false;
    const auto ifAt = w.text.find("[IF M");
    if (ifAt != npos) {
        w.text.erase(ifAt + 1, 3);
        ifM = true;
    }
    const std::string& t = w.text;
    const std::string& where = w.text;
    if (const auto m = t.find("[M"); m != npos) {
        const std::string inner = UpToBracket(t, m + 2);
        const auto eq = inner.find('=');
        const std::string compare = eq == npos ? "VAL" : inner.substr(eq + 1);
        w.command = compare == "VAL" ? WordLine::Command::MChanged
                    : ifM            ? WordLine::Command::MIfEquals
                                     : WordLine::Command::MSetTo;
        w.mValue = LeadingNumber(compare);
        CommandRegister(eq == npos ? inner : inner.substr(0, eq), 'M', RegisterBanks::kLastM, where, w.index,
                        w.indexStop);
    } else if (const auto p = t.find("[P"); p != npos) {
        const std::string inner = UpToBracket(t, p + 2);
        const auto eq = inner.find('=');
        if (eq == npos) {
            w.command = WordLine::Command::P;
            CommandRegister(inner, 'P', RegisterBanks::kLastP, where, w.index, w.indexStop);
        } else {
            w.command = WordLine::Command::PEquals;
            w.pValue = static_cast<float>(LeadingNumber(inner.substr(eq + 1)));
            // The comparison names the register as written, whatever is wrong with it.
            const std::string index = inner.substr(0, eq);
            const int plain = PlainIndex(index);
            if (plain < 0 || plain > RegisterBanks::kLastP) w.indexStop = RegisterStopText(where, 'P', index);
            else w.index = plain;
        }
    } else {
        auto s = t.find("[S");
        const auto v = t.find("[V");
        if (s != npos && v != npos && v < s) s = npos;
        if (s != npos) {
            w.hasS = true;
            // "[SET=" read as an S command names no digits: register 0, as the language
            // always read it (the line then carries no value).
            const std::string index = t.compare(s, 5, "[SET=") == 0 ? "0" : UpToBracket(t, s + 2);
            CommandRegister(index, 'S', RegisterBanks::kLastS, where, w.sIndex, w.sStop);
        }
        if (v != npos) {
            w.hasV = true;
            CommandRegister(UpToBracket(t, v + 2), 'V', RegisterBanks::kLastVText, where, w.vIndex, w.vStop);
        }
            if (w.hasS || w.hasV) w.command = WordLine::Command::Texts;
    }
    if (!w.indexStop.empty()) {
        w.letter = w.command == WordLine::Command::P || w.command == WordLine::Command::PEquals ? 'P' : 'M';
        w.command = WordLine::Command::Stop;
    }
    w.mCommand = w.command == WordLine::Command::MChanged || w.command == WordLine::Command::MSetTo ||
                 w.command == WordLine::Command::MIfEquals;
    if (const auto n = t.find("[NOTWHEN="); n != npos) {
        w.hasNotWhen = true;
        w.notWhen = CompileNotWhen(UpToBracket(t, n + 9), where);
    }
    if (const auto c = t.find("CALC="); c != npos) {
        w.hasCalc = true;
        bool closed = true;
        const std::string expression = UpToBracket(t, c + 5, &closed);
        if (!closed) w.calcStop = "Reserved Word - end of CALC expression ] not found in file " + wordFile;
        else w.calc = CompileCalc(expression, where);
    }
    w.nlz = t.find("NLZ") != npos;
    w.setCalc = t.find("SETCALC=") != npos;
    if (const auto f = t.find("[FORMAT="); f != npos) {
        w.hasFormat = true;
        bool closed = true;
        const std::string keywords = UpToBracket(t, f + 8, &closed);
        if (!closed) w.formatStop = "Reserved Word - end of FORMAT expression ] not found in file " + wordFile;
        else w.format = ReadFormatKeywords(keywords);
        w.decimalsAlone = !closed ? false : w.format.onlyDecimals;
    }
    if (const auto c = t.find("[CONV="); c != npos) {
        w.hasConv = true;
        const std::string conv = UpToBracket(t, c + 6);
        if (conv != "*") w.address = conv;
        w.addressEscape = w.address.find(kHandOverEscape) != npos;
    }
    if (const auto s = t.find("[SET="); s != npos) w.set = CompileAssignment(UpToBracket(t, s + 5), where);
    w.hasSet = !w.set.steps.empty();
    if (const auto x = t.find("[TEXT="); x != npos) {
        w.hasText = true;
        w.textUse = UpToBracket(t, x + 6);
    }
    w.endsUnwritten = !w.hasNotWhen && !w.hasCalc;
    w.plainSteps = (w.command == WordLine::Command::MChanged || w.command == WordLine::Command::P) && w.decimalsAlone &&
                   w.hasConv && !w.hasNotWhen && !w.hasCalc && !w.hasSet;
    return w;
}

// ---- Word file ----

Result<std::shared_ptr<WordFile>> WordFile::Load(const std::string& path) {
    auto lines = ReadTextLines(path);
    if (!lines) return lines.Failure();
    return FromLines(path, std::move(*lines));
}

std::shared_ptr<WordFile> WordFile::FromLines(std::string name, std::vector<std::string> lines) {
    static std::atomic<std::uint64_t> serials{0};
    auto file = std::make_shared<WordFile>();
    file->name_ = std::move(name);
    file->lines_ = std::move(lines);
    file->serial_ = ++serials;
    file->compiled_.resize(file->lines_.size());
    file->lineWord_.assign(file->lines_.size(), -1);
    for (std::size_t i = 0; i < file->lines_.size(); ++i) {
        const auto& l = file->lines_[i];
        const auto space = l.find(' ');
        if (space == npos || space == 0) continue;
        const auto [it, added] = file->ids_.emplace(l.substr(0, space), static_cast<int>(file->starts_.size()));
        if (added) file->starts_.emplace_back();
        file->starts_[static_cast<std::size_t>(it->second)].push_back(i);
        file->lineWord_[i] = it->second;
    }
    return file;
}

bool WordFile::LineBegins(std::size_t i, const std::string& word) const {
    const std::string& l = lines_[i];
    return !word.empty() && l.size() > word.size() && l.compare(0, word.size(), word) == 0 && l[word.size()] == ' ';
}

long WordFile::Find(const std::string& word, std::size_t from) const {
    if (word.find(' ') != npos) {
        // A name with a blank cannot be in the index: search the lines themselves.
        for (std::size_t i = from; i < lines_.size(); ++i)
            if (LineBegins(i, word)) return static_cast<long>(i);
        for (std::size_t i = 0; i < lines_.size(); ++i)
            if (LineBegins(i, word)) return static_cast<long>(i);
        return -1;
    }
    const auto it = ids_.find(word);
    if (it == ids_.end()) return -1;
    WordUse use;
    use.id = it->second;
    return Find(use, from);
}

long WordFile::Find(const WordUse& use, std::size_t from) const {
    if (use.id == WordUse::kBlank) return Find(use.word, from);
    if (use.id < 0) return -1;
    const auto& v = starts_[static_cast<std::size_t>(use.id)];
    const auto at = std::lower_bound(v.begin(), v.end(), from);
    return static_cast<long>(at != v.end() ? *at : v.front());
}


int WordFile::UseOf(const std::string& name) {
    const auto [it, added] = useIds_.emplace(name, static_cast<int>(uses_.size()));
    if (!added) return it->second;
    WordUse use;
    use.name = name;
    use.word = name;
    const auto dotText = use.word.find(".text");
    use.textUse = dotText != npos;
    if (use.textUse) use.word.resize(dotText);
    use.block1 = use.word == "BLOCK_NUMBER1";
    use.block2 = use.word == "BLOCK_NUMBER2";
    use.numbered = name.find("BLOCK_NUMBER") != npos;
    if (use.word.find(' ') != npos) {
        use.id = WordUse::kBlank;
    } else {
        const auto id = ids_.find(use.word);
        use.id = id == ids_.end() ? WordUse::kMissing : id->second;
        if (use.id >= 0 && starts_[static_cast<std::size_t>(use.id)].size() == 1)
            use.onlyLine = static_cast<long>(starts_[static_cast<std::size_t>(use.id)].front());
    }
    uses_.push_back(std::move(use));
    return it->second;
}

const WordLine& WordFile::Compile(std::size_t i) {
    compiled_[i] = std::make_unique<WordLine>(CompileWordLine(lines_[i], name_));
    return *compiled_[i];
}

// ---- Reserved words and calls ----

void PostInterpreter::SetNestingCopies(std::shared_ptr<const DefinitionText> text, const std::string names[3]) {
    for (int i = 0; i < 3; ++i) copies_[i] = std::make_unique<MemoryDefinition>(text, names[i]);
}

bool PostInterpreter::Enabled(const BlockLine& line) {
    if (line.enabling == 2) return ConditionHolds(line.condition, banks_);
    return line.enabling == 1;
}

bool PostInterpreter::Found(const BlockLine* line, const std::string& word) {
    if (!line) AbortPost("Reserved Word - " + word + " not found in file " + level0_->Name());
    return Enabled(*line);
}

bool PostInterpreter::ReservedWordEnabled(const std::string& word) {
    if (!level0_) AbortPost("Reserved Word - " + word + " not found in file ");
    wordText_ = word;
    word_ = &wordText_;
    return Found(level0_->FindFromTop(word, false), word);
}

bool PostInterpreter::ReservedWordEnabled(ReservedWord word) {
    const std::string& name = ReservedWordName(word);
    if (!level0_) AbortPost("Reserved Word - " + name + " not found in file ");
    word_ = &name;
    return Found(level0_->FindFromTop(word), name);
}

void PostInterpreter::OutputMandatory(const std::string& word, const std::string& missingText) {
    if (!ReservedWordEnabled(word)) {
        AbortPost(missingText.empty() ? "'" + word + "' not found in Post-Processor" : missingText);
    }
    OutputReservedWord();
}

void PostInterpreter::OutputMandatory(ReservedWord word, const std::string& missingText) {
    if (!ReservedWordEnabled(word)) {
        AbortPost(missingText.empty() ? "'" + ReservedWordName(word) + "' not found in Post-Processor" : missingText);
    }
    OutputReservedWord();
}

bool PostInterpreter::OutputIfEnabled(const std::string& word) {
    if (!ReservedWordEnabled(word)) return false;
    OutputReservedWord();
    return true;
}

bool PostInterpreter::OutputIfEnabled(ReservedWord word) {
    if (!ReservedWordEnabled(word)) return false;
    OutputReservedWord();
    return true;
}

DefinitionSource& PostInterpreter::SelectOtherNestingFile() {
    if (level_ == 4) level_ = 0;
    DefinitionSource* source = nullptr;
    if (level_ == 0) {
        source = level0_.get();
    } else if (level_ >= 1 && level_ <= 3) {
        source = copies_[level_ - 1].get();
    } else if (level_ == 5) {
        if (!subroutines_) subroutines_ = std::make_unique<FileDefinition>(subroutinePath_);
        source = subroutines_.get();
    } else {
        AbortPost(CurrentDefinitionLine() + " - Too many levels of nesting in File : Post.sub");
    }
    if (!source) AbortPost(CurrentDefinitionLine() + " - Too many levels of nesting in File : Post.sub");
    return *source;
}

bool PostInterpreter::FindCalledWord(const std::string& word) {
    DefinitionSource& source = SelectNestingFile();
    const BlockLine* line = source.FindFromTop(word, true);
    if (!line) AbortPost("Reserved Word - " + word + " not found in file " + source.Name());
    return Enabled(*line);
}

void PostInterpreter::ReturnFromLevel() {
    SelectNestingFile().Close();
    level_ = (level_ >= 4) ? 0 : level_ - 1;
}

const BlockLine& PostInterpreter::ReadDefinitionLine() {
    for (;;) {
        DefinitionSource& source = SelectNestingFile();
        const BlockLine* line = source.Next();
        if (!line) AbortPost("Reserved Word - end of block ****** not found in file " + source.Name());
        currentLine_ = &line->Text();
        if (!line->call) return *line;
        if (line->subroutineCall) {
            if (level_ == 5) AbortPost(line->Text() + " - Too many levels of nesting in File : Post.sub");
            level_ = 5;
        } else {
            ++level_;
            if (level_ == 4 || level_ > 5) AbortPost(line->Text() + " - Too many levels of nesting in File : Post.sub");
        }
        // The called head line may be read from the same file as the call: keep the name.
        const std::string name = line->callName;
        if (!FindCalledWord(name)) ReturnFromLevel();
    }
}

// ---- Words ----

void PostInterpreter::ApplyFormat(const WordLine& line, PostValue& value) {
    if (!line.hasFormat) return;
    if (!line.formatStop.empty()) AbortPost(line.formatStop);
    flags_ = WordFunction(line.format, value, line.text);
}

// A name without a word file: only the first pass's names wait for the second pass.
void PostInterpreter::ExpandName(std::string_view name) {
    if (numberingPass && name.find("BLOCK_NUMBER") == npos) {
        outLine_ += '[';
        outLine_ += name;
        outLine_ += ']';
        return;
    }
    const auto dotText = name.find(".text");
    AbortPost("Reserved Word - " + std::string(dotText == npos ? name : name.substr(0, dotText)) + " not found in file ");
}

int PostInterpreter::UseOfName(const std::string& name) {
    // Lines read from disk name the same few words over and over: their uses are kept.
    for (const NameUse& n : nameUses_) {
        if (n.file == words_->Serial() && n.name == name) return n.use;
    }
    NameUse& n = nameUses_[nextNameUse_];
    nextNameUse_ = (nextNameUse_ + 1) % 4;
    n.file = words_->Serial();
    n.name = name;
    n.use = words_->UseOf(n.name);
    return n.use;
}

void PostInterpreter::ExpandPart(const BlockPart& part) {
    if (!words_) {
        ExpandName(part.text);
        return;
    }
    if (part.useFile != words_->Serial()) {
        part.use = UseOfName(part.text);
        part.useFile = words_->Serial();
    }
    ExpandWord(words_->Use(part.use));
}

void PostInterpreter::ExpandWord(const WordUse& use) {
    if (numberingPass && !use.numbered) {
        outLine_ += '[';
        outLine_ += use.name;
        outLine_ += ']';
        return;
    }
    bool write = true;
    wordProduced_ = false;
    flags_ = FormatFlags{};
    int registerIndex = 0;
    if (use.onlyLine >= 0) {
        // The one line of the word: the next line cannot begin it, and the search goes on past
        // that next line, as below.
        const auto i = static_cast<std::size_t>(use.onlyLine);
        const WordLine& line = words_->Compiled(i);
        WordLineOutput(line, use, registerIndex, write);
        wordPos_ = i + 1 >= words_->Size() ? i + 1 : i + 2;
        return;
    }

    const long found = words_->Find(use, wordPos_);
    if (found < 0) AbortPost("Reserved Word - " + use.word + " not found in file " + words_->Name());
    std::size_t i = static_cast<std::size_t>(found);
    for (;;) {
        const WordLine& line = words_->Compiled(i);
        WordLineOutput(line, use, registerIndex, write);
        ++i;
        if (i >= words_->Size()) {
            wordPos_ = i;
            return;
        }
        if (!words_->LineBegins(i, use)) {
            wordPos_ = i + 1;
            return;
        }
    }
}

// A written word counts, except the block numbers, which advance instead.
void PostInterpreter::CountWord(const WordUse& use) {
    if (use.block1) {
        banks_.P[1] += banks_.P[4];
        block1Used_ = true;
    } else if (use.block2) {
        banks_.P[2] += banks_.P[5];
        block2Used_ = true;
    } else {
        ++wordCount_;
    }
}

// The register commands other than "[M n]" and "[P n]". What an M command's memory held before.
float PostInterpreter::OtherCommand(const WordLine& line, int& registerIndex, bool& write) {
    const WordLine::Command command = line.command;
    float remembered = 0;
    switch (command) {
        case WordLine::Command::MSetTo:
        case WordLine::Command::MIfEquals: {
            registerLetter_ = 'M';
            const auto i = static_cast<std::size_t>(line.index);
            registerIndex = line.index;
            const float m = banks_.M[i];
            float* const memory = &banks_.MMemory[i];
            remembered = *memory;
            const double x = line.mValue;
            if (command == WordLine::Command::MSetTo) {
                if (static_cast<double>(*memory) == x) {
                    write = false;
                    value_.SetNumber(x, false);
                } else {
                    *memory = static_cast<float>(x);
                    value_.SetNone();
                    write = true;
                }
            } else if (m != *memory && static_cast<double>(m) == x) {
                *memory = static_cast<float>(x);
                value_.SetNone();
                write = true;
            } else {
                write = false;
            }
            break;
        }
        case WordLine::Command::PEquals:
            registerLetter_ = 'P';
            registerIndex = line.index;
            write = banks_.P[static_cast<std::size_t>(line.index)] == line.pValue;
            if (write) value_.SetNone();
            break;
        case WordLine::Command::Texts:
            // The S and V texts that take the address's place.
            sOverride_.clear();
            vOverride_.clear();
            if (line.hasS) {
                registerLetter_ = 'S';
                if (!line.sStop.empty()) AbortPost(line.sStop);
                registerIndex = line.sIndex;
                std::string& s = banks_.S[static_cast<std::size_t>(line.sIndex)];
                PostValue v = PostValue::Text(s);
                ApplyFormat(line, v);
                sOverride_ = v.AsText();
                value_.SetNone();
                if (line.sIndex >= 25 && line.sIndex <= 27) s.clear();
            }
            if (line.hasV) {
                registerLetter_ = 'V';
                if (!line.vStop.empty()) AbortPost(line.vStop);
                registerIndex = line.vIndex;
                PostValue v = PostValue::Text(banks_.VText[static_cast<std::size_t>(line.vIndex)]);
                ApplyFormat(line, v);
                vOverride_ = v.AsText();
                value_.SetNone();
            }
            break;
        default:  // Stop
            registerLetter_ = line.letter;
            AbortPost(line.indexStop);
    }
    return remembered;
}

// "CALC=": the value is the expression's, or an empty text when it has none.
void PostInterpreter::CalcValue(const WordLine& line) {
    if (!line.calcStop.empty()) AbortPost(line.calcStop);
    const auto result = EvaluateCalc(line.calc, banks_);
    if (result) value_.SetNumber(*result);
    else value_.SetText({});
    if (line.nlz && value_.AsNumber() < 0) value_.SetNumber(0);
}

// The value formatted by the line's keywords; without them, or without a value, its text
// without blanks before it.
void PostInterpreter::FormatValue(const WordLine& line) {
    if (line.hasFormat && !value_.IsNoValue()) {
        ApplyFormat(line, value_);
        return;
    }
    flags_.nop = false;
    if (value_.isText) {
        value_.text.erase(0, std::min(value_.text.find_first_not_of(' '), value_.text.size()));
    } else if (value_.number == kNoValue && !value_.single) {
        // Nothing to write: as a number it reads and writes as its text "-9999" would.
    } else {
        value_.SetText(value_.AsText());  // a number's text has no blank before it
    }
}

// "SETCALC=": the value goes to the register the line's command named (P, M, S or V number).
void PostInterpreter::StoreValue(const WordLine& line, int registerIndex) {
    value_.Settle();
    switch (registerLetter_) {
        case 'P': banks_.PAt(registerIndex, line.text) = static_cast<float>(value_.AsNumber()); break;
        case 'M': banks_.MAt(registerIndex, line.text) = static_cast<float>(value_.AsNumber()); break;
        case 'S': banks_.SAt(registerIndex, line.text) = value_.AsText(); break;
        case 'V': banks_.VNumberAt(registerIndex, line.text) = static_cast<float>(value_.AsNumber()); break;
        default: break;
    }
}

// The number's fixed decimals, as a format of decimals alone writes them, kept as digits until
// they are read as the value.
// Written into each line's steps: most words go through here.
[[gnu::always_inline]] inline void PostInterpreter::DecimalsValue(const WordLine& line) {
    double v = value_.number;
    if (line.format.ang) {
        v = value_.single ? static_cast<double>(NormaliseAngle(static_cast<float>(v))) : NormaliseAngle(v);
    }
    flags_ = line.format.flags;
    if (value_.SetDigits(v, line.format.decimals)) return;
    SetFixedDecimals(value_, v, line.format.decimals);
    if (!value_.text.empty() && value_.text[0] == ' ') {
        value_.text.erase(0, std::min(value_.text.find_first_not_of(' '), value_.text.size()));
    }
}

// True when the value is written after the address: it is not the no-value number.
[[gnu::always_inline]] inline bool PostInterpreter::ValueIsWritten() const {
    return !value_.IsNoValue();
}

// The address, then the value when it is written, appended to the line.
[[gnu::always_inline]] inline void PostInterpreter::AppendWord(const std::string& address, bool withValue,
                                                             Escape escape) {
    const std::size_t before = outLine_.size();
    if (escape != Escape::None && Escaping()) [[unlikely]] {
        if (escape == Escape::Outside) AppendHandOverText(outLine_, address);
        else AppendHandOverDefinition(outLine_, address);
        if (!withValue) {
            // no value
        } else if (value_.HasDigits()) {
            outLine_ += value_.Digits();
        } else {
            outLine_ += value_.isText ? value_.text : value_.AsText();
        }
    } else if (!withValue) {
        outLine_ += address;
    } else if (value_.HasDigits()) {
        // The digits straight to the line, after the address put before them in their room
        // when it fits: one append.
        if (const std::string_view both = value_.DigitsAfter(address); !both.empty()) {
            outLine_ += both;
        } else {
            outLine_ += address;
            outLine_ += value_.Digits();
        }
    } else {
        outLine_ += address;
        if (value_.isText) outLine_ += value_.text;
        else outLine_ += value_.AsText();
    }
    if (outLine_.size() != before) wordProduced_ = true;
}

// One line of a word: its register command, "[NOTWHEN=", calculation, format and output.
void PostInterpreter::WordLineOutput(const WordLine& line, const WordUse& use, int& registerIndex, bool& write) {
    // What the memory of an M command held, for "[NOTWHEN=" to put back.
    float remembered = 0;
    const WordLine::Command command = line.command;
    if (command == WordLine::Command::MChanged) {
        registerLetter_ = 'M';
        const auto i = static_cast<std::size_t>(line.index);
        registerIndex = line.index;
        const float m = banks_.M[i];
        float& memory = banks_.MMemory[i];
        remembered = memory;
        write = MDiffersFromMemory(m, memory);
        if (write) {
            memory = m;
            value_.SetNumber(m, true);
        } else {
            value_.SetNone();
            if (line.endsUnwritten) {
                // Without a value nothing is formatted, stored or written: the steps below
                // would only clear "NOP".
                flags_.nop = false;
                return;
            }
        }
    } else if (command == WordLine::Command::P) {
        registerLetter_ = 'P';
        registerIndex = line.index;
        value_.SetNumber(banks_.P[static_cast<std::size_t>(line.index)], true);
        write = true;
    } else if (command != WordLine::Command::None) {
        remembered = OtherCommand(line, registerIndex, write);
    }
    if (line.plainSteps && write && !use.textUse && value_.number != kNoValue) {
        // A register's number, its decimals and its address, and none of the steps below: they
        // are passed at once.
        DecimalsValue(line);
        AppendWord(line.address, ValueIsWritten(), line.addressEscape ? Escape::Definition : Escape::None);
        CountWord(use);
        return;
    }
    if (line.hasNotWhen) {
        write = AnyMChanged(line.notWhen, banks_);
        if (!write && line.mCommand) banks_.MMemory[static_cast<std::size_t>(line.index)] = remembered;
    }
    // A value left as digits by a line before, now read or changed by this one.
    value_.Settle();
    if (line.hasCalc) CalcValue(line);
    if (line.decimalsAlone && !value_.isText && value_.number != kNoValue) DecimalsValue(line);
    else FormatValue(line);
    if (line.setCalc) StoreValue(line, registerIndex);
    if (flags_.nop) value_.SetNone();
    if (!write) return;
    // What the word writes: its address (or the S or V text in its place), then its value.
    // Appended straight to the line, without a text of its own.
    const std::string* address = nullptr;
    bool withValue = false;
    Escape escape = Escape::None;
    if (!use.textUse) {
        if (!line.hasConv) AbortPost(line.text + " : CONV= not found in definition");
        address = &line.address;
        if (line.addressEscape) escape = Escape::Definition;
        if (command == WordLine::Command::Texts) {
            if (!sOverride_.empty()) {
                address = &sOverride_;
                escape = Escape::Outside;
                value_.SetNone();
            }
            if (!vOverride_.empty()) {
                address = &vOverride_;
                escape = Escape::Outside;
                value_.SetNone();
            }
        }
        withValue = ValueIsWritten();
        if (line.hasSet) EvaluateAssignment(line.set, banks_);
    } else {
        if (!line.hasText) AbortPost(line.text + " : [TEXT= not found in definition");
        if (Escaping()) AppendHandOverDefinition(outLine_, line.textUse);
        else outLine_ += line.textUse;
        wordProduced_ = true;
    }
    if (flags_.ntz) {
        value_.Settle();
        if (value_.IsZero()) address = nullptr;
    }
    if (address) AppendWord(*address, withValue, escape);
    CountWord(use);
}

// ---- Block output ----

void PostInterpreter::EndOfLine() {
    // Only the program and the subroutine file are read again: the other outputs take the
    // first pass's text as it stays.
    const bool escaped = Escaping();
    if (reportOutput) {
        if (escaped) UnescapeHandOver(outLine_);
        output_.WriteLine(OutputChannel::Report, outLine_);
    } else if (charCount_ > 0 || wordCount_ > 0) {
        // The blanks around the line dropped.
        std::size_t end = outLine_.size();
        while (end > 0 && outLine_[end - 1] == ' ') --end;
        std::size_t first = 0;
        while (first < end && outLine_[first] == ' ') ++first;
        outLine_.resize(end);
        if (first > 0) outLine_.erase(0, first);
        std::string& line = outLine_;
        // A "¬" that an outside text brought is that text, not the zero-byte mark.
        const bool notSign = line.size() == 1 && line[0] == '\xAC' && !decodedLine_;
        if (notSign && (numberingPass || banks_.P[9] == 100.0f)) line.assign(1, '\0');
        if (banks_.P[9] == 100.0f) {
            if (escaped) UnescapeHandOver(line);
            if (!line.empty()) output_.WriteLine(OutputChannel::Secondary, line);
        } else if (banks_.P[80] == 1.0f || !subroutineOutput) {
            if (!line.empty()) output_.WriteLine(OutputChannel::Program, line);
        } else if (!line.empty()) {
            output_.WriteLine(OutputChannel::Subroutines, line);
        }
    } else {
        if (block1Used_) banks_.P[1] -= banks_.P[4];
        if (block2Used_) banks_.P[2] -= banks_.P[5];
    }
    block1Used_ = block2Used_ = false;
    decodedLine_ = false;
    outLine_.clear();
    charCount_ = 0;
    wordCount_ = 0;
}

// Characters copied from a definition line: a non-space one counts; two spaces in a row
// collapse to one (not in the report, and not after a word that wrote text).
void PostInterpreter::AppendLiteral(const char* begin, const char* end, std::string& to) {
    if (begin == end) return;
    // Only whether the line has a character counts.
    if (charCount_ == 0) {
        for (const char* p = begin; p != end; ++p) {
            if (*p != ' ') {
                charCount_ = 1;
                break;
            }
        }
    }
    if (wordProduced_ || reportOutput) {
        to.append(begin, static_cast<std::size_t>(end - begin));
        previous_ = end[-1];
        return;
    }
    const char* run = begin;
    for (const char* p = begin; p != end; ++p) {
        if (*p == ' ' && previous_ == ' ') {
            to.append(run, static_cast<std::size_t>(p - run));
            run = p + 1;
            continue;
        }
        previous_ = *p;
    }
    to.append(run, static_cast<std::size_t>(end - run));
}

// A name: a layout word starts its layout, a block-numbering name waits for the second pass,
// any other is expanded (in a column group, into the group).
void PostInterpreter::OutputName(const BlockPart& part) {
    if (part.layoutMode > 0) {
        if (!layout_) AbortPost(part.text + " : tool layouts are not available in this post processor");
        layoutMode_ = part.layoutMode;
        layout_->Begin(part.layoutMode);
    } else if (!numberingPass && part.blockNumbering) {
        outLine_ += '[';
        outLine_ += part.text;
        outLine_ += ']';
    } else if (groupState_ == 1) {
        // Even an empty name is looked up inside a group.
        const std::size_t saved = outLine_.size();
        ExpandPart(part);
        groupText_.append(outLine_, saved);
        outLine_.resize(saved);
    } else if (!part.text.empty()) {
        ExpandPart(part);
    }
}

// The group placed at its column: blanks up to it, counted in the characters the program will
// hold, not their escapes.
void PostInterpreter::PlaceGroup(const BlockPart& part) {
    const bool escaped = Escaping();
    const auto groupWidth = static_cast<long>(escaped ? HandOverWidth(groupText_) : groupText_.size());
    const auto lineWidth = static_cast<long>(escaped ? HandOverWidth(outLine_) : outLine_.size());
    const long want = part.align == 'L' ? part.column : part.column - groupWidth;
    if (lineWidth < want) outLine_.append(static_cast<std::size_t>(want - lineWidth), ' ');
    outLine_ += groupText_;
    groupText_.clear();
    groupState_ = 0;
}

// One line of a block, whatever it was read from: its parts in turn.
void PostInterpreter::OutputLine(const LineParts& line) {
    if (line.decodes) decodedLine_ = true;
    for (const BlockPart& part : line) {
        switch (part.kind) {
            case BlockPart::Kind::Literal: {
                std::string& to = groupState_ == 1 ? groupText_ : outLine_;
                if (part.doubleBlank) {
                    AppendLiteral(part.text.data(), part.text.data() + part.text.size(), to);
                    break;
                }
                // AppendLiteral on a literal without two blanks in a row: at most its first blank drops.
                if (part.nonBlank) charCount_ = 1;
                const std::string& text = part.text;
                const std::size_t from = !wordProduced_ && !reportOutput && previous_ == ' ' && text[0] == ' ' ? 1 : 0;
                to.append(text.data() + from, text.size() - from);
                previous_ = text.back();
                break;
            }
            case BlockPart::Kind::Name: OutputName(part); break;
            case BlockPart::Kind::GroupOpen: groupState_ = 1; break;
            case BlockPart::Kind::GroupClose: groupState_ = -1; break;
            case BlockPart::Kind::Column: PlaceGroup(part); break;
            case BlockPart::Kind::Escaped: {
                // Written as it is: two blanks of an outside text stay two.
                const char c = part.literal;
                if (c != ' ') charCount_ = 1;
                previous_ = c;
                std::string& to = groupState_ == 1 ? groupText_ : outLine_;
                if (Escaping()) AppendEscaped(to, c);
                else to += c;
                break;
            }
        }
    }
}

void PostInterpreter::OutputReservedWord() {
    output_.BeginBlock(*word_);
    currentLine_ = nullptr;
    outLine_.clear();
    decodedLine_ = false;
    charCount_ = 0;
    wordCount_ = 0;
    for (;;) {
        previous_ = 0;
        // Escapes are read in the formatting pass and in the subroutine file.
        const bool decode = numberingPass || level_ == 5;
        if (layoutMode_ > 0) {
            layoutLine_ = layout_->Next(layoutMode_);
            currentLine_ = &layoutLine_;
            if (!numberingPass) wordCount_ = 1;
            CompileLineParts(layoutLine_ == "-9999" ? std::string_view() : std::string_view(layoutLine_), groupState_,
                             decode, layoutParts_);
            OutputLine(layoutParts_);
        } else {
            const BlockLine* line = &ReadDefinitionLine();
            while (line->end) {
                if (level_ == 0) return;
                ReturnFromLevel();
                line = &ReadDefinitionLine();
            }
            if (!numberingPass) wordCount_ = 1;
            if (!line->empty) OutputLine(line->Parts(groupState_, numberingPass || level_ == 5));
        }
        EndOfLine();
    }
}

}  // namespace tarnivex
