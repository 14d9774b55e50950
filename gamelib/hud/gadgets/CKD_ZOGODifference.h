// CKD_ZOGODifference ("MOV_checkpoint"): the race information box. After
// each of the player's checkpoints it slides in with the gaps to the rider
// ahead and behind (with their names), to his best lap and to the ghost,
// his last and best laps, the leader and the session's fastest rider; the
// riders who fell are announced one by one, the latest first. In ghost
// mode the gaps ahead and behind stay empty.
#pragma once

#include <cstdint>

#include "gamelib/hud/gadgets/CKD_HudListener.h"
#include "gamelib/hud/gadgets/CKD_HudShowCycle.h"
#include "gamelib/hud/gadgets/CKD_ZOGOBestSplitTime.h"
#include "gamelib/hud/gadgets/CKD_ZOGOGhostSplitTime.h"
#include "gamelib/hud/gadgets/CKD_ZOGONamedSplitTime.h"
#include "libs/plyxplayer/ZCallbackInterface.h"
#include "libs/plyxplayer/ZTextEntry.h"

class IKD_HudVehicle;

class CKD_ZOGODifference : public CKD_ZFrameInterface, public CKD_HudListener {
 public:
  static constexpr int kNames = 27;
  static constexpr int kFallQueue = 8;

  explicit CKD_ZOGODifference(bool ghostMode = false);

  void OnFrame(float dt) override;
  void OnBind() override;
  bool OnPlaceObject(CKD_ZPlacedObj* object) override;

  void SetVehicle(const IKD_HudVehicle* vehicle);
  CKD_HudShowCycle& Cycle() { return m_oCycle; }
  CKD_ZOGOBestSplitTime& OwnGap() { return m_oOwnGap; }
  CKD_ZOGONamedSplitTime& Ahead() { return m_oAhead; }
  CKD_ZOGONamedSplitTime& Behind() { return m_oBehind; }
  CKD_ZOGOTime& LastLap() { return m_oLastLap; }
  CKD_ZOGOTime& BestLap() { return m_oBestLap; }
  CVOS_ZOText& Leader() { return m_oLeader; }
  CVOS_ZOText& Fastest() { return m_oFastest; }
  CVOS_ZOText& FallText() { return m_oFallText; }
  int32_t GetFallCount() const { return m_iFalls; }

 protected:
  void OnRaceEvent(int32_t code, int32_t data) override;
  void OnOptionsChanged() override { ApplyOptions(); }

 private:
  class FallClip : public CKD_ZMovieInterface {
   public:
    explicit FallClip(CVOS_ZOText* text) : CKD_ZMovieInterface("MOV_fall"), m_poText(text) {}
    bool OnPlaceObject(CKD_ZPlacedObj* object) override { return m_poText->Bind(object); }

   private:
    CVOS_ZOText* m_poText;
  };
  void ApplyOptions();
  void ShowBestLap(const SKD_RaceTimeRecord& times);
  const CKD_ZTextEntry& Name(int32_t index) const;

  CKD_ZOGOBestSplitTime m_oOwnGap{"MOV_difference"};
  CKD_ZOGOGhostSplitTime m_oGhostGap{"MOV_diff_ghost"};
  CKD_ZOGONamedSplitTime m_oAhead{"MOV_next"};
  CKD_ZOGONamedSplitTime m_oBehind{"MOV_previous"};
  CKD_ZOGOTime m_oLastLap{"MOV_timelast"};
  CKD_ZOGOTime m_oBestLap{"MOV_bestlap"};
  CVOS_ZOText m_oLeader{"TXT_lead"};
  CVOS_ZOText m_oFastest{"TXT_faster"};
  int32_t m_iLastLeader = -1;
  float m_fGapAhead = 0.0f;
  int32_t m_iLapDifference = 0;
  float m_fGapBehind = 0.0f;
  bool m_bGhostMode;
  bool m_bWaitingBehind = false;
  int32_t m_iOwnCheckpoint = 0;
  int32_t m_iOwnLaps = 0;
  float m_fOwnClock = 0.0f;
  const IKD_HudVehicle* m_poVehicle = nullptr;
  int32_t m_iVehicleIndex = -1;
  CKD_HudShowCycle m_oCycle;
  float m_fSessionBest = -1.0f;
  CKD_ZTextEntry m_aoNames[kNames + 1];
  CVOS_ZOText m_oFallText{"TXT_fall"};
  FallClip m_oFallClip{&m_oFallText};
  uint8_t m_auFalls[kFallQueue] = {};
  int32_t m_iFalls = 0;
  bool m_bFallStarted = false;
};
