// The one report function of the generic library. Its checks (a full pool,
// an event name that does not fit, a group created twice) never stop the
// game: each is written to the engine log as a warning under the category
// "GenericLib" and execution goes on. Until the game shell hands over its log
// the texts go to the engine's report hook.
#pragma once

namespace ORV {
class CLogSystem;
}

namespace GenericLib {

// Installs the engine log that receives the reports (null: the report hook).
void SetReportLog(ORV::CLogSystem* log);

// "<context>: <message>" as a warning. context names the operation.
void Report(const char* context, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Reports since the process started; the text of the last one ("" when none).
// Tools and tests read them to see what was noticed.
unsigned GetReportCount();
const char* GetLastReport();

}  // namespace GenericLib
