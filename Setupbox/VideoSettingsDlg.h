// CVideoSettingsDlg: the video page: adapter, display mode and picture switches,
// kept in the "Video Configuration" section of Config.ini. For now the page carries
// the stored values through unchanged and puts its defaults back on
// DEFAULT; its controls are still to come. Each key: its name, the value
// taken when the file lacks it, the page's default.
#pragma once

#include "Setupbox/ConfigKeysPage.h"

class CVideoSettingsDlg : public CConfigKeysPage {
 public:
  CVideoSettingsDlg()
      : CConfigKeysPage(130, "Video Configuration",
                        {
                        {"DeviceID", "0", "0"},
                        {"VSync", "1", "1"},
                        {"Windowed", "1", "0"},
                        {"WideScreen", "1", "1"},
                        {"MultisampleQuality", "0", "0"},
                        {"Width", "640", "1024"},
                        {"Height", "480", "768"},
                        {"RefreshRate", "60", "60"},
                        }) {}
};
