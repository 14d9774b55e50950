/*
 * Passes all reports of the library through one shared channel, which also answers for the count
 * and the last text. It is constructed on first use, so even a report during static initialisation
 * finds it ready.
 */
#include "libs/genericlib/GenericReport.h"

#include <cstdarg>

#include "libs/genericlib/ReportChannel.h"

namespace GenericLib {

namespace {
CReportChannel& Channel() {
  static CReportChannel channel("GenericLib");
  return channel;
}
}  // namespace

void SetReportLog(ORV::CLogSystem* log) { Channel().SetLog(log); }

void Report(const char* context, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Channel().ReportV(context, format, args);
  va_end(args);
}

unsigned GetReportCount() { return Channel().GetCount(); }

const char* GetLastReport() { return Channel().GetLast(); }

}  // namespace GenericLib
