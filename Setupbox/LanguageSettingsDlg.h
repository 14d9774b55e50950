// CLanguageSettingsDlg: the language page: the dialog's and the game's language (LanguageID),
// kept in the "Language" section of Config.ini. For now the page carries
// the stored values through unchanged and puts its defaults back on
// DEFAULT; its controls are still to come. Each key: its name, the value
// taken when the file lacks it, the page's default.
#pragma once

#include "Setupbox/ConfigKeysPage.h"

class CLanguageSettingsDlg : public CConfigKeysPage {
 public:
  CLanguageSettingsDlg()
      : CConfigKeysPage(154, "Language",
                        {
                        {"LanguageID", "9", "9"},
                        }) {}
};
