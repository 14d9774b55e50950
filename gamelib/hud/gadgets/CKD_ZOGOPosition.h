// CKD_ZOGOPosition ("MOV_POSITION"): the player's place and the number of
// riders. In races it follows the race position at once; in weekend
// practice and qualifying and the online championship's qualifying it
// reads the session ranking once a second. A change of place pushes the
// overtaking advices.
#pragma once

#include <cstdint>

#include "gamelib/hud/gadgets/CKD_HudListener.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"
#include "libs/plyxplayer/ZCallbackInterface.h"

class IKD_HudVehicle;

class CKD_ZOGOPosition : public CKD_ZMovieInterface, public CKD_HudListener {
 public:
  CKD_ZOGOPosition();
  bool WantsFrame() const override { return true; }
  void OnFrame(float dt) override;
  bool OnPlaceObject(CKD_ZPlacedObj* object) override;

  void SetUp(const IKD_HudVehicle* vehicle, void* page);
  int32_t GetShownPosition() const { return m_iShown; }
  CVOS_ZOText& Position() { return m_oPosition; }
  CVOS_ZOText& Total() { return m_oTotal; }

 protected:
  void OnOptionsChanged() override;

 private:
  bool IsRankingMode() const;
  void Advise(int32_t change);

  CVOS_ZOText m_oPosition{"TXT_yourpos"};
  CVOS_ZOText m_oTotal{"TXT_totalpos"};
  int32_t m_iShown = -1;
  const IKD_HudVehicle* m_poVehicle = nullptr;
  int32_t m_iVehicleIndex = -1;
  float m_fAccumulator = 1.0f;
  uint8_t m_uPitCopy = 0;
};
