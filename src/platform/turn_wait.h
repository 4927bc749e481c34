// Waiting for a turn that another program holds (a folder's lock, a file's turn, a step that
// another program makes): one way for every wait. A few quiet looks first; then the user is told
// who holds it and may give up (Cancel in the waiting window; without one, a question whose
// default gives up). A wait with nobody to ask gives up after its bound, naming the holder. No
// turn is held while the user is asked.
#pragma once

#include <functional>
#include <string>

namespace tarnivex {

class Ui;
class WaitWindow;

// What one look found: the turn taken, held by another, or an end of another kind (a file
// missing, a lock that cannot be made): the caller's to tell.
enum class TurnLook { Taken, Held, Other };

// How long a wait goes on, in looks.
struct TurnBound {
    int QuietLooks = 5;        // looks before the user is told
    int LookPause = 100;       // milliseconds between two looks
    int UnwatchedLooks = 600;  // looks after which a wait with nobody to ask gives up (a minute)
};

// The wait, a turn at a time, for a caller that makes its own looks: Turn after each look that
// found the turn held, then look again. The waiting window, where shown, goes with it.
class TurnWait {
public:
    // `ui` null: nobody to ask.
    explicit TurnWait(Ui* ui, TurnBound bound = {});
    ~TurnWait();
    TurnWait(const TurnWait&) = delete;
    TurnWait& operator=(const TurnWait&) = delete;

    // The pause before the next look; from the bound's quiet looks on the user is told
    // `waiting()` (asked only then), again whenever it changes. False where the user gave up or
    // a wait with nobody to ask reached its bound: Waiting() says who held it.
    bool Turn(const std::function<std::string()>& waiting);
    // The waiting window, where shown, goes.
    void Stop();
    // What the wait said last of the holder; "" where it has not told it.
    const std::string& Waiting() const { return waiting_; }

private:
    Ui* ui_;
    TurnBound bound_;
    int looks_ = 0;
    WaitWindow* window_ = nullptr;  // showing the wait
    std::string waiting_;
};

struct TurnWaited {
    enum class End { Taken, Other, GaveUp };
    End How = End::Taken;
    std::string Waiting;  // what the wait said last of the holder; "" where it never told it
};

// Looks at the turn (`look`, which takes it where it can) until it is taken or ends otherwise,
// a TurnWait between two looks; `waiting` says who holds it, after a look that found it held.
TurnWaited WaitForTurn(Ui& ui, const std::function<TurnLook()>& look, const std::function<std::string()>& waiting,
                       const TurnBound& bound = {});
// The same with nobody to ask: gives up once the bound's unwatched looks have found it held.
TurnWaited WaitForTurn(const std::function<TurnLook()>& look, const std::function<std::string()>& waiting,
                       const TurnBound& bound = {});

}  // namespace tarnivex
