// The game shell's internal reports: checks that never stop the game (a
// volume out of range, a job that could not be made, a name that does not
// fit). Each goes to the engine log as a warning under "Shell" once the
// shell has been given the log, to the engine's report hook until then.
// Tests read the count and the last text to see what was noticed.
#pragma once

namespace ORV {
class CLogSystem;
}

namespace Shell {

void SetReportLog(ORV::CLogSystem* log);

// "<context>: <message>".
void Report(const char* context, const char* format, ...) __attribute__((format(printf, 2, 3)));

unsigned GetReportCount();
// The text of the last report, "" when none.
const char* GetLastReport();

}  // namespace Shell
