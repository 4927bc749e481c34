// The suite's program header on the line (`TransferHeader`): up to three lines ahead of a
// program, each opened by its own code and naming the machine's file stem, the job directory
// and the program. The codes are named here and nowhere else.
#pragma once

#include <string>

namespace tarnivex {

inline constexpr char kHeaderMachineCode = 23;
inline constexpr char kHeaderDirectoryCode = 24;
inline constexpr char kHeaderNameCode = 25;
inline constexpr const char* kHeaderCodeSet = "\x17\x18\x19";

// A machine in Intermotion mode 3 gets a two-line header of its own from the send: code 1 and
// the job directory, code 2 and the program. Read back on a port of such a machine, where they
// stand for codes 24 and 25; elsewhere they are no NC text.
inline constexpr char kModeThreeDirectoryCode = 1;
inline constexpr char kModeThreeNameCode = 2;

inline bool IsHeaderCode(char c, bool modeThree = false) {
    return c == kHeaderMachineCode || c == kHeaderDirectoryCode || c == kHeaderNameCode ||
           (modeThree && (c == kModeThreeDirectoryCode || c == kModeThreeNameCode));
}
// The code of the suite's header a header code stands for.
inline char SuiteHeaderCode(char c) {
    return c == kModeThreeDirectoryCode ? kHeaderDirectoryCode : c == kModeThreeNameCode ? kHeaderNameCode : c;
}

// The header as a send puts it on the line: each code, its value and the end of block. An empty
// stem leaves the machine's line out.
inline std::string HeaderLines(const std::string& stem, const std::string& directory, const std::string& name,
                               const std::string& endOfBlock) {
    std::string lines;
    if (!stem.empty()) lines += kHeaderMachineCode + stem + endOfBlock;
    return lines + kHeaderDirectoryCode + directory + endOfBlock + kHeaderNameCode + name + endOfBlock;
}
// The header the send writes for a machine in Intermotion mode 3.
inline std::string ModeThreeHeaderLines(const std::string& directory, const std::string& name, const std::string& endOfBlock) {
    return kModeThreeDirectoryCode + directory + endOfBlock + kModeThreeNameCode + name + endOfBlock;
}

// The one reading of a header, for the framer, the store and the dialogs. A header is the lines
// among a program's first that hold code 23, 24 or 25, in that order, any of them missing: what
// every form a send writes (three lines, two without the machine's, none) reads back as. A line's
// code is the first of the three in it, its value the trimmed text after it; text before the
// code is ignored, but the header's first line has no letter or digit before its code (a code
// after one is that line's text: a block's or a comment's). A line with no letter, digit or code (blank, tape control bytes, a tape's
// opening "%") is no block: it neither begins nor ends the header. The first line with a letter
// or digit and no code ends it. A line whose code does not follow the header's last one (a name
// line, then a machine line; a second directory line), or that comes once the header has ended,
// belongs to no header of this program: it begins the next program's.
class HeaderReading {
public:
    // `modeThree`: a port of a machine in Intermotion mode 3, whose codes 1 and 2 are the
    // directory's and the name's.
    explicit HeaderReading(bool modeThree = false) : modeThree_(modeThree) {}

    // The next character of the current line (line ends are EndLine), as stored: characters
    // dropped on receive never come here.
    void Put(char c);
    void EndLine();

    // A line whose code is `code` would be a line of this header.
    bool Continues(char code) const { return !ended_ && SuiteHeaderCode(code) > last_; }
    // The same, were the current line to end first.
    bool ContinuesAfterLine(char code) const {
        return !ended_ && !(lineBlock_ && lineCode_ == 0) && SuiteHeaderCode(code) > last_;
    }
    bool ModeThree() const { return modeThree_; }
    // The current line holds a code: the code of its own it took (0: none yet).
    bool LineHasCode() const { return lineCode_ != 0; }
    // The current line is one of the header's.
    bool LineIsHeader() const { return lineHeader_; }
    // A line of the header has come (the current one included).
    bool Found() const { return last_ != 0; }
    // A line has come that no later line of this header may follow.
    bool Ended() const { return ended_; }
    // The lines read so far, the current one included once it holds anything.
    int Lines() const { return lines_ + (lineAny_ ? 1 : 0); }
    // The last line of the header, counted from 1 (0: none).
    int LastHeaderLine() const { return lastLine_; }

    // The value of a code's line, and whether the header has that line.
    bool Has(char code) const { return found_[Index(code)]; }
    std::string Value(char code) const;

private:
    static int Index(char code) { return code - kHeaderMachineCode; }

    bool modeThree_ = false;
    char last_ = 0;            // the code of the header's last line so far
    bool ended_ = false;
    bool found_[3] = {false, false, false};
    std::string values_[3];
    int lines_ = 0;            // whole lines read
    int lastLine_ = 0;
    char lineCode_ = 0;        // the current line's code
    bool lineHeader_ = false;  // it is one of the header's lines
    bool lineBlock_ = false;   // it holds a letter or digit
    bool lineAny_ = false;     // it holds a character
};

}  // namespace tarnivex
