// The report hook.
#include "orv/Report.h"

#include <cstdio>
#include <string>

namespace ORV {

namespace {
ReportHandler s_handler = nullptr;
}

// Swaps atomically and returns the previous handler, so a caller can put it back later.
ReportHandler SetReportHandler(ReportHandler handler) {
  return __atomic_exchange_n(&s_handler, handler, __ATOMIC_SEQ_CST);
}

void ReportV(const char* format, va_list args) {
  ReportHandler handler = __atomic_load_n(&s_handler, __ATOMIC_SEQ_CST);
  if (!handler || !format) return;
  // Formatting consumes a va_list, so the measuring pass and the writing pass each get their own
  // copy.
  va_list measure;
  va_copy(measure, args);
  const int n = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (n < 0) return;
  std::string text(static_cast<size_t>(n), '\0');
  va_list write;
  va_copy(write, args);
  // The extra byte is the string's own terminator slot.
  std::vsnprintf(text.data(), text.size() + 1, format, write);
  va_end(write);
  handler(text.c_str());
}

void Report(const char* format, ...) {
  va_list args;
  va_start(args, format);
  ReportV(format, args);
  va_end(args);
}

}  // namespace ORV
