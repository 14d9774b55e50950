// Internal consistency reports of the physics and collision code.
//
// A report never changes the flow: the caller goes on with the value it
// chose. The last report and a running count are kept so that tools and
// tests can see what was noticed.
#pragma once

namespace Physics {

void Report(const char* condition, const char* function, const char* message);

// Number of reports since the process started (or since ResetReports).
unsigned GetReportCount();
// Message of the last report, "" when there was none.
const char* GetLastReport();
void ResetReports();

}  // namespace Physics
