// CKD_ZOGODifferenceQual ("MOV_checkpoint"): the qualifying box: the
// session clock, the player's last lap (not an out lap) and the session's
// fastest lap with its rider. The race sets the out-lap flag through the
// module-wide pointer when the player leaves the pit box.
#pragma once

#include <cstdint>

#include "gamelib/hud/gadgets/CKD_HudListener.h"
#include "gamelib/hud/gadgets/CKD_HudShowCycle.h"
#include "gamelib/hud/gadgets/CKD_ZOGOTime.h"
#include "libs/plyxplayer/ZCallbackInterface.h"
#include "libs/plyxplayer/ZTextEntry.h"

class IKD_HudVehicle;

class CKD_ZOGODifferenceQual : public CKD_ZFrameInterface, public CKD_HudListener {
 public:
  static constexpr int kNames = 27;

  CKD_ZOGODifferenceQual();
  ~CKD_ZOGODifferenceQual() override;
  void OnFrame(float dt) override;
  void OnBind() override;
  bool OnPlaceObject(CKD_ZPlacedObj* object) override;
  void SetVehicle(const IKD_HudVehicle* vehicle);

  void SetOutLap(bool outLap) { m_bOutLap = outLap; }
  // The box now on screen, null while none.
  static CKD_ZOGODifferenceQual* Current();

  CKD_ZOGOTime& SessionTime() { return m_oSessionTime; }
  CKD_ZOGOTime& LastLap() { return m_oLastLap; }
  CKD_ZOGOTime& FastestLap() { return m_oFastestLap; }
  CVOS_ZOText& Fastest() { return m_oFastest; }
  CKD_HudShowCycle& Cycle() { return m_oCycle; }

 protected:
  void OnRaceEvent(int32_t code, int32_t data) override;
  void OnOptionsChanged() override;

 private:
  const CKD_ZTextEntry& Name(int32_t index) const;

  CKD_ZOGOTime m_oSessionTime{"MOV_sesstime"};
  CKD_ZOGOTime m_oLastLap{"MOV_timelast"};
  CVOS_ZOText m_oFastest{"TXT_faster"};
  CKD_ZOGOTime m_oFastestLap{"MOV_bestlap"};
  const IKD_HudVehicle* m_poVehicle = nullptr;
  int32_t m_iVehicleIndex = -1;
  float m_fSessionBest = -1.0f;
  CKD_HudShowCycle m_oCycle;
  CKD_ZTextEntry m_aoNames[kNames + 1];
  bool m_bOutLap = false;
  int32_t m_iShownFastest = -2;
};
