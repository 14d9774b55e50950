/*
 * Sends formatted messages to one replaceable process-wide hook; text past 1023 bytes is cut, and
 * with no hook set nothing is formatted at all.
 */
#include "libs/xmllib/XmlReport.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace XmlLib {
namespace {
std::atomic<ReportHook> g_hook{nullptr};
}

ReportHook SetReportHook(ReportHook hook) { return g_hook.exchange(hook); }

void Report(const char* function, const char* format, ...) {
  ReportHook hook = g_hook.load();
  if (!hook) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  hook(function, text);
}

}  // namespace XmlLib
