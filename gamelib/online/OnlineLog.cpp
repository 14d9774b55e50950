/*
 * Formats each diagnostic line into a per-thread buffer, where OnlineLogLast finds it, and prints
 * it to stderr if the environment asks for that.
 */
#include "gamelib/online/OnlineLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace ONLINE {

namespace {
thread_local char g_acOnlineLogLast[256];
int g_iOnlineLogPrint = -1;
}  // namespace

void OnlineLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Longer lines are cut to 255 characters and the terminator.
  std::vsnprintf(g_acOnlineLogLast, sizeof g_acOnlineLogLast, format, args);
  va_end(args);
  // -1 means the environment has not been read yet; the answer is then kept.
  if (g_iOnlineLogPrint < 0) {
    const char* v = std::getenv("ORV_ONLINE_LOG");
    g_iOnlineLogPrint = v && v[0] == '1' ? 1 : 0;
  }
  if (g_iOnlineLogPrint) std::fprintf(stderr, "online: %s\n", g_acOnlineLogLast);
}

const char* OnlineLogLast() { return g_acOnlineLogLast; }

}  // namespace ONLINE
