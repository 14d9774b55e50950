// CKD_ZVLoadingChExit: the loading page on the way out of a challenge:
// whether it was a challenge or a tutorial, the challenge just run, its
// help and the medal won (none: no medal and no result text).
#pragma once

#include "gamelib/menus/front/CKD_ZVLoading.h"
#include "gamelib/menus/widgets/CVOS_ZOBitmap.h"

class CKD_ZVLoadingChExit : public CKD_ZVLoading {
 public:
  static constexpr int kMedalItems = 4;

  explicit CKD_ZVLoadingChExit(CKD_ZFlashFile* movie);

  void ViewRegisterObj(CKD_ZPlacedObj* object) override;

  CVOS_ZOText& Mode() { return m_oMode; }
  CVOS_ZOText& Result() { return m_oResult; }
  CVOS_ZOBitmap& Medal() { return m_oMedal; }

 private:
  CVOS_ZOText m_oMode{"TXT_ch_mode"};
  CVOS_ZOText m_oName{"TXT_chname"};
  CVOS_ZOText m_oInfo{"TXT_info"};
  CVOS_ZOText m_oResult{"TXT_result"};
  CVOS_ZOBitmap::CKD_ZOBitmapData m_aoItems[kMedalItems];
  CVOS_ZOBitmap m_oMedal{"IMG_medal"};
};
