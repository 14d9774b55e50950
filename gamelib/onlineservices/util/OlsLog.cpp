/*
 * Formats a line and passes it to the sink, skipping the formatting when none is set.
 */
#include "gamelib/onlineservices/util/OlsLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace OnlineSvc {
namespace {
std::atomic<OlsLogSink> g_olsLogSink{nullptr};
}

void OlsSetLogSink(OlsLogSink sink) { g_olsLogSink = sink; }

void OlsLog(const char* format, ...) {
  OlsLogSink sink = g_olsLogSink.load();
  if (!sink) return;
  // Longer text is cut to 511 characters.
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  sink(line);
}

}  // namespace OnlineSvc
