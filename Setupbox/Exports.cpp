// The exported C functions over the settings store.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "Setupbox/ProfileIni.h"
#include "Setupbox/SettingsStore.h"
#include "Setupbox/SetupboxApi.h"
#include "pl/file.h"

namespace {

const char kNotConfigured[] = "You need to call ShowConfigurationDialog before calling GetGameSettingsStruct!";
const char kVideo[] = "Video Configuration";
const char kAudio[] = "Audio Configuration";
// Resolutions the settings accept: up to the largest surface of a device.
constexpr int32_t kMinResolution = 1;
constexpr int32_t kMaxResolution = 16384;

// Gate for the getters that read the ini file: it wants both the configured flag and a path, and
// shows the message itself, so callers just return false.
bool Configured() {
  const sbx::StoreState& s = sbx::State();
  if (!s.configured || s.configIni.empty()) {
    sbx::ShowMessage(kNotConfigured);
    return false;
  }
  return true;
}

// On failure *out is left unwritten. A negative number in the file comes out as a large unsigned
// one: -1 becomes 4294967295.
bool ReadKey(const char* section, const char* key, int32_t def, uint32_t* out) {
  if (!Configured()) return false;
  *out = static_cast<uint32_t>(sbx::IniGetInt(sbx::State().configIni, section, key, def));
  return true;
}

}  // namespace

