// CAudioSettingsDlg: the audio page: output device, mute, voices and speakers, kept in the "Audio Configuration" section of Config.ini.
// For now the page carries the stored values through unchanged and puts its
// defaults back on DEFAULT; its controls are still to come.
#pragma once

#include "Setupbox/ConfigKeysPage.h"

class CAudioSettingsDlg : public CConfigKeysPage {
 public:
  CAudioSettingsDlg() : CConfigKeysPage(131, "Audio Configuration", {{"Mute", "0", "0"}, {"Voices", "32", "64"}, {"DeviceID", "0", "0"}, {"Speakers", "Stereo", "Stereo"}}) {}
};
