// CKD_ZVGOVsClock ("Menu\sc_overprint_tattack.", "Menu\sc_overprint_tattack_mp."):
// the time attack's HUD: track map, current, ghost and record laps, the
// remaining time of a timed run (the elapsed time without a limit), the
// sector gaps to the ghost and the session's best, the invalid-lap
// notice, curve signs, damage, the main message, autodrive and, for four
// seconds after the player beats the record, the record message
// "TXT_queue". The current, record and ghost laps follow the "Timing"
// option. It has no flags.
#pragma once

#include "gamelib/hud/overprints/CKD_RaceOverprint.h"
#include "gamelib/hud/gadgets/CKD_ZOGOBestSplitTime.h"
#include "gamelib/hud/gadgets/CKD_ZOGOCurrentLapTime.h"
#include "gamelib/hud/gadgets/CKD_ZOGODifference.h"
#include "gamelib/hud/gadgets/CKD_ZOGODifferenceTimeAttack.h"
#include "gamelib/hud/gadgets/CKD_ZOGOGhostLapTime.h"
#include "gamelib/hud/gadgets/CKD_ZOGOLapCount.h"
#include "gamelib/hud/gadgets/CKD_ZOGORecordLapTime.h"
#include "gamelib/hud/gadgets/CKD_ZOGOTime.h"
#include "gamelib/hud/gadgets/CKD_ZOGOTrackMap.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_Autodrive.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_BlackFade.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_DamageStatus.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_InvalidLap.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_MainMessage.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_SignMng.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_WrongWay.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"

class CKD_ZVGOVsClock : public CKD_RaceOverprint {
 public:
  static constexpr float kRecordMessageSeconds = 4.0f;

  explicit CKD_ZVGOVsClock(CKD_ZFlashFile* movie);
  ~CKD_ZVGOVsClock() override;

  bool InitWindow(int initParameter) override;
  void CloseWindow() override;
  void Update(float dt) override;
  void ViewRegisterObj(CKD_ZPlacedObj* object) override;

  // What the remaining-time display shows: the time left of a limit, else
  // the elapsed time.
  static float RemainingTimeShown(float limit, float elapsed);

  CKD_ZOGOTime& RemainingTime() { return m_oRemaining; }
  CKD_ZOGOCurrentLapTime& CurrentLap() { return m_oCurrentLap; }
  CKD_ZOGOGhostLapTime& GhostLap() { return m_oGhostLap; }
  CKD_ZOGORecordLapTime& RecordLap() { return m_oRecordLap; }
  CVOS_ZOText& RecordMessage() { return m_oQueue; }
  CKD_ZOGOTrackMap& TrackMap() { return m_oTrackMap; }

 protected:
  void OnOptionsChanged() override;
  void OnRaceEvent(int32_t code, int32_t data) override;

 private:
  void ApplyTimingOption();

  CKD_ZOGOTrackMap m_oTrackMap;
  CKD_ZOGOCurrentLapTime m_oCurrentLap;
  CKD_ZOGOGhostLapTime m_oGhostLap;
  CKD_ZOGOLapCount m_oLapCount;
  CKD_ZOGO_WrongWay m_oWrongWay;
  CKD_ZOGOBestSplitTime m_oBestSplit{"MOV_difference"};
  CKD_ZOGO_BlackFade m_oBlackFade;
  CKD_ZOGORecordLapTime m_oRecordLap;
  CKD_ZOGOTime m_oRemaining{"MOV_time_rem"};
  CKD_ZOGO_InvalidLap m_oInvalidLap;
  CKD_ZOGO_SignMng m_oSigns;
  CKD_ZOGO_DamageStatus m_oDamage;
  CKD_ZOGODifference m_oDifference{false};
  CKD_ZOGODifference m_oGhostDifference{true};
  CKD_ZOGO_MainMessage m_oMainMessage;
  CKD_ZOGO_Autodrive m_oAutodrive;
  CKD_ZOGODifferenceTimeAttack m_oSectorGaps;
  CVOS_ZOText m_oQueue{"TXT_queue"};
  float m_fRecordTimer = 0.0f;
  bool m_bRecordArmed = false;
};
