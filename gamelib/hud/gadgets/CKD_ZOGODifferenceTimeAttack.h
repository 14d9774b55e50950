// CKD_ZOGODifferenceTimeAttack ("MOV_sector_gap"): the time-attack box.
// Each sector's time against the reference lap (the track record, from
// the second lap on the ghost) in green when faster, red when slower and
// yellow when equal; at the line the whole lap's gap; and the session's
// best lap.
#pragma once

#include <cstdint>

#include "gamelib/hud/gadgets/CKD_HudListener.h"
#include "gamelib/hud/gadgets/CKD_HudShowCycle.h"
#include "gamelib/hud/gadgets/CKD_ZOGOSplitTime.h"
#include "libs/plyxplayer/ZCallbackInterface.h"

class IKD_HudVehicle;

class CKD_ZOGODifferenceTimeAttack : public CKD_ZFrameInterface, public CKD_HudListener {
 public:
  // A sector's gap in three colours, with its label.
  class CKD_StyledTime : public CKD_ZMovieInterface {
   public:
    enum EColour { kRed, kGreen, kYellow };
    CKD_StyledTime(const char* name, uint16_t label);
    bool OnPlaceObject(CKD_ZPlacedObj* object) override;
    void Reset();
    void Show(float gap);
    CKD_ZOGOSplitTime& Time(int colour) { return m_aoTimes[colour]; }
    int GetShownColour() const { return m_iShown; }

   private:
    CVOS_ZOText m_oLabel{"TXT_sector"};
    CKD_ZOGOSplitTime m_aoTimes[3] = {CKD_ZOGOSplitTime("MOV_time_red"), CKD_ZOGOSplitTime("MOV_time_green"),
                                      CKD_ZOGOSplitTime("MOV_time_yellow")};
    int m_iShown = -1;
  };

  CKD_ZOGODifferenceTimeAttack();
  void OnFrame(float dt) override;
  bool OnPlaceObject(CKD_ZPlacedObj* object) override;
  void SetVehicle(const IKD_HudVehicle* vehicle);

  CKD_StyledTime& Sector(int i) { return m_aoSectors[i]; }
  CKD_StyledTime& Lap() { return m_oLap; }
  CKD_ZOGOTime& SessionBest() { return m_oBest; }
  CKD_HudShowCycle& Cycle() { return m_oCycle; }

 protected:
  void OnRaceEvent(int32_t code, int32_t data) override;
  void OnOptionsChanged() override;

 private:
  void Refresh();

  CKD_StyledTime m_aoSectors[3] = {CKD_StyledTime("MOV_sector1", 0), CKD_StyledTime("MOV_sector2", 1),
                                   CKD_StyledTime("MOV_sector3", 2)};
  CKD_StyledTime m_oLap{"MOV_lap_time_gap", 3};
  CKD_ZOGOTime m_oBest{"MOV_best_sess_time"};
  CVOS_ZOText m_oBestLabel{"TXT_lock_best_sess_time"};
  const IKD_HudVehicle* m_poVehicle = nullptr;
  int32_t m_iVehicleIndex = -1;
  float m_afSavedGhost[3] = {0.0f, 0.0f, 0.0f};
  int32_t m_iCheckpoint = -1;
  bool m_bGhostReference = false;
  CKD_HudShowCycle m_oCycle;
};
