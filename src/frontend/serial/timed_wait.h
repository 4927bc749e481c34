// A pause of some milliseconds during which window events go on being handled.
#pragma once

#include <cstdint>

namespace tarnivex {

class TransferClock;
class Ui;

// The pause a request gives: none below 1 ms, at most 65535 ms (the timer's range).
int WaitInterval(std::int32_t milliseconds);

// Waits WaitInterval(milliseconds) while events keep flowing. A wait started by an event
// handler during another wait has its own deadline: neither cuts the other short.
void WaitWithTimer(Ui& ui, std::int32_t milliseconds);
void WaitWithTimer(Ui& ui, TransferClock& clock, std::int32_t milliseconds);

}  // namespace tarnivex