extern "C" {

// Returns the store's own record, not a copy, so what the caller writes there changes the shared
// settings. Unlike Configured, it does not ask for an ini path.
SBX_API SGameSettings* GetGameSettingsStruct() {
  sbx::StoreState& s = sbx::State();
  if (!s.configured) {
    sbx::ShowMessage(kNotConfigured);
    return nullptr;
  }
  return &s.record;
}

SBX_API bool GetVideoDeviceID(uint32_t* v) { return ReadKey(kVideo, "DeviceID", 0, v); }
SBX_API bool GetVideoVSyncState(uint32_t* v) { return ReadKey(kVideo, "VSync", 1, v); }
SBX_API bool GetVideoWindowedState(uint32_t* v) { return ReadKey(kVideo, "Windowed", 1, v); }
SBX_API bool GetVideoWideScreenState(uint32_t* v) { return ReadKey(kVideo, "WideScreen", 1, v); }
SBX_API bool GetVideoMultiSampleQuality(uint32_t* v) { return ReadKey(kVideo, "MultisampleQuality", 0, v); }
SBX_API bool GetVideoDeviceRefreshRate(uint32_t* v) { return ReadKey(kVideo, "RefreshRate", 60, v); }
SBX_API bool GetAudioHWAcceleration(uint32_t* v) { return ReadKey(kAudio, "HardwareAcceleration", 1, v); }
SBX_API bool GetAudioMute(uint32_t* v) { return ReadKey(kAudio, "Mute", 0, v); }
SBX_API bool GetAudioReverb(uint32_t* v) { return ReadKey(kAudio, "Reverb", 1, v); }
SBX_API bool GetAudioFast3D(uint32_t* v) { return ReadKey(kAudio, "Fast3d", 0, v); }
SBX_API bool GetAudioVoices(uint32_t* v) { return ReadKey(kAudio, "Voices", 32, v); }

SBX_API bool GetVideoDeviceResolution(uint32_t* width, uint32_t* height) {
  if (!Configured()) return false;
  const std::string& ini = sbx::State().configIni;
  int32_t w = 640, h = 480;
  // When Width overflows, the || skips reading Height; that is harmless, as both are replaced
  // below.
  const bool overflow = sbx::IniReadInt(ini, kVideo, "Width", &w) == sbx::IniInt::Overflow ||
                        sbx::IniReadInt(ini, kVideo, "Height", &h) == sbx::IniInt::Overflow;
  // A damaged or hand-edited file must not start the engine with a back
  // buffer no device can hold: such a resolution falls back to 640 x 480.
  if (overflow || w < kMinResolution || h < kMinResolution || w > kMaxResolution || h > kMaxResolution) {
    // Width and height are replaced together, so 1920 x 0 gives 640 x 480 and not 1920 x 480. The
    // call still succeeds, because the caller has a usable size.
    sbx::ShowMessage("The resolution in Config.ini cannot be used; 640 x 480 is used instead.");
    *width = 640;
    *height = 480;
    return true;
  }
  *width = static_cast<uint32_t>(w);
  *height = static_cast<uint32_t>(h);
  return true;
}

// Gives the position of the stored name in kNames, so "5.1" yields 4. The comparison heeds case,
// and a name not in the table yields 0xFFFFFFFF with a result of true; callers must check for that
// value.
SBX_API bool GetSpeakersConfiguration(uint32_t* config) {
  if (!Configured()) return false;
  std::string text = sbx::IniGetString(sbx::State().configIni, kAudio, "Speakers", "Stereo");
  if (text.size() > 31) text.resize(31);
  static const char* const kNames[] = {"Mono", "Stereo", "Headphones", "Surround", "5.1", "7.1"};
  *config = 0xFFFFFFFFu;
  for (uint32_t i = 0; i < 6; ++i)
    if (text == kNames[i]) *config = i;
  return true;
}

// Translates the stored language number into another numbering: 16 becomes 1 and 7 becomes 3. A
// number without a row, such as the 9 the language page can store, gives 0.
SBX_API bool GetLanguageID(uint32_t* id) {
  if (!Configured()) return false;
  int32_t stored = sbx::IniGetInt(sbx::State().configIni, "Language", "LanguageID", 0);
  static const struct {
    int32_t stored;
    uint32_t index;
  } kMap[] = {{16, 1}, {12, 2}, {7, 3}, {10, 4}, {22, 8}, {17, 9}, {21, 10}, {25, 11}, {5, 12}};
  *id = 0;
  for (const auto& m : kMap)
    if (m.stored == stored) *id = m.index;
  return true;
}

// Works in two steps: a call with a null buffer only reports the length, and a second one copies.
// *length is the room on entry and the full path length on return, so room for 8 with a path of 20
// copies 8 bytes and reports 20. No terminating zero is written or counted.
SBX_API bool GetApplicationDataPath(char** buffer, uint32_t* length) {
  if (!Configured()) return false;
  const std::string& folder = sbx::State().folder;
  if (buffer && *buffer && length) {
    size_t n = *length < folder.size() ? *length : folder.size();
    std::memcpy(*buffer, folder.data(), n);
  }
  if (length) *length = static_cast<uint32_t>(folder.size());
  return true;
}

// Looks in the current directory, so the answer depends on where the process stands when it calls.
// A path of 2048 bytes or more is reported as not found.
SBX_API bool CheckForModulePresence(const char* fileName) {
  std::string dir;
  if (!fileName || !pl::GetCurrentDir(&dir)) {
    sbx::ShowMessage("Allocation error!");
    return false;
  }
  if (dir.empty() || dir.back() != '/') dir += '/';
  const std::string path = dir + fileName;
  if (path.size() < 2048 && pl::FileExists(path.c_str())) return true;
  char msg[4200];
  std::snprintf(msg, sizeof msg, "Filename [%s] not found at path [%s]!", fileName, dir.c_str());
  sbx::ShowMessage(msg);
  return false;
}

// Checks that each name in a semicolon-separated list is mapped into the process, and stops with a
// message at the first that is not. strtok writes zeros into moduleList, so the caller must pass a
// writable string and not count on it afterwards.
SBX_API bool CheckForLoadedModules(uint32_t processId, char* moduleList) {
  if (!moduleList) return false;
  char mapsPath[64];
  std::snprintf(mapsPath, sizeof mapsPath, "/proc/%u/maps", processId);
  std::ifstream maps(mapsPath);
  if (!maps) return false;
  // Base names of every file mapped into the process.
  std::string all, line;
  while (std::getline(maps, line)) {
    size_t slash = line.rfind('/');
    // Only mappings with an absolute path are taken; entries such as [heap] have none.
    if (slash != std::string::npos && line.find(" /") != std::string::npos)
      {
      all += '\n';
      all += line.substr(slash + 1);
    }
  }
  // With this last newline every name stands between two newlines, which the search below needs to
  // find where a name ends.
  all += "\n";
  for (char* name = std::strtok(moduleList, ";"); name; name = std::strtok(nullptr, ";")) {
    if (!*name) continue;
    bool found = false;
    size_t pos = 0;
    const size_t n = std::strlen(name);
    while (!found && (pos = all.find('\n', pos)) != std::string::npos) {
      ++pos;
      size_t end = all.find('\n', pos);
      if (end == std::string::npos) break;
      // The length must match as well, so "libfoo" does not match "libfoo.so". Case is ignored.
      found = end - pos == n && strncasecmp(all.c_str() + pos, name, n) == 0;
    }
    if (!found) {
      char msg[512];
      std::snprintf(msg, sizeof msg, "Error Module : %s not loaded!", name);
      sbx::ShowMessage(msg);
      return false;
    }
  }
  return true;
}

}  // extern "C"
