// Reports of the XML layer: failed internal checks and notices
// ("cannot read from file %s", "Xml Error!", ...). Execution always goes on
// after a report. By default reports go nowhere; the game shell, a tool or a
// test installs a hook to see them.
#pragma once

namespace XmlLib {

using ReportHook = void (*)(const char* function, const char* message);

// Installs the hook (null: reports go nowhere) and answers the previous one.
ReportHook SetReportHook(ReportHook hook);
void Report(const char* function, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace XmlLib
