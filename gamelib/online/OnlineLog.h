// Online play's log: diagnostic lines only, printed when ORV_ONLINE_LOG=1
// is in the environment; the last line is kept for tests.
#pragma once

namespace ONLINE {
void OnlineLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* OnlineLogLast();
}  // namespace ONLINE
