// The planner of a seeded schedule: what the control sends and when, and what the windows do.
//
// The spacing rules that make a schedule's framing unambiguous (T: the time-out, 700 to 1200 ms;
// the quiet after noise and a rest is T too):
// 1. Chunks of one item follow each other within 25 ms, but for the pauses an item is made of.
// 2. A program (its first byte through its "%") is followed by its line end; the next item may
//    follow at once. A pause inside it is just below T (T-60 to T-1 ms), and what follows the
//    pause is no "%" and no header, nor line ends and then the "%" (or, added, it is: a pause
//    inside its last line cuts nothing once its mark comes). A header's code may stand among its
//    blocks, at a line's start or inside a line, but never at once after a pause: a byte of it.
// 3. Noise (control codes that are no NC text, bytes above 127) is followed by a quiet of T and a
//    margin; printable junk and a rest (both ended by the time-out, then the quiet) by 2T and a
//    margin.
// 4. A stalled program pauses just above T (T+1 to T+150 ms) at a place where what follows
//    begins with a letter or digit: its lines so far end Incomplete, what follows through its "%"
//    and that mark's line end is its Rest, ended by the mark.
// 5. A program broken off pauses 500 ms to T-1 inside a line, then at once the next program
//    begins with "%" or the header; that one is whole.
// 6. A send starts on a settled line; until its program has left the line the control sends its
//    go-ahead (and DC3/DC1 or a hold of our output) and nothing else.
// 7. A claim is made on a settled line right before a program, noise, junk or a stalled or broken
//    program, or inside a program once its first line and a byte more have been read; then it
//    takes the next item. One claim at a time; the windows end it once it is done.
// Close, CloseWhenIdle, a line loss (and its reopening), an aborted or dropped claim, a claim at
// any moment, the port's mode set at another rate come at random times: an item they may touch
// is not predicted, only the conservation of its bytes. One schedule in five also sends bytes at
// random (marks, headers, tape control bytes, noise) at any pace, to dialogs with other
// time-outs: there nothing is predicted.
#pragma once

#include "engine_schedule.h"

namespace tarnivex::engine_schedule {

class Planner {
public:
    Planner(std::uint64_t seed, SimLine& line, Schedule& s) : rng_(seed), added_(seed * 0x9E3779B97F4A7C15ULL + 17), line_(line), s_(s) {
        s_.timeOutMs = Uniform(700, 1200);
    }

    void Plan();

private:
    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    int Pick(std::initializer_list<int> weights) { return std::discrete_distribution<int>(weights.begin(), weights.end())(rng_); }

    void Note(std::int64_t ms, std::string text) { notes_.emplace_back(ms, std::move(text)); }

    void Chunk(std::int64_t ms, const std::string& bytes) {
        line_.SendAt(ms, bytes);
        s_.chunkTimes.push_back(ms);
        Note(ms, "\"" + Visible(bytes) + "\"");
    }

    // Sends the bytes in chunks from t_, pausing before the positions given; t_ ends at the
    // last chunk. Returns the script index of the first byte.
    std::size_t Bytes(const std::string& bytes, const std::map<std::size_t, int>& pauses = {});

    std::string Body(int lines);

    // A program: header or not, opening "%" or not; `bodyAt` where its first block begins.
    std::string Program(int lines, std::size_t& bodyAt, bool forceOpening = false);

    void WholeProgram(std::size_t first, const std::string& p);

    void AddClaim(std::int64_t ms, bool mid, bool dialog = false);

    // A whole program; returns true when a claim was made while it came in (the next item is
    // then the claim's).
    bool ProgramItem(bool claimInside);

    void Stalled();

    void Broken();

    // Any bytes at any pace: program text, marks, headers, tape control bytes, noise, NUL; pauses
    // around the broken-line pause and the time-out.
    void Chaos();

    void Noise();

    void Junk();

    // A Westinghouse job on a settled line: a send of a program or an executive, or the receive
    // dialog's receive of one; the control plays its side as the job answers. Nothing else comes
    // from the control until it is over.
    void Westinghouse();

    void Send();

    // When the line has been quiet for the quiet time and a margin from `from` on.
    std::int64_t QuietEnd(std::int64_t from) const;

    // The windows' disturbances, and what they leave unpredicted.
    void Disturb();
    void CutDialogs(std::vector<std::pair<std::int64_t, std::int64_t>>& spoiled);
    void Spoil(const std::vector<std::pair<std::int64_t, std::int64_t>>& spoiled, std::int64_t lossDialog);

    // What was added to the schedules later draws from a generator of its own, so that every
    // seed keeps the schedule it had, a seed that once found a fault included.
    class Added {
    public:
        explicit Added(Planner& p) : p_(p) {
            if (p_.addedDepth_++ == 0) std::swap(p_.rng_, p_.added_);
        }
        ~Added() {
            if (--p_.addedDepth_ == 0) std::swap(p_.rng_, p_.added_);
        }
        Added(const Added&) = delete;
        Added& operator=(const Added&) = delete;

    private:
        Planner& p_;
    };

    std::mt19937_64 rng_;
    std::mt19937_64 added_;
    int addedDepth_ = 0;
    std::vector<ClaimPlan> westClaims_;  // Westinghouse receives, their claims made last
    Schedule::Whole header_;  // of the program made last
    SimLine& line_;
    Schedule& s_;
    std::int64_t t_ = 0;
    std::int64_t settled_ = 0;
    int names_ = 0;
    std::vector<std::pair<std::int64_t, std::string>> notes_;
};

}  // namespace tarnivex::engine_schedule
