/*
 * Answers the backend interface from the pl graphics and sound functions, and supplies the shared
 * instance the info classes use when they are given no backend.
 */
#include "devprobe/DevprobeBackend.h"

namespace {

class DevprobeSystemBackend final : public IDevprobeBackend {
 public:
  bool ListAdapters(std::vector<pl::gfx::GLAdapter>* adapters) override {
    *adapters = pl::gfx::ListGLAdapters();
    return !adapters->empty();
  }
  bool ListModes(std::vector<pl::gfx::DisplayMode>* modes) override { return pl::gfx::ListDisplayModes(modes); }
  bool ListOutputs(std::vector<pl::audio::AudioOutput>* outputs) override {
    return pl::audio::ListAudioOutputs(outputs);
  }
  bool OpenOutput(const pl::audio::AudioOutput& output) override { return pl::audio::TryOpenAudioOutput(output); }
  std::string OutputError() override { return pl::audio::AudioOutputError(); }
};

}  // namespace

IDevprobeBackend& SystemDevprobeBackend() {
  // Built on the first call and kept until the program exits, so pointers to it stay usable.
  static DevprobeSystemBackend backend;
  return backend;
}
