// What the shell reads from the settings store (the Setupbox library's
// exported getters): the language, the speakers, the multisample choice,
// the settings record the dialog wrote and the settings folder. A getter answers false when
// the value is not there.
#pragma once

#include <cstdint>
#include <string>

#include "Setupbox/SetupboxApi.h"

class IKD_LauncherSettings {
 public:
  virtual ~IKD_LauncherSettings() = default;
  virtual bool GetLanguageID(uint32_t* id) = 0;
  virtual bool GetSpeakersConfiguration(uint32_t* configuration) = 0;
  virtual bool GetVideoMultiSampleQuality(uint32_t* quality) = 0;
  // Null when there is no record.
  virtual const SGameSettings* GetGameSettingsStruct() = 0;
  // The player's settings folder; false when the store has none (it was
  // never configured, as in tests).
  virtual bool GetApplicationDataPath(std::string*) { return false; }
};
