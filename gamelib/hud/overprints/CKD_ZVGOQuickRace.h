// CKD_ZVGOQuickRace ("Menu\SC_OverPrint_qr."): the HUD of a quick race,
// an instant race and the weekend's races: track map, position, current
// and best lap, lap count, wrong way, best split, black fade, main
// message, flags, curve signs, damage, the gap to the rider ahead,
// autodrive and the flag on the rider ahead. The current and best lap
// follow the "Timing" option.
#pragma once

#include "gamelib/hud/overprints/CKD_RaceOverprint.h"
#include "gamelib/hud/gadgets/CKD_ZOGOBestLapTime.h"
#include "gamelib/hud/gadgets/CKD_ZOGOBestSplitTime.h"
#include "gamelib/hud/gadgets/CKD_ZOGOCurrentLapTime.h"
#include "gamelib/hud/gadgets/CKD_ZOGODifference.h"
#include "gamelib/hud/gadgets/CKD_ZOGOLapCount.h"
#include "gamelib/hud/gadgets/CKD_ZOGOPosition.h"
#include "gamelib/hud/gadgets/CKD_ZOGOPreviousRiderFlag.h"
#include "gamelib/hud/gadgets/CKD_ZOGOTrackMap.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_Autodrive.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_BlackFade.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_DamageStatus.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_FlagMng.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_MainMessage.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_SignMng.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_WrongWay.h"

class CKD_ZVGOQuickRace : public CKD_RaceOverprint {
 public:
  explicit CKD_ZVGOQuickRace(CKD_ZFlashFile* movie);
  ~CKD_ZVGOQuickRace() override;

  bool InitWindow(int initParameter) override;
  void ViewRegisterObj(CKD_ZPlacedObj* object) override;

  CKD_ZOGOPosition& Position() { return m_oPosition; }
  CKD_ZOGOLapCount& LapCount() { return m_oLapCount; }
  CKD_ZOGOCurrentLapTime& CurrentLap() { return m_oCurrentLap; }
  CKD_ZOGOBestLapTime& BestLap() { return m_oBestLap; }
  CKD_ZOGOTrackMap& TrackMap() { return m_oTrackMap; }

 protected:
  void OnOptionsChanged() override;
  void ApplyTimingOption();

  CKD_ZOGOTrackMap m_oTrackMap;
  CKD_ZOGOPosition m_oPosition;
  CKD_ZOGOCurrentLapTime m_oCurrentLap;
  CKD_ZOGOBestLapTime m_oBestLap;
  CKD_ZOGOLapCount m_oLapCount;
  CKD_ZOGO_WrongWay m_oWrongWay;
  CKD_ZOGOBestSplitTime m_oBestSplit{"MOV_difference"};
  CKD_ZOGO_BlackFade m_oBlackFade;
  CKD_ZOGO_MainMessage m_oMainMessage;
  CKD_ZOGO_FlagMng m_oFlags;
  CKD_ZOGO_SignMng m_oSigns;
  CKD_ZOGO_DamageStatus m_oDamage;
  CKD_ZOGODifference m_oDifference{false};
  CKD_ZOGO_Autodrive m_oAutodrive;
  CKD_ZOGOPreviousRiderFlag m_oPreviousRider;
  // An online race's flag names the online players; the plain one otherwise.
  CKD_ZOGOPreviousRiderFlag* m_poOnlineRider = nullptr;
  CKD_ZOGOPreviousRiderFlag* m_poPreviousRider = &m_oPreviousRider;

 public:
  CKD_ZOGOPreviousRiderFlag& PreviousRider() { return *m_poPreviousRider; }
};
