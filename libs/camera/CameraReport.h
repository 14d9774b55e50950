// The camera library's consistency reports: a failed condition, the
// reporting function and a message. They never stop execution; by default
// they go nowhere, and a test (or a debug build of the game) can hook them.
#pragma once

namespace cameralib {

using CameraReportHook = void (*)(const char* function, const char* condition, const char* message);

// Installs a hook (null: reports are dropped); answers the previous one.
CameraReportHook SetCameraReportHook(CameraReportHook hook);

// printf-style message.
void CameraReport(const char* function, const char* condition, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace cameralib
