// CKD_ZOGOLapCount ("MOV_LAP"): the lap the player is on and the race's
// lap count. Challenges and tutorials count from their start lap; the
// online championship's qualifying counts one less.
#pragma once

#include <cstdint>

#include "gamelib/hud/gadgets/CKD_HudListener.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"
#include "libs/plyxplayer/ZCallbackInterface.h"

class IKD_HudVehicle;

class CKD_ZOGOLapCount : public CKD_ZMovieInterface, public CKD_HudListener {
 public:
  CKD_ZOGOLapCount();
  bool WantsFrame() const override { return true; }
  void OnFrame(float dt) override;
  bool OnPlaceObject(CKD_ZPlacedObj* object) override { return m_oLap.Bind(object) || m_oTotal.Bind(object); }

  void SetUp(const IKD_HudVehicle* vehicle, void* page);
  int32_t GetShownLap() const { return m_iShown; }
  int32_t GetOffset() const { return m_iOffset; }
  CVOS_ZOText& Lap() { return m_oLap; }
  CVOS_ZOText& Total() { return m_oTotal; }

 protected:
  void OnOptionsChanged() override;

 private:
  CVOS_ZOText m_oLap{"TXT_LAP"};
  CVOS_ZOText m_oTotal{"TXT_TOTALLAP"};
  int32_t m_iShown = -1;
  const IKD_HudVehicle* m_poVehicle = nullptr;
  int32_t m_iVehicleIndex = -1;
  int32_t m_iOffset = 0;
};
