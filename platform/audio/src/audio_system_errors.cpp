#include "audio_system_errors.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace pl::audio::detail {

namespace {

std::mutex g_errorLock;
std::string g_lastError;

// The ALSA library's error handler type (snd_lib_error_handler_t).
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* format, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler handler);

void KeepAlsaError(const char*, int, const char*, int, const char* format, ...) {
  if (!format) return;
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::lock_guard<std::mutex> lock(g_errorLock);
  g_lastError = text;
}

}  // namespace

void QuietSoundSystemErrors() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Stays loaded for the process: SDL's own load of it finds this one,
    // with the handler in place.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return;
    if (auto set = reinterpret_cast<AlsaSetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
      set(&KeepAlsaError);
  });
}

std::string TakeSoundSystemError(const char* sdlError) {
  std::string alsa;
  {
    std::lock_guard<std::mutex> lock(g_errorLock);
    alsa.swap(g_lastError);
  }
  if (!alsa.empty()) return "ALSA: " + alsa;
  return sdlError ? std::string(sdlError) : std::string();
}

}  // namespace pl::audio::detail
