// A serial line's waits in the program's Qt event loop: the window is served while the line
// waits for its device, and a wait ends as soon as either has something to do.
#pragma once

#include "platform/serial_termios.h"

namespace tarnivex {

// Blocks in the event loop until one of the descriptors is ready (readable or writable as it
// asks), window events have been handled or the milliseconds have passed.
void WaitInEventLoop(std::vector<pollfd>& descriptors, int milliseconds);

// The line waits in the event loop from now on (it needs the program's QCoreApplication).
inline void WaitInEventLoop(TermiosSerialLine& line) {
    line.SetEventWait([](std::vector<pollfd>& descriptors, int milliseconds) { WaitInEventLoop(descriptors, milliseconds); });
}

}  // namespace tarnivex
