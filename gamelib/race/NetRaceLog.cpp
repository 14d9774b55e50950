/*
 * Formats each line into one shared buffer and counts it, so the text behind NetRaceLogLast's
 * pointer changes with the next call.
 */
#include "gamelib/race/NetRaceLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {
char g_acNetRaceLogLast[256];
uint32_t g_uNetRaceLogCount = 0;
int g_iNetRaceLogPrint = -1;
}  // namespace

void NetRaceLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Longer lines are cut to 255 characters.
  std::vsnprintf(g_acNetRaceLogLast, sizeof g_acNetRaceLogLast, format, args);
  va_end(args);
  ++g_uNetRaceLogCount;
  // -1 means undecided: the environment is read once.
  if (g_iNetRaceLogPrint < 0) {
    const char* v = std::getenv("ORV_NET_RACE_LOG");
    g_iNetRaceLogPrint = v && v[0] == '1' ? 1 : 0;
  }
  if (g_iNetRaceLogPrint) std::fprintf(stderr, "net race: %s\n", g_acNetRaceLogLast);
}

uint32_t NetRaceLogCount() { return g_uNetRaceLogCount; }
const char* NetRaceLogLast() { return g_acNetRaceLogLast; }
