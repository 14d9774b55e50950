/*
 * Formats shell warnings, counts them, keeps the latest text and sends each to the log set by
 * SetReportLog, or to ORV::Report while none is set.
 */
#include "gamelib/shell/ShellReport.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "orv/LogSystem.h"
#include "orv/Report.h"

namespace Shell {

namespace {
std::atomic<ORV::CLogSystem*> g_log{nullptr};
std::atomic<unsigned> g_uReports{0};
std::mutex g_lastLock;
char g_szLast[512];
}  // namespace

void SetReportLog(ORV::CLogSystem* log) { g_log.store(log); }

void Report(const char* context, const char* format, ...) {
  // Overlong text is cut, not refused: the message at 399 characters, the line with its context at
  // 511.
  char message[400] = "";
  if (format) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
  }
  char text[sizeof g_szLast];
  std::snprintf(text, sizeof text, "%s: %s", context ? context : "", message);
  {
    std::lock_guard<std::mutex> hold(g_lastLock);
    std::snprintf(g_szLast, sizeof g_szLast, "%s", text);
  }
  g_uReports.fetch_add(1);
  // One load serves both test and call, so a concurrent SetReportLog cannot change the pointer
  // between them.
  if (ORV::CLogSystem* log = g_log.load())
    log->WriteLogEntry_NO_VA("Shell", ORV::eGLOG_WARNING, text);
  else
    ORV::Report("[Shell] WARNING: %s\n", text);
}

unsigned GetReportCount() { return g_uReports.load(); }

const char* GetLastReport() { return g_szLast; }

}  // namespace Shell
