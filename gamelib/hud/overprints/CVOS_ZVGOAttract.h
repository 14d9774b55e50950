// CVOS_ZVGOAttract ("Menu\GO_Attract."): the overprint of the attract
// demo: the lap of the rider the camera follows against the race's laps,
// and a box of three standings rows around that rider's place, refreshed
// every five seconds.
#pragma once

#include <cstdint>

#include "gamelib/hud/gadgets/CKD_ZOGOLapCount.h"
#include "gamelib/hud/pages/CKD_ZVGOStartingGridItem.h"
#include "gamelib/hud/pages/CRXAfterRaceCamera.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"

class CVOS_ZVGOAttract : public CRXAfterRaceCamera {
 public:
  static constexpr int kRows = 3;
  static constexpr float kRefreshSeconds = 5.0f;

  explicit CVOS_ZVGOAttract(CKD_ZFlashFile* movie);

  bool InitWindow(int initParameter) override;
  void Update(float dt) override;
  void ViewRegisterObj(CKD_ZPlacedObj* object) override;
  void OnEvent(IObject* sender, int32_t code, int32_t data) override;

  // The first place the box shows around place p of a race of `count`.
  static int32_t FirstPlaceShown(int32_t place, int32_t count);
  // Fills the three rows around place p.
  void FillAround(int32_t place);

  CKD_ZVGOStartingGridItem& Row(int i) { return m_aoRows[i]; }
  CKD_ZOGOLapCount& LapCount() { return m_oLapCount; }
  CVOS_ZOText& LapTotal() { return m_oLapTotal; }

 private:
  CKD_ZOGOLapCount m_oLapCount;
  CVOS_ZOText m_oLapTotal{"TXT_laptotal"};
  CKD_ZVGOStartingGridItem m_aoRows[kRows];
  float m_fRefresh = 0.0f;
};
