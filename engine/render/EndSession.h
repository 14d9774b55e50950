// The window message that ends the program without a question: the desktop
// session ends or a signal (SIGINT, SIGTERM, SIGHUP) asks the program to stop.
// Nobody is there to answer a quit dialog, so the application decides the
// exit at once and ends in order; without an application hook it ends the
// main loop as a close does. Its code is the classic desktop message set's,
// beside the others in WindowMessages.h.
#pragma once

#include <cstdint>

namespace ORV {

enum : uint32_t { kWM_EndSession = 0x0016 };

}  // namespace ORV
