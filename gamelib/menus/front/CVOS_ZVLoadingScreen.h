// CVOS_ZVLoadingScreen: the generic loading page. Over the loading base it
// shows one of the 23 loading tips, a different one every ten seconds
// (tips already shown in this run come last), and holds the quit dialog
// off while it is up.
#pragma once

#include <cstdint>

#include "gamelib/menus/front/CKD_ZVLoading.h"

class CVOS_ZVLoadingScreen : public CKD_ZVLoading {
 public:
  static constexpr int kTips = 23;

  explicit CVOS_ZVLoadingScreen(CKD_ZFlashFile* movie);
  ~CVOS_ZVLoadingScreen() override;

  void Update(float dt) override;
  void ViewRegisterObj(CKD_ZPlacedObj* object) override;

  CVOS_ZOText& Tip() { return m_oTip; }
  // The game flow's loading state sets it each time it is entered.
  static void SetShowTips(bool show);
  // The tip generator's seed (tests; the first tip otherwise seeds it
  // from the clock).
  static void SeedTips(int32_t seed);
  // A new run: every tip unused, the generator seeded again.
  static void ResetTips();

 private:
  void ShowTip();

  CVOS_ZOText m_oTip{"TVT_tip"};
  float m_fTipTime = 0.0f;
};
