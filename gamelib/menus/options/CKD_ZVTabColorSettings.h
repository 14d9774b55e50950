// CKD_ZVTabColorSettings: the colour page of the options
// ("Menu\op_color_pc"). It has no controls of its own: what it shows is the
// movie's; entering and leaving follow the tab-page protocol.
#pragma once

#include "gamelib/menus/base/CKD_ZVTabView.h"

class CKD_ZVTabColorSettings : public CKD_ZVTabView {
 public:
  explicit CKD_ZVTabColorSettings(CKD_ZFlashFile* movie) : CKD_ZVTabView(movie) {
    Info().SetId("TAB_OPTIONS_COLOUR_DESC", 0);
    PcButton(kConfirm).SetEnabled(true);
    PcButton(kBack).SetEnabled(true);
  }
};
