// What a settings page needs of the dialog it sits in: the string tables,
// the device lists, the Config.ini path and the game settings record. The
// settings dialog's main window implements it; a page finds it as its
// parent window when it attaches.
#pragma once

#include <string>

#include "Setupbox/SetupboxApi.h"

class CKD_Localizator;
class CDevprobe;

class ISettingsHost {
 public:
  virtual ~ISettingsHost() = default;
  virtual CKD_Localizator* GetLocalizator() = 0;
  virtual CDevprobe* GetDevprobe() = 0;
  virtual const std::string& GetConfigIniPath() const = 0;
  // The record the graphics and network pages edit; stored as Settings.dat
  // when the player confirms.
  virtual SGameSettings* GetSettingsRecord() = 0;
};
