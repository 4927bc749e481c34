/*
 * Turns the blocks of a post definition into program lines. A caller first looks up a reserved
 * word and asks whether it is enabled, then the block is read line by line, with calls followed
 * through nesting levels. Names in brackets are expanded from the word file, whose lines are
 * compiled into commands on the M, P, S and V registers and then give an address and a value.
 * Literal text and expanded words gather in one output line, which is sent to a channel at its
 * end. Simple lines take shortcuts that must have the same effect as the general steps.
 */
#include "program/post/post_language.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>

#include "common/angles.h"
#include "common/numbers.h"
#include "platform/files.h"
#include "program/post/post_abort.h"
#include "program/post/post_numbers.h"

namespace tarnivex {

namespace {

constexpr std::size_t npos = std::string::npos;

// Text from `start` up to the next "]" (or the end of the line).
std::string UpToBracket(const std::string& line, std::size_t start, bool* closed = nullptr) {
    const auto end = line.find(']', start);
    // CALC and FORMAT ask for this, because an unclosed one can abort the post when the line is
    // used; the other commands quietly take the rest of the line.
    if (closed) *closed = end != npos;
    return line.substr(start, end == npos ? npos : end - start);
}

// Digits with blanks around them; -1 for anything else (checked again, with a message, when
// the line is used).
int PlainIndex(const std::string& text) {
    std::size_t a = 0, b = text.size();
    while (a < b && text[a] == ' ') ++a;
    while (b > a && text[b - 1] == ' ') --b;
    // Blank text has no index, and six digits at most keep the sum below from overflowing an int.
    if (a == b || b - a > 6) return -1;
    int v = 0;
    for (std::size_t i = a; i < b; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

// Takes a word line apart once so that writing it later needs no searching. The M, P and S/V
// commands exclude one another in that order: a line with "[M" is not looked at for "[P", "[S" or
// "[V".
WordLine CompileWordLine(const std::string& raw) {
    WordLine w;
    w.text = raw;
    const auto ifAt = w.text.find("[IF M");
    if (ifAt != npos) {
        // Cuts "IF " out, so "[IF M5=3]" is read below as "[M5=3]" and the flag alone tells the
        // two apart. Messages that quote the line show the shortened text.
        w.text.erase(ifAt + 1, 3);
        w.ifM = true;
    }
    const std::string& t = w.text;
    if (const auto m = t.find("[M"); m != npos) {
        w.hasM = true;
        const std::string inner = UpToBracket(t, m + 2);
        const auto eq = inner.find('=');
        w.mIndexText = eq == npos ? inner : inner.substr(0, eq);
        // A missing comparison reads the same as "=VAL": "[M5]" and "[M5=VAL]" both write the
        // register's value, while "[M5=3]" is a test against 3.
        w.mCompareText = eq == npos ? "VAL" : inner.substr(eq + 1);
        w.mCompare = w.mCompareText != "VAL";
        w.mCompareValue = LeadingNumber(w.mCompareText);
        w.mIndex = PlainIndex(w.mIndexText);
    } else if (const auto p = t.find("[P"); p != npos) {
        w.hasP = true;
        w.pText = UpToBracket(t, p + 2);
        const auto eq = w.pText.find('=');
        w.pEquals = eq != npos;
        w.pIndex = PlainIndex(w.pEquals ? w.pText.substr(0, eq) : w.pText);
        // Compiled with an index in range only, since WordCommand then reads the P bank directly.
        // "[P12=1]" gives index 12 and value 1.
        if (w.pEquals && w.pIndex >= 0 && w.pIndex <= RegisterBanks::kLastP) {
            w.pEqualsCompiled = true;
            w.pEqualsValue = static_cast<float>(LeadingNumber(w.pText.substr(eq + 1)));
        }
    } else {
        auto s = t.find("[S");
        const auto v = t.find("[V");
        // A V ahead of the S cancels the S; an S ahead of the V leaves both in force.
        if (s != npos && v != npos && v < s) s = npos;
        if (s != npos) {
            w.hasS = true;
            // "[SET=" read as an S command names no digits: register 0, as the language
            // always read it (the line then carries no value).
            w.sIndexText = t.compare(s, 5, "[SET=") == 0 ? "0" : UpToBracket(t, s + 2);
            w.sIndex = PlainIndex(w.sIndexText);
        }
        if (v != npos) {
            w.hasV = true;
            w.vIndexText = UpToBracket(t, v + 2);
            w.vIndex = PlainIndex(w.vIndexText);
        }
    }
    if (const auto n = t.find("[NOTWHEN="); n != npos) {
        w.hasNotWhen = true;
        w.notWhen = UpToBracket(t, n + 9);
        // The names are checked as the list is read: a list with a bad one keeps being read.
        w.notWhenCompiled = true;
        std::string digits;
        auto take = [&] {
            int index = 0;
            if (digits.find_first_not_of(' ') != npos) {
                if (TryRegisterIndex(digits, RegisterBanks::kLastM, index)) w.notWhenIndices.push_back(index);
                else w.notWhenCompiled = false;
            }
            digits.clear();
        };
        // Each M closes the digits gathered before it. "M3M7" takes nothing at the first M, 3 at
        // the second, and 7 after the loop.
        for (const char c : w.notWhen) {
            if (c == 'M' || c == 'm') take();
            else digits += c;
        }
        take();
    }
    // This also matches the tail of "SETCALC=", so a SETCALC line carries both the calculation and
    // the order to store its result.
    if (const auto c = t.find("CALC="); c != npos) {
        w.hasCalc = true;
        w.calc = UpToBracket(t, c + 5, &w.calcClosed);
        w.calcForm = CompileCalc(w.calc);
    }
    w.nlz = t.find("NLZ") != npos;
    w.setCalc = t.find("SETCALC=") != npos;
    if (const auto f = t.find("[FORMAT="); f != npos) {
        w.hasFormat = true;
        w.format = UpToBracket(t, f + 8, &w.formatClosed);
        w.formatKeywords = ReadFormatKeywords(w.format);
    }
    if (const auto c = t.find("[CONV="); c != npos) {
        w.hasConv = true;
        w.conv = UpToBracket(t, c + 6);
        // "*" gives no address of its own, yet hasConv is set, so the line is not taken for one
        // that lacks CONV.
        if (w.conv != "*") w.address = w.conv;
    }
    if (const auto s = t.find("[SET="); s != npos) {
        w.set = UpToBracket(t, s + 5);
        w.setForm = CompileAssignment(w.set);
    }
    if (const auto x = t.find("[TEXT="); x != npos) {
        w.hasText = true;
        w.textUse = UpToBracket(t, x + 6);
    }
    const FormatKeywords& k = w.formatKeywords;
    // The format asks for a number of decimals and for none of the keywords listed here, so the
    // shortcuts can print the digits without going through WordFunction.
    const bool onlyDecimals = w.hasFormat && w.formatClosed && k.hasDecimals && !k.flags.ntz && !k.flags.nop && !k.abs &&
                              !k.neg && !k.inv && !k.ucs && !k.onlyUcs && !k.asc && !k.dod && !k.integer && !k.rnd &&
                              !k.hasWidth && !k.hasMax;
    // The range is checked here because PlainWordLineOutput and CalcWordLineOutput use the index
    // without a further check.
    const bool plainRegister = (w.hasM && !w.mCompare && w.mIndex >= 0 && w.mIndex <= RegisterBanks::kLastM) ||
                               (w.hasP && !w.pEquals && w.pIndex >= 0 && w.pIndex <= RegisterBanks::kLastP);
    w.plain = plainRegister && onlyDecimals && !w.hasNotWhen && !w.hasCalc && !w.setCalc && w.set.empty() && w.hasConv;
    // A calculation qualifies when both it and any SET beside it were compiled; text that still
    // has to be interpreted at run time goes through the general steps.
    w.calcWord = w.hasP && !w.pEquals && w.pIndex >= 0 && w.pIndex <= RegisterBanks::kLastP && w.hasCalc &&
                 w.calcClosed && w.calcForm.compiled && !w.nlz && onlyDecimals && !w.hasNotWhen && !w.setCalc &&
                 (w.set.empty() || w.setForm.compiled) && w.hasConv;
    // While such a register equals its memory nothing is written, whatever the format or address
    // says, so neither matters here. A calculation or a SETCALC would still have work to do and
    // rules the line out.
    w.quietWhenSame = w.hasM && !w.mCompare && w.mIndex >= 0 && w.mIndex <= RegisterBanks::kLastM && !w.hasNotWhen &&
                      !w.hasCalc && !w.setCalc;
    return w;
}

}  // namespace

// ---- Word file ----

Result<std::shared_ptr<WordFile>> WordFile::Load(const std::string& path) {
    auto lines = ReadTextLines(path);
    if (!lines) return lines.Failure();
    return FromLines(path, std::move(*lines));
}

// Builds the index from a word to the lines that begin with it. Word ids are positions in starts_,
// and the line numbers under each id are added in rising order, which the binary search in Find
// depends on.
std::shared_ptr<WordFile> WordFile::FromLines(std::string name, std::vector<std::string> lines) {
    static std::atomic<std::uint64_t> serials{0};
    auto file = std::make_shared<WordFile>();
    file->name_ = std::move(name);
    file->lines_ = std::move(lines);
    // Cached word uses are matched by this number, so a use looked up in one file is not mistaken
    // for a use in another.
    file->serial_ = ++serials;
    file->compiled_.resize(file->lines_.size());
    file->lineWord_.assign(file->lines_.size(), -1);
    for (std::size_t i = 0; i < file->lines_.size(); ++i) {
        const auto& l = file->lines_[i];
        const auto space = l.find(' ');
        // A line with no blank, or with a blank at its start, begins no word and keeps the id -1.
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
    // The line must be longer than the word, so that the character after it exists, and that
    // character must be a blank: "G1 " does not begin the word "G".
    return !word.empty() && l.size() > word.size() && l.compare(0, word.size(), word) == 0 && l[word.size()] == ' ';
}

long WordFile::Find(const std::string& word, std::size_t from) const {
    if (word.find(' ') != npos) {
        // A name with a blank cannot be in the index: search the lines themselves.
        for (std::size_t i = from; i < lines_.size(); ++i)
            if (LineBegins(i, word)) return static_cast<long>(i);
        // Nothing from the given place on, so the search starts over at the top. A line is
        // therefore found wherever it stands.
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
    // With starts 3, 8 and 20, a search from 9 gives 20 and one from 21 wraps round to 3. The list
    // is never empty, as an id is made together with its first line.
    return static_cast<long>(at != v.end() ? *at : v.front());
}


// Gives back an index that stays valid as more uses are added. A name asked for again returns its
// first entry.
int WordFile::UseOf(const std::string& name) {
    const auto [it, added] = useIds_.emplace(name, static_cast<int>(uses_.size()));
    if (!added) return it->second;
    WordUse use;
    use.name = name;
    use.word = name;
    // "SPEED.text" looks up the word "SPEED" but writes its TEXT part in place of address and
    // value. The full name is kept for putting back in brackets.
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
        // A word with one start needs no search, which lets ExpandWord go straight to the line.
        if (use.id >= 0 && starts_[static_cast<std::size_t>(use.id)].size() == 1)
            use.onlyLine = static_cast<long>(starts_[static_cast<std::size_t>(use.id)].front());
    }
    uses_.push_back(std::move(use));
    return it->second;
}

const WordLine& WordFile::Compile(std::size_t i) {
    // The compiled line is owned by its slot; compiling the same line again frees the one before,
    // and references to it end there.
    compiled_[i] = std::make_unique<WordLine>(CompileWordLine(lines_[i]));
    return *compiled_[i];
}

// ---- Reserved words and calls ----

void PostInterpreter::SetNestingCopies(std::shared_ptr<const DefinitionText> text, const std::string names[3]) {
    // Nesting levels 1 to 3 read one copy each, so a called block can be read without losing the
    // caller's place in the same text.
    for (int i = 0; i < 3; ++i) copies_[i] = std::make_unique<MemoryDefinition>(text, names[i]);
}

bool PostInterpreter::Enabled(const BlockLine& line) {
    // A conditional head line is judged against the registers as they stand now, so the same word
    // can be on in one call and off in the next.
    if (line.enabling == 2) return EvaluateCondition(line.condition, line.raw, banks_);
    return line.enabling == 1;
}

bool PostInterpreter::Found(const BlockLine* line, const std::string& word) {
    // A word missing from the definition ends the post, while one that is there but switched off
    // just returns false.
    if (!line) AbortPost("Reserved Word - " + word + " not found in file " + level0_->Name());
    return Enabled(*line);
}

bool PostInterpreter::ReservedWordEnabled(const std::string& word) {
    if (!level0_) AbortPost("Reserved Word - " + word + " not found in file ");
    // Kept as a copy, because OutputReservedWord reads the name later through word_, when the
    // caller's string may be gone. The lookup also sets the place from which that call reads on.
    wordText_ = word;
    word_ = &wordText_;
    return Found(level0_->FindFromTop(word, false), word);
}

bool PostInterpreter::ReservedWordEnabled(ReservedWord word) {
    const std::string& name = ReservedWordName(word);
    if (!level0_) AbortPost("Reserved Word - " + name + " not found in file ");
    // Points at the shared name without a copy, so that string has to last until the block has
    // been written.
    word_ = &name;
    return Found(level0_->FindFromTop(word), name);
}

void PostInterpreter::OutputMandatory(const std::string& word, const std::string& missingText) {
    if (!ReservedWordEnabled(word)) {
        // The caller's message covers a word that exists but is disabled. A word that is not there
        // has already ended the post inside ReservedWordEnabled, with its own message.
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
    // False means disabled; a word missing altogether still aborts.
    if (!ReservedWordEnabled(word)) return false;
    OutputReservedWord();
    return true;
}

bool PostInterpreter::OutputIfEnabled(ReservedWord word) {
    if (!ReservedWordEnabled(word)) return false;
    OutputReservedWord();
    return true;
}

// Picks the source for the current level: 0 is the main definition, 1 to 3 are the copies of it,
// and 5 is the subroutine file, opened on first use and kept.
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
    // Reached at levels 1 to 3 when no copies have been set, or at level 0 without a main
    // definition.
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
    // Closed before the level changes, since the level decides which source is picked. Level 3
    // goes back to 2, while level 5 goes back to the main definition.
    SelectNestingFile().Close();
    level_ = (level_ >= 4) ? 0 : level_ - 1;
}

// Gives the next line that is not a call. A call moves to its level and reading goes on inside the
// called block; if that block is disabled, the level is left at once and reading resumes after the
// call.
const BlockLine& PostInterpreter::ReadDefinitionLine() {
    for (;;) {
        DefinitionSource& source = SelectNestingFile();
        const BlockLine* line = source.Next();
        // The source ran out before the line that ends the block, so there is no sound place to
        // stop.
        if (!line) AbortPost("Reserved Word - end of block ****** not found in file " + source.Name());
        currentLine_ = &line->Text();
        if (!line->call) return *line;
        if (line->subroutineCall) {
            if (level_ == 5) AbortPost(line->Text() + " - Too many levels of nesting in File : Post.sub");
            level_ = 5;
        } else {
            ++level_;
            // Plain calls nest three deep: a fourth raises the level to 4 and aborts. A plain call
            // from the subroutine file raises it to 6 and aborts too.
            if (level_ == 4 || level_ > 5) AbortPost(line->Text() + " - Too many levels of nesting in File : Post.sub");
        }
        // The called head line may be read from the same file as the call: keep the name.
        const std::string name = line->callName;
        if (!FindCalledWord(name)) ReturnFromLevel();
    }
}

// ---- Words ----

void PostInterpreter::ApplyFormat(const WordLine& line, PostValue& value) {
    // Without a FORMAT both the value and the flags stay as they were.
    if (!line.hasFormat) return;
    if (!line.formatClosed) {
        AbortPost("Reserved Word - end of FORMAT expression ] not found in file " + words_->Name());
    }
    flags_ = WordFunction(line.formatKeywords, value, line.text);
}

void PostInterpreter::WordCommand(const WordLine& line, int& registerIndex, bool& write, std::string& sOverride,
                                  std::string& vOverride) {
    const std::string& where = line.text;
    float* memory = nullptr;
    float remembered = 0;
    if (line.hasM) {
        registerLetter_ = 'M';
        const int i = line.mIndex >= 0 ? line.mIndex : RegisterIndex(line.mIndexText, 'M', RegisterBanks::kLastM, where);
        registerIndex = i;
        float& m = banks_.MAt(i, where);
        memory = &banks_.MMemoryAt(i, where);
        // Kept so that NOTWHEN can undo the update of the memory at the end.
        remembered = *memory;
        if (!line.mCompare) {
            // Equal values differ by nothing, rounded or not.
            if (m != *memory && RoundDecimals(static_cast<double>(m) - static_cast<double>(*memory), 3) != 0.0) {
                *memory = m;
                // M writes on change. With 1.2344 against a memory of 1.2341 the difference rounds
                // to 0, so nothing is written and the memory stays at 1.2341; small steps thus add
                // up until they show.
                value_.SetNumber(m, true);
                write = true;
            } else {
                value_.SetNone();
                write = false;
            }
        } else {
            const double x = line.mCompareValue;
            // Without IF the test looks at the memory alone: "[M5=3]" writes when the memory is
            // not 3, then sets it to 3, so a repeat stays silent. With IF the register itself must
            // be 3 and must differ from the memory.
            if (!line.ifM) {
                if (static_cast<double>(*memory) == x) {
                    write = false;
                    value_.SetNumber(x);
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
        }
    } else if (line.hasP) {
        registerLetter_ = 'P';
        int i = line.pIndex;
        // The index could not be compiled; it is read again here so that a bad one is reported
        // with its line.
        if (i < 0) {
            const auto eq = line.pText.find('=');
            i = RegisterIndex(eq == npos ? line.pText : line.pText.substr(0, eq), 'P', RegisterBanks::kLastP, where);
        }
        registerIndex = i;
        if (!line.pEquals) {
            value_.SetNumber(banks_.PAt(i, where), true);
            write = true;
        } else {
            // The test is exact float equality, and a match writes the address without a value.
            write = line.pEqualsCompiled ? banks_.P[static_cast<std::size_t>(i)] == line.pEqualsValue
                                         : PRegisterEquals(line.pText, banks_, where);
            if (write) value_.SetNone();
        }
    } else {
        if (line.hasS) {
            registerLetter_ = 'S';
            const int i = line.sIndex >= 0 ? line.sIndex : RegisterIndex(line.sIndexText, 'S', RegisterBanks::kLastS, where);
            registerIndex = i;
            std::string& s = banks_.SAt(i, where);
            PostValue v = PostValue::Text(s);
            ApplyFormat(line, v);
            // The formatted text is kept apart from the value, because it will stand in place of
            // the address.
            sOverride = v.AsText();
            value_.SetNone();
            // These three registers are used up by being read. They are cleared after their text
            // was taken, so a second use finds them empty.
            if (i >= 25 && i <= 27) s.clear();
        }
        if (line.hasV) {
            registerLetter_ = 'V';
            const int i =
                line.vIndex >= 0 ? line.vIndex : RegisterIndex(line.vIndexText, 'V', RegisterBanks::kLastVText, where);
            registerIndex = i;
            PostValue v = PostValue::Text(banks_.VTextAt(i, where));
            ApplyFormat(line, v);
            vOverride = v.AsText();
            value_.SetNone();
        }
    }
    if (line.hasNotWhen) {
        if (line.notWhenCompiled) {
            // NOTWHEN replaces the decision made above, in both directions: the word is written
            // exactly when one of the listed registers has changed, even if its own register has
            // not.
            write = false;
            for (const int m : line.notWhenIndices) {
                const auto k = static_cast<std::size_t>(m);
                if (banks_.M[k] != banks_.MMemory[k] &&
                    RoundDecimals(static_cast<double>(banks_.M[k]) - static_cast<double>(banks_.MMemory[k]), 3) != 0.0) {
                    write = true;
                    break;
                }
            }
        } else {
            write = AnyMChanged(line.notWhen, banks_, where);
        }
        // The word was held back, so the memory gets its old value again and the change is still
        // waiting to be written next time.
        if (!write && memory) *memory = remembered;
    }
}

void PostInterpreter::ExpandName(std::string_view name) {
    if (!words_) {
        // The numbering pass can run without a word file: names other than block numbers go out in
        // their brackets, unexpanded.
        if (numberingPass && name.find("BLOCK_NUMBER") == npos) {
            outLine_ += '[';
            outLine_ += name;
            outLine_ += ']';
            return;
        }
        const auto dotText = name.find(".text");
        AbortPost("Reserved Word - " + std::string(dotText == npos ? name : name.substr(0, dotText)) + " not found in file ");
    }
    // Lines read from disk name the same few words over and over: their uses are kept.
    for (const NameUse& n : nameUses_) {
        // The serial is compared as well as the name, so entries from another word file simply
        // stop matching.
        if (n.file == words_->Serial() && n.name == name) {
            ExpandWord(words_->Use(n.use));
            return;
        }
    }
    NameUse& n = nameUses_[nextNameUse_];
    // The four slots are refilled in turn, so the oldest entry gives way.
    nextNameUse_ = (nextNameUse_ + 1) % 4;
    n.file = words_->Serial();
    n.name = name;
    n.use = words_->UseOf(n.name);
    ExpandWord(words_->Use(n.use));
}

void PostInterpreter::ExpandPart(const BlockPart& part) {
    if (!words_) {
        ExpandName(part.text);
        return;
    }
    // The use is remembered in the part itself and looked up again when the word file is another
    // one.
    if (part.useFile != words_->Serial()) {
        part.use = words_->UseOf(part.text);
        part.useFile = words_->Serial();
    }
    ExpandWord(words_->Use(part.use));
}

void PostInterpreter::ExpandWord(const WordUse& use) {
    // The numbering pass expands block numbers alone and puts the other names back as they were.
    if (numberingPass && !use.numbered) {
        outLine_ += '[';
        outLine_ += use.name;
        outLine_ += ']';
        return;
    }
    // This flag, the register index and the format flags last for the whole word, so a line
    // without a command of its own goes on with the decision of the line before.
    bool write = true;
    wordProduced_ = false;
    flags_ = FormatFlags{};
    int registerIndex = 0;
    if (use.onlyLine >= 0 && wordShortcuts) {
        // The one line of the word: the next line cannot begin it, and the search goes on past
        // that next line, as below.
        const auto i = static_cast<std::size_t>(use.onlyLine);
        const WordLine& line = words_->Compiled(i);
        if (!ShortcutLineOutput(line, use, registerIndex, write)) WordLineOutput(line, use, registerIndex, write);
        wordPos_ = i + 1 >= words_->Size() ? i + 1 : i + 2;
        return;
    }

    // The search starts where the last word left off, so among several groups of lines with the
    // same word the next one down is taken.
    const long found = words_->Find(use, wordPos_);
    if (found < 0) AbortPost("Reserved Word - " + use.word + " not found in file " + words_->Name());
    std::size_t i = static_cast<std::size_t>(found);
    for (;;) {
        const WordLine& line = words_->Compiled(i);
        if (!ShortcutLineOutput(line, use, registerIndex, write)) WordLineOutput(line, use, registerIndex, write);
        ++i;
        if (i >= words_->Size()) {
            wordPos_ = i;
            return;
        }
        // Lines that follow one another and begin with the same word are all put out, in order, as
        // parts of one word.
        if (!words_->LineBegins(i, use)) {
            wordPos_ = i + 1;
            return;
        }
    }
}

// A written word counts, except the block numbers, which advance instead.
void PostInterpreter::CountWord(const WordUse& use) {
    if (use.block1) {
        // The number moves on as soon as it is written. The flag lets EndOfLine take the step back
        // if the line turns out to hold nothing.
        banks_.P[1] += banks_.P[4];
        block1Used_ = true;
    } else if (use.block2) {
        banks_.P[2] += banks_.P[5];
        block2Used_ = true;
    } else {
        ++wordCount_;
    }
}

// The general steps for one line of a word: its command, calculation, format and output.
void PostInterpreter::WordLineOutput(const WordLine& line, const WordUse& use, int& registerIndex, bool& write) {
    // A plain line before this one may have left its value as pending digits, so it has to be
    // settled before any step here reads it.
    MaterializeValue();
    const bool textUse = use.textUse;
    std::string sOverride, vOverride;
    WordCommand(line, registerIndex, write, sOverride, vOverride);
    if (line.hasCalc) {
        if (!line.calcClosed) {
            AbortPost("Reserved Word - end of CALC expression ] not found in file " + words_->Name());
        }
        // A calculation that did not compile has its registers filled in as text first and is then
        // evaluated as an expression.
        const auto result = line.calcForm.compiled
                                ? EvaluateCalc(line.calcForm, banks_)
                                : EvaluatePostExpression(EvaluateArithmetic(line.calc, banks_, line.text));
        if (result) value_.SetNumber(*result);
        else value_.SetText({});
        // With NLZ a negative result is raised to 0, so -2.5 becomes 0 and 2.5 stays.
        if (line.nlz && value_.AsNumber() < 0) value_.SetNumber(0);
    }
    if (line.hasFormat && !value_.IsNoValue()) {
        ApplyFormat(line, value_);
    } else {
        flags_.nop = false;
        if (value_.isText) {
            // When the text is all blanks the search finds nothing, and the minimum makes the
            // erase cover the whole text.
            value_.text.erase(0, std::min(value_.text.find_first_not_of(' '), value_.text.size()));
        } else if (value_.number == kNoValue && !value_.single) {
            // Nothing to write: as a number it reads and writes as its text "-9999" would.
        } else {
            value_.SetText(value_.AsText());  // a number's text has no blank before it
        }
    }
    // Stores the value after formatting, so the register receives the rounded number, and does so
    // even when the word itself is not written. M gets its register changed, not its memory; V
    // gets its number, not its text.
    if (line.setCalc) {
        const std::string& where = line.text;
        switch (registerLetter_) {
            case 'P': banks_.PAt(registerIndex, where) = static_cast<float>(value_.AsNumber()); break;
            case 'M': banks_.MAt(registerIndex, where) = static_cast<float>(value_.AsNumber()); break;
            case 'S': banks_.SAt(registerIndex, where) = value_.AsText(); break;
            case 'V': banks_.VNumberAt(registerIndex, where) = static_cast<float>(value_.AsNumber()); break;
            default: break;
        }
    }
    // The value was needed for the calculation and the store above but is not to be printed; the
    // address still is.
    if (flags_.nop) value_.SetNone();
    // What the word writes: its address (or the S or V text in its place), then its value.
    // Appended straight to the line, without a text of its own.
    const std::string* address = nullptr;
    bool withValue = false;
    if (write && !textUse) {
        if (!line.hasConv) AbortPost(line.text + " : CONV= not found in definition");
        address = &line.address;
        if (!sOverride.empty()) {
            address = &sOverride;
            value_.SetNone();
        }
        // Tested after the S text, so V wins when a line has both.
        if (!vOverride.empty()) {
            address = &vOverride;
            value_.SetNone();
        }
        withValue = !value_.IsNoValue();
        // The assignment runs when the word is written as address and value, not for a ".text"
        // use. The value was worked out before it, so a register changed here does not alter what
        // this line prints.
        if (!line.set.empty()) EvaluateAssignment(line.setForm, line.set, banks_, line.text);
    }
    if (write && textUse) {
        if (!line.hasText) AbortPost(line.text + " : [TEXT= not found in definition");
        outLine_ += line.textUse;
        wordProduced_ = true;
    }
    // A zero value takes the address away with it, so nothing is printed, yet the word is still
    // counted below.
    if (flags_.ntz && value_.IsZero()) address = nullptr;
    if (write) {
        if (address) {
            const std::size_t before = outLine_.size();
            outLine_ += *address;
            if (withValue) {
                if (value_.isText) outLine_ += value_.text;
                else outLine_ += value_.AsText();
            }
            // AppendLiteral looks at this flag to decide whether blanks after the word may
            // collapse, so an empty result must not set it.
            if (outLine_.size() != before) wordProduced_ = true;
        }
        CountWord(use);
    }
}

// A plain line (WordLine::plain), or a quiet one whose register equals its memory, with the
// effect of the general steps on it. False, with nothing changed, when the general steps must
// write it: its register holds the no-value number (written as text), or a quiet line's register
// has changed.
bool PostInterpreter::PlainWordLineOutput(const WordLine& line, const WordUse& use, int& registerIndex, bool& write) {
    double v = 0;
    if (line.hasM) {
        const auto k = static_cast<std::size_t>(line.mIndex);
        const float m = banks_.M[k];
        float& memory = banks_.MMemory[k];
        // This return and the one for a changed quiet line come before anything is stored, as the
        // general steps will start afresh on the same line.
        if (static_cast<double>(m) == kNoValue) return false;
        // Equal values differ by nothing, rounded or not; values a thousandth or more apart
        // differ once rounded to thousandths too.
        const double apart = static_cast<double>(m) - static_cast<double>(memory);
        const bool differ = m != memory && (std::isfinite(apart) && std::fabs(apart) >= 0.001 && std::fabs(apart) < 1e6
                                                ? true
                                                : RoundDecimals(apart, 3) != 0.0);
        if (differ && !line.plain) return false;
        registerLetter_ = 'M';
        registerIndex = line.mIndex;
        if (!differ) {
            // Digits still pending from an earlier line are dropped, or they would later overwrite
            // the empty value set here.
            valuePending_ = false;
            value_.SetNone();
            write = false;
            flags_.nop = false;
            return true;
        }
        // From here on the line is certain to be written, so the memory can follow the register.
        memory = m;
        v = m;
    } else {
        const float p = banks_.P[static_cast<std::size_t>(line.pIndex)];
        if (static_cast<double>(p) == kNoValue) return false;
        registerLetter_ = 'P';
        registerIndex = line.pIndex;
        v = p;
    }
    write = true;
    if (line.formatKeywords.ang) v = NormaliseAngle(static_cast<float>(v));
    flags_ = line.formatKeywords.flags;
    // The digits are built backwards from the end of the buffer, which leaves free room in front
    // of them for the address.
    char* const end = digitBuffer_ + sizeof digitBuffer_;
    if (const char* const digits = FixedDecimalsDigits(v, line.formatKeywords.decimals, end)) {
        // The digits straight to the line, after the address put before them when it fits; the
        // value takes them only when a later line reads it.
        const auto size = static_cast<std::size_t>(end - digits);
        pendingDigits_ = digits;
        pendingSize_ = size;
        valuePending_ = true;
        const std::string& address = line.address;
        // Digits that spell the no-value number are not printed; the address goes out alone.
        if (digits[0] == '-' && IsNoValueText(std::string_view(digits, size))) {
            outLine_ += address;
            if (!address.empty()) wordProduced_ = true;
        } else if (address.size() <= static_cast<std::size_t>(digits - digitBuffer_)) {
            // With address "X" and digits "12.5" the X is put in the byte before the 1, and
            // "X12.5" is appended in one go. The cast is sound because the digits lie in this
            // object's own buffer.
            char* const start = const_cast<char*>(digits) - address.size();
            // Mostly one letter: put in place without a call.
            if (address.size() == 1) start[0] = address[0];
            else std::memcpy(start, address.data(), address.size());
            outLine_.append(start, address.size() + size);
            wordProduced_ = true;
        } else {
            outLine_ += address;
            outLine_.append(digits, size);
            wordProduced_ = true;
        }
        CountWord(use);
        return true;
    }
    // The digits could not be made in the buffer, so the value is formatted as text and appended
    // by the slower route.
    valuePending_ = false;
    SetFixedDecimals(value_, v, line.formatKeywords.decimals);
    if (!value_.text.empty() && value_.text[0] == ' ') {
        value_.text.erase(0, std::min(value_.text.find_first_not_of(' '), value_.text.size()));
    }
    const std::size_t before = outLine_.size();
    outLine_ += line.address;
    if (!value_.IsNoValue()) outLine_ += value_.text;
    if (outLine_.size() != before) wordProduced_ = true;
    CountWord(use);
    return true;
}

// A CALC word (WordLine::calcWord) with the effect of the general steps on it: the value is
// the calculation's (nothing, from a division by zero, formats as 0), unless it is the
// no-value number, which keeps its number and writes the address alone.
void PostInterpreter::CalcWordLineOutput(const WordLine& line, const WordUse& use, int& registerIndex, bool& write) {
    registerLetter_ = 'P';
    registerIndex = line.pIndex;
    write = true;
    flags_ = line.formatKeywords.flags;
    valuePending_ = false;
    const std::optional<double> result = EvaluateCalc(line.calcForm, banks_);
    bool withValue = false;
    if (result && *result == kNoValue) {
        value_.SetNumber(kNoValue);
    } else {
        SetFixedDecimals(value_, result ? *result : 0.0, line.formatKeywords.decimals);
        if (!value_.text.empty() && value_.text[0] == ' ') {
            value_.text.erase(0, std::min(value_.text.find_first_not_of(' '), value_.text.size()));
        }
        withValue = !value_.IsNoValue();
    }
    // Runs after the calculation, which therefore still saw the registers as they were before this
    // assignment.
    if (!line.set.empty()) EvaluateAssignment(line.setForm, line.set, banks_, line.text);
    const std::size_t before = outLine_.size();
    outLine_ += line.address;
    if (withValue) outLine_ += value_.text;
    if (outLine_.size() != before) wordProduced_ = true;
    CountWord(use);
}

// ---- Block output ----

void PostInterpreter::EndOfLine() {
    // Report lines go out as they are, blanks and empty lines included, and do not touch the block
    // numbers.
    if (reportOutput) {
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
        const bool notSign = line.size() == 1 && line[0] == '\xAC';
        // A line holding nothing but this sign becomes a single NUL character, which is not empty
        // and so is still written.
        if (numberingPass && notSign) line.assign(1, '\0');
        // P9 at exactly 100 comes before the other choices. Otherwise the line goes to the program
        // when P80 is 1 or no subroutine output is on, and to the subroutines in the remaining
        // case. Empty lines are dropped on all three.
        if (banks_.P[9] == 100.0f) {
            if (line.size() == 1 && line[0] == '\xAC') line.assign(1, '\0');
            if (!line.empty()) output_.WriteLine(OutputChannel::Secondary, line);
        } else if (banks_.P[80] == 1.0f || !subroutineOutput) {
            if (!line.empty()) output_.WriteLine(OutputChannel::Program, line);
        } else if (!line.empty()) {
            output_.WriteLine(OutputChannel::Subroutines, line);
        }
    } else {
        // Nothing counted on this line, so the number it used is given back: with a step of 10, an
        // advance from 110 to 120 returns to 110.
        if (block1Used_) banks_.P[1] -= banks_.P[4];
        if (block2Used_) banks_.P[2] -= banks_.P[5];
    }
    block1Used_ = block2Used_ = false;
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
        // The last character is remembered so that a blank at the start of the next run can be
        // judged against it; the check for an empty run above makes this read valid.
        previous_ = end[-1];
        return;
    }
    // Text is copied in stretches that end just before a surplus blank, so "A   B" goes out as "A
    // B".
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

namespace {
constexpr std::array<bool, 256> kMarks = [] {
    std::array<bool, 256> marks{};
    for (const char c : {'[', ']', '{', '}', '@'}) marks[static_cast<unsigned char>(c)] = true;
    return marks;
}();
bool Marks(char c) { return kMarks[static_cast<unsigned char>(c)]; }

// Where the next mark stands at or after `from`, else the line's size.
std::size_t NextMark(const std::string& line, std::size_t from) {
    const char* const s = line.c_str();
    for (std::size_t i = from; i < line.size(); ++i) {
        // The scan also halts at a NUL, in which case the loop steps past it and carries on.
        i += std::strcspn(s + i, "[]{}@");
        if (i >= line.size() || s[i] != '\0') return std::min(i, line.size());
        // A NUL inside the line is no mark.
    }
    return line.size();
}
}  // namespace

// A definition line character by character: column groups, layout words and lines read from
// disk. Runs of characters without a mark are copied at once.
void PostInterpreter::OutputCharacters(const std::string& line) {
    // Braces group text only on a line that has an "@" somewhere; elsewhere they are ordinary
    // characters.
    const bool hasAt = line.find('@') != npos;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (!Marks(c)) {
            const std::size_t j = NextMark(line, i + 1);
            if (bracket_) name_.append(line, i, j - i);
            else AppendLiteral(line.data() + i, line.data() + j, groupState_ == 1 ? groupText_ : outLine_);
            i = j - 1;
            continue;
        }
        if (c == '{' && hasAt) {
            groupState_ = 1;
            continue;
        }
        if (c == '}' && hasAt) {
            groupState_ = -1;
            continue;
        }
        if (c == '@') {
            // A column mark has meaning straight after a closed group; anywhere else the sign is
            // dropped.
            if (groupState_ != -1) continue;
            const char align = i + 1 < line.size() ? line[i + 1] : ' ';
            const std::string column = i + 2 < line.size() ? line.substr(i + 2, 3) : std::string();
            // The mark is five characters wide: the sign, the side and three for the column. Four
            // are skipped here and the loop steps over the fifth.
            i += 4;
            const long target = IntegerPart(LeadingNumber(column)) - 2;
            // For column 20 the target is 18. With "L" the line is filled to 18 characters before
            // the group; otherwise a group of 3 is preceded by filling to 15, so that it ends at
            // 18. A line already longer gets no filling.
            const long want = align == 'L' ? target : target - static_cast<long>(groupText_.size());
            if (static_cast<long>(outLine_.size()) < want) {
                outLine_.append(static_cast<std::size_t>(want) - outLine_.size(), ' ');
            }
            outLine_ += groupText_;
            groupText_.clear();
            groupState_ = 0;
            continue;
        }
        if (c == '[') {
            bracket_ = true;
            continue;
        }
        if (c == ']') {
            if (const int mode = LayoutWordMode(name_); mode > 0) {
                if (!layout_) AbortPost(name_ + " : tool layouts are not available in this post processor");
                layoutMode_ = mode;
                layout_->Begin(mode);
                continue;  // the name stays open: nothing after a layout word is output
            }
            if (!numberingPass && IsBlockNumberingName(name_)) {
                // Outside the numbering pass these names stay in brackets in the output instead of
                // being expanded.
                outLine_ += '[';
                outLine_ += name_;
                outLine_ += ']';
            } else if (groupState_ == 1) {
                // Expanding writes to the output line, so what it added is moved into the group
                // and the line is cut back to its old length.
                const std::size_t saved = outLine_.size();
                ExpandName(name_);
                groupText_ += outLine_.substr(saved);
                outLine_.resize(saved);
            } else if (!name_.empty()) {
                ExpandName(name_);
            }
            bracket_ = false;
            name_.clear();
            continue;
        }
        if (bracket_) {
            name_ += c;
            continue;
        }
        if (wordProduced_) previous_ = 0;
        if (c != ' ') charCount_ = 1;
        if (c == ' ' && previous_ == ' ' && !reportOutput) continue;
        previous_ = c;
        (groupState_ == 1 ? groupText_ : outLine_) += c;
    }
}

// A line taken apart beforehand, with no column group open and no layout word: its literal runs
// and names in turn, with the same rules as character by character.
void PostInterpreter::OutputParts(const BlockLine& line) {
    for (const BlockPart& part : line.parts) {
        if (part.isName) {
            if (!numberingPass && part.blockNumbering) {
                outLine_ += '[';
                outLine_ += part.text;
                outLine_ += ']';
            } else if (!part.text.empty()) {
                ExpandPart(part);
            }
            continue;
        }
        if (part.doubleBlank) {
            AppendLiteral(part.text.data(), part.text.data() + part.text.size(), outLine_);
            continue;
        }
        // AppendLiteral on a literal without two blanks in a row: at most its first blank drops.
        if (part.nonBlank) charCount_ = 1;
        const std::string& text = part.text;
        // A blank that follows a blank is left out, unless a word has just written text or this is
        // the report, as in AppendLiteral.
        const std::size_t from = !wordProduced_ && !reportOutput && previous_ == ' ' && text[0] == ' ' ? 1 : 0;
        outLine_.append(text.data() + from, text.size() - from);
        previous_ = text.back();
    }
}

// A simple line read from disk (BlockLine::simpleName) walked as character by character: its name,
// then its text.
void PostInterpreter::OutputSimpleLine(const BlockLine& line) {
    const std::string& text = line.raw;
    const std::size_t close = line.simpleName;
    // For "[SPEED] M3" the closing bracket is at 6, the name is the five characters from 1, and
    // the text goes on from 7.
    const std::string_view name(text.data() + 1, close - 1);
    if (!numberingPass && IsBlockNumberingName(name)) {
        outLine_ += '[';
        outLine_ += name;
        outLine_ += ']';
    } else if (!name.empty()) {
        ExpandName(name);
    }
    name_.clear();
    bracket_ = false;
    if (close + 1 < text.size()) AppendLiteral(text.data() + close + 1, text.data() + text.size(), outLine_);
}

// Needs a successful ReservedWordEnabled first, which sets both the name used here and the place
// to read from. It then writes line after line until the block ends at the outermost level.
void PostInterpreter::OutputReservedWord() {
    output_.BeginBlock(*word_);
    currentLine_ = nullptr;
    outLine_.clear();
    charCount_ = 0;
    wordCount_ = 0;
    bracket_ = false;
    name_.clear();
    for (;;) {
        // A blank that opens a line must not be weighed against the end of the line before.
        previous_ = 0;
        if (layoutMode_ > 0) {
            layoutLine_ = layout_->Next(layoutMode_);
            currentLine_ = &layoutLine_;
            // Outside the numbering pass a line counts from the start, so block numbers on it are
            // kept. In that pass it has to earn its count from its own text or words.
            if (!numberingPass) wordCount_ = 1;
            OutputCharacters(layoutLine_ == "-9999" ? std::string() : layoutLine_);
        } else {
            const BlockLine* line = &ReadDefinitionLine();
            // The end of a called block leads back to the caller, whose next line may be an end as
            // well, so this repeats until a real line turns up or level 0 ends.
            while (line->end) {
                if (level_ == 0) return;
                ReturnFromLevel();
                line = &ReadDefinitionLine();
            }
            if (!numberingPass) wordCount_ = 1;
            if (line->empty) {
                // nothing to walk
            } else if (!line->parts.empty() && !line->hasAt && !line->hasLayout && groupState_ != 1) {
                // The prepared parts are used when no column group is open, since this route
                // writes straight to the output line and knows nothing of groups.
                OutputParts(*line);
            } else if (line->simpleName > 0 && groupState_ != 1) {
                OutputSimpleLine(*line);
            } else {
                OutputCharacters(line->Text());
            }
        }
        EndOfLine();
        // A layout word leaves its bracket open on purpose, so it is closed here before the next
        // line.
        bracket_ = false;
        name_.clear();
    }
}

}  // namespace tarnivex
