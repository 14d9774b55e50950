/*
 * Passes the shell's reports, their count and the last text through one shared report channel.
 */
#include "gamelib/shell/app/ShellReport.h"

#include <cstdarg>

#include "libs/genericlib/ReportChannel.h"

namespace Shell {

namespace {
// Made at the first call, so a report from another file's static initialiser still finds it built.
GenericLib::CReportChannel& Channel() {
  static GenericLib::CReportChannel channel("Shell");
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

}  // namespace Shell
