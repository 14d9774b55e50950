// The settings store as the shell sees it: the neighbours' `launcher` slot
// over the Setupbox library's exported getters.
#pragma once

#include "gamelib/shell/app/IKD_LauncherSettings.h"

class CKD_LauncherSettingsAdapter : public IKD_LauncherSettings {
 public:
  // The one adapter (also the neighbours' default launcher slot).
  static CKD_LauncherSettingsAdapter* Instance();

  bool GetLanguageID(uint32_t* id) override { return ::GetLanguageID(id); }
  bool GetSpeakersConfiguration(uint32_t* c) override { return ::GetSpeakersConfiguration(c); }
  bool GetVideoMultiSampleQuality(uint32_t* q) override { return ::GetVideoMultiSampleQuality(q); }
  const SGameSettings* GetGameSettingsStruct() override { return ::GetGameSettingsStruct(); }
  bool GetApplicationDataPath(std::string* folder) override;
};
