/*
 * Formats a report and hands it to the installed hook, or drops it unformatted when there is none.
 */
#include "libs/camera/CameraReport.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace cameralib {

namespace {
std::atomic<CameraReportHook> g_cameraReportHook{nullptr};
}  // namespace

CameraReportHook SetCameraReportHook(CameraReportHook hook) { return g_cameraReportHook.exchange(hook); }

void CameraReport(const char* function, const char* condition, const char* format, ...) {
  // Loaded once into a local, so a swap on another thread cannot null it between the test and the
  // call.
  CameraReportHook hook = g_cameraReportHook.load();
  if (!hook) return;
  char message[512];
  va_list args;
  va_start(args, format);
  vsnprintf(message, sizeof message, format, args);
  va_end(args);
  hook(function ? function : "", condition ? condition : "", message);
}

}  // namespace cameralib
