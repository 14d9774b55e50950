// Fuzzes the settings save: arbitrary bytes loaded as a settings image, and
// a valid image (five controllers with bindings) patched at places the
// input chooses, so that the binding sizes, the switcher's device and the
// volumes are reached. A load either fails whole or leaves volumes within
// 0 to 10 tenths and binding sizes within the buffer.
//
// Input: the whole input is loaded as an image; then each group of four
// bytes (offset in three, value in one) patches the valid image, which is
// loaded too.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "gamelib/shell/saves/CVOSSettings.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"

namespace {

// An input manager that keeps private data per map and has two pads.
class CFuzzInput : public IKD_InputActions {
 public:
  bool LoadActionMap(const char*, const char*, int32_t, int32_t) override { return true; }
  bool ReloadActionMap(const char*, const char*, int32_t) override { return true; }
  bool SwapDevice(const char*, int32_t, int32_t) override { return true; }
  int32_t GetMapDevice(const char*, int32_t index) override { return index; }
  const int32_t* GetActionByHash(int32_t, uint64_t) override { return nullptr; }
  bool GetPrivateDataSize(const char*, int32_t index, uint32_t* size) override {
    *size = static_cast<uint32_t>(m_data[index].size());
    return true;
  }
  bool GetPrivateData(const char*, int32_t index, void* buffer, uint32_t capacity) override {
    const std::vector<uint8_t>& d = m_data[index];
    if (d.size() > capacity) return false;
    if (!d.empty()) std::memcpy(buffer, d.data(), d.size());
    return true;
  }
  bool SetPrivateData(const char*, int32_t index, const void* buffer, uint32_t size) override {
    if (size > CVOSSettings::SControllerConfig::kBindingBytes) std::abort();  // an overread
    const auto* b = static_cast<const uint8_t*>(buffer);
    m_data[index].assign(b, b + size);
    return true;
  }
  bool IsDeviceConnected(int32_t pad) override { return pad < 2; }
  void EnableMotors(int32_t, bool) override {}

  std::map<int32_t, std::vector<uint8_t>> m_data;
};

class CFuzzLauncher : public IKD_LauncherSettings {
 public:
  bool GetLanguageID(uint32_t*) override { return false; }
  bool GetSpeakersConfiguration(uint32_t*) override { return false; }
  bool GetVideoMultiSampleQuality(uint32_t*) override { return false; }
  const SGameSettings* GetGameSettingsStruct() override { return nullptr; }
};

struct SState {
  CFuzzInput input;
  CFuzzLauncher launcher;
  CVOSSettings* settings = nullptr;
  std::vector<uint8_t> image;
  SState() {
    Shell::SNeighbours n{};
    n.input = &input;
    n.launcher = &launcher;
    Shell::InstallNeighbours(n);
    settings = new CVOSSettings();
    settings->LoadControllerScripts(3);
    for (int32_t i = 0; i <= 4; ++i) input.m_data[i].assign(8 + 4 * i, static_cast<uint8_t>(i));
    image.resize(settings->GetSize(0));
    if (!settings->Save(0, image.data(), static_cast<uint32_t>(image.size()), nullptr)) std::abort();
  }
};

void Check(CVOSSettings& s) {
  for (int v = 0; v < CVOSSettings::kVolumes; ++v)
    if (s.GetVolume(v) > 10) std::abort();
  for (uint8_t c = 0; c < CVOSSettings::SControllerConfigContainer::kConfigs; ++c)
    if (s.GetCurrent().m_oControllers.GetConfig(c)->m_uBindingSize > CVOSSettings::SControllerConfig::kBindingBytes)
      std::abort();
}

}  // namespace

namespace {

// The settings' own save of the valid image, and a few patches of it
// (offset in three bytes, value in one) to its first bytes.
void WriteSeeds(const char* dir) {
  SState state;
  fuzzseeds::Write(dir, "settings.sav", state.image);
  fuzzseeds::Write(dir, "patches", {0, 0, 0, 0xFF, 8, 0, 0, 3, 40, 0, 0, 0x7F});
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static SState* state = new SState();
  CVOSSettings& s = *state->settings;
  if (s.Load(0, data, static_cast<uint32_t>(size), nullptr)) Check(s);
  Check(s);

  std::vector<uint8_t> patched = state->image;
  for (size_t i = 0; i + 4 <= size; i += 4) {
    const size_t at = (data[i] | data[i + 1] << 8 | static_cast<size_t>(data[i + 2]) << 16) % patched.size();
    patched[at] = data[i + 3];
  }
  if (s.Load(0, patched.data(), static_cast<uint32_t>(patched.size()), nullptr)) Check(s);
  Check(s);
  return 0;
}
