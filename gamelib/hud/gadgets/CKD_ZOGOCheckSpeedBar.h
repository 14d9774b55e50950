// CKD_ZOGOCheckSpeedBar ("MOV_CHECKSPEED"): the speed check of a challenge:
// a bar of the bike's speed against the check's full scale, a marker at the
// current limit, the distance to the next check point and the limit as
// numbers. Hidden while no check is running.
#pragma once

#include <cstdint>

#include "gamelib/hud/gadgets/CKD_ZOGO_GenericChallengeObject.h"
#include "gamelib/menus/gadgets/CKD_ZOGOImage.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"

class IKD_HudVehicle;

class CKD_ZOGOCheckSpeedBar : public CKD_ZOGO_GenericChallengeObject {
 public:
  CKD_ZOGOCheckSpeedBar();
  bool WantsFrame() const override { return true; }
  void OnFrame(float dt) override;
  bool OnPlaceObject(CKD_ZPlacedObj* object) override;

  // maximum: the challenge's top speed in metres per second.
  void SetUp(const IKD_HudVehicle* vehicle, void* page, float maximum);
  CKD_ZOGOImage& Bar() { return m_oBar; }
  CKD_ZOGOImage& Marker() { return m_oLimit; }
  CVOS_ZOText& Distance() { return m_oDistance; }
  CVOS_ZOText& Limit() { return m_oLimitText; }
  CVOS_ZOText& SpeedUnit() { return m_oSpeedUnit; }
  CVOS_ZOText& Unit() { return m_oUnit; }

 private:
  const IKD_HudVehicle* m_poVehicle = nullptr;
  CKD_ZOGOImage m_oBar{"SHP_barra"};
  CKD_ZOGOImage m_oLimit{"SHP_limit"};
  bool m_bKm = true;
  float m_fFullScale = 0.0f;
  float m_fFactor = 3.6f;
  CVOS_ZOText m_oDistance{"TXT_dist"};
  CVOS_ZOText m_oLimitText{"TXT_limit"};
  CVOS_ZOText m_oSpeedUnit{"TXT_sppedunit"};
  CVOS_ZOText m_oUnit{"TXT_unit"};
  int32_t m_iShownDistance = -1;
  int32_t m_iShownLimit = -1;
};
