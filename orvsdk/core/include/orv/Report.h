// The engine's report hook: diagnostic texts that the engine raises (table
// full, bad mode strings, object dumps). By default they go nowhere; a
// handler may be installed to see them (tests, debugging tools).
#pragma once

#include <cstdarg>

#include "orv/OrvExport.h"

namespace ORV {

using ReportHandler = void (*)(const char* text);

// Installs handler (null: discard reports); answers the previous one.
ORV_API ReportHandler SetReportHandler(ReportHandler handler);
// Formats printf-style and passes the text to the handler, if any.
ORV_API void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
ORV_API void ReportV(const char* format, va_list args);

}  // namespace ORV
