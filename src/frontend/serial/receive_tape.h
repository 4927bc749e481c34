// Where a received program begins. A tape starts with its leader (NULs, blanks, line ends, tape
// control bytes, characters dropped on receive), maybe the suite's program header, and often
// with the end-of-program mark itself ("%" opens the tape as it closes it). Both receivers end
// a program at the end mark only once the program has begun: a mark before any block of it
// opens the tape.
#pragma once

#include <cstddef>
#include <string>

#include "frontend/serial/transfer_header.h"

namespace tarnivex {

class TapeStart {
public:
    // `endMark` as the receivers match it; `dropped` the characters they drop on receive.
    TapeStart(std::string endMark, std::string dropped);

    // Characters that cannot be NC text (by the codes the settings name and the line's data
    // bits) begin no program: an end mark after them opens the tape.
    void RefuseNoise(std::string named, bool sevenBit);
    // A port of a machine in Intermotion mode 3: its codes 1 and 2 are header codes.
    void ReadModeThree(bool modeThree) {
        modeThree_ = modeThree;
        reading_ = HeaderReading(modeThree_);
    }
    // A new program: nothing taken yet.
    void Reset();
    // The next character, as received (before dropping and line-end conversion).
    void Take(char c);
    // The characters taken last complete the end mark. True when the program began before
    // them, so that the mark ends it; false when it opens the tape. Either way they count as a
    // mark from now on, not as a block.
    bool MarkEndsProgram();
    // The same program from the tape's opening mark on: as if it had been taken alone.
    void RestartAtMark();

    // A block of the program came before the characters held back as a possible mark.
    bool Begun() const;
    // One of the header's lines has come (HeaderReading).
    bool HeaderSeen() const { return reading_.Found(); }
    // A code, to be taken next, would begin another program's header: the current line holds no
    // code yet and the code cannot go on with this program's header (it has a block, or the
    // code does not follow the header's last). `lineCut`: the current line was cut before the
    // code (a pause inside it), so the code begins a line of its own.
    bool BeginsAnother(char code, bool lineCut = false);
    // An end mark opened the tape.
    bool Opened() const { return opened_; }
    // A whole line of blocks has come (a line end after it).
    bool BlockEnded() const { return begun_; }
    // Anything but leader and marks has come (those held back as a possible mark included).
    bool HoldsAnything() const;

private:
    void Classify(char c, bool mark);
    bool IsLeader(char c) const;
    void EndLine();
    bool LineIsHeader() const { return reading_.LineIsHeader(); }

    std::string mark_;
    std::string dropped_;
    bool refuseNoise_ = false;
    std::string named_;
    bool sevenBit_ = false;
    std::string held_;        // the last characters taken, as many as the mark has
    bool begun_ = false;
    bool opened_ = false;
    bool modeThree_ = false;
    HeaderReading reading_;
    bool lineOther_ = false;  // the current line holds a character that is no leader
    int crs_ = 0;             // 1: after a CR that ended a line; 2: after CR CR, an LF may follow
};

}  // namespace tarnivex
