/*
 * Formats each report on the stack, keeps a copy as the last text, then passes it to the log or
 * the hook.
 */
#include "libs/genericlib/ReportChannel.h"

#include <cstdio>

#include "orv/LogSystem.h"
#include "orv/Report.h"

namespace GenericLib {

void CReportChannel::ReportV(const char* context, const char* format, va_list args) {
  char message[400] = "";
  if (format) std::vsnprintf(message, sizeof message, format, args);
  char text[sizeof m_szLast];
  std::snprintf(text, sizeof text, "%s: %s", context ? context : "", message);
  {
    // Covers only the copy; the log gets the local text, which another thread's report cannot
    // change.
    std::lock_guard<std::mutex> hold(m_lastLock);
    std::snprintf(m_szLast, sizeof m_szLast, "%s", text);
  }
  m_uReports.fetch_add(1);
  if (ORV::CLogSystem* log = m_log.load())
    log->WriteLogEntry_NO_VA(m_szCategory, ORV::eGLOG_WARNING, text);
  else
    ORV::Report("[%s] WARNING: %s\n", m_szCategory, text);
}

}  // namespace GenericLib
