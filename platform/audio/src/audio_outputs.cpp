// Sound output devices through SDL's audio subsystem.
#include "pl/audio/outputs.h"

#include <SDL2/SDL.h>

#include <mutex>

#include "audio_system_errors.h"

namespace pl::audio {

namespace {

// Guards g_outputError, since a failure may be noted on one thread while AudioOutputError reads on
// another.
std::mutex g_outputErrorLock;
std::string g_outputError;

void NoteOutputError(const std::string& reason) {
  std::lock_guard<std::mutex> lock(g_outputErrorLock);
  g_outputError = reason;
}

// Holds SDL's audio subsystem for the length of one call.
class OutputsAudioScope {
 public:
  // SDL counts subsystem starts, so each successful one is paired with a single quit in the
  // destructor; a failed start must not quit, or it would release someone else's hold.
  OutputsAudioScope() : started_(Start()) {}
  ~OutputsAudioScope() {
    if (started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  bool started() const { return started_; }

 private:
  static bool Start() {
    // Must come before the init, because ALSA can already report errors while SDL probes for a
    // driver.
    detail::QuietSoundSystemErrors();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
    NoteOutputError(detail::TakeSoundSystemError(SDL_GetError()));
    return false;
  }
  bool started_;
};

}  // namespace

// Returns false with an empty list when audio can't start. Otherwise the first entry is always the
// default output, even if its name can't be found, and the named devices follow, so the default
// device may appear twice.
bool ListAudioOutputs(std::vector<AudioOutput>* outputs) {
  outputs->clear();
  NoteOutputError(std::string());
  OutputsAudioScope scope;
  if (!scope.started()) return false;
  AudioOutput def;
  def.isDefault = true;
  char* defName = nullptr;
  SDL_AudioSpec spec{};
  if (SDL_GetDefaultAudioInfo(&defName, &spec, 0) == 0 && defName) def.name = defName;
  // SDL allocates the name for the caller; freeing null is harmless when the query gave none.
  SDL_free(defName);
  outputs->push_back(def);
  int n = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < n; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, 0);
    if (!name || !*name) continue;
    AudioOutput out;
    out.name = name;
    outputs->push_back(out);
  }
  return true;
}

// Tests an output by opening and closing it at once; no sound is queued.
bool TryOpenAudioOutput(const AudioOutput& output) {
  OutputsAudioScope scope;
  if (!scope.started()) return false;
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  // A null name lets SDL choose the default, so def.name is only for display. Any format change is
  // accepted, as the test asks only whether the device opens.
  SDL_AudioDeviceID dev =
      SDL_OpenAudioDevice(output.isDefault ? nullptr : output.name.c_str(), 0, &want, &have, SDL_AUDIO_ALLOW_ANY_CHANGE);
  if (dev == 0) {
    NoteOutputError(detail::TakeSoundSystemError(SDL_GetError()));
    return false;
  }
  SDL_CloseAudioDevice(dev);
  return true;
}

std::string AudioOutputError() {
  std::lock_guard<std::mutex> lock(g_outputErrorLock);
  return g_outputError;
}

}  // namespace pl::audio
