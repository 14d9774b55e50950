// CKD_ZVGOQualifications ("Menu\SC_OverPrint_qual.", "Menu\SC_OverPrint_free."):
// the HUD of the weekend's timed sessions (free practice, qualifying,
// warm-up): track map, current lap, the pole time and the gap to it, the
// best lap, the session box with the fastest rider, position and lap,
// flags, curve signs, damage, wrong way, autodrive and the flag on the
// rider ahead. The current and best lap follow the "Timing" option.
#pragma once

#include "gamelib/hud/overprints/CKD_RaceOverprint.h"
#include "gamelib/hud/gadgets/CKD_ZOGOBestLapTime.h"
#include "gamelib/hud/gadgets/CKD_ZOGOCurrentLapTime.h"
#include "gamelib/hud/gadgets/CKD_ZOGODifferenceQual.h"
#include "gamelib/hud/gadgets/CKD_ZOGOLapCount.h"
#include "gamelib/hud/gadgets/CKD_ZOGOPoleDifference.h"
#include "gamelib/hud/gadgets/CKD_ZOGOPoleTime.h"
#include "gamelib/hud/gadgets/CKD_ZOGOPosition.h"
#include "gamelib/hud/gadgets/CKD_ZOGOPreviousRiderFlag.h"
#include "gamelib/hud/gadgets/CKD_ZOGOTrackMap.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_Autodrive.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_DamageStatus.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_FlagMng.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_MainMessage.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_SignMng.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_WrongWay.h"

class CKD_ZVGOQualifications : public CKD_RaceOverprint {
 public:
  explicit CKD_ZVGOQualifications(CKD_ZFlashFile* movie) : CKD_ZVGOQualifications(movie, true) {}
  ~CKD_ZVGOQualifications() override;

  bool InitWindow(int initParameter) override;
  void ViewRegisterObj(CKD_ZPlacedObj* object) override;

  CKD_ZOGOCurrentLapTime& CurrentLap() { return m_oCurrentLap; }
  CKD_ZOGOBestLapTime& BestLap() { return m_oBestLap; }
  CKD_ZOGOPoleTime& PoleTime() { return m_oPoleTime; }
  CKD_ZOGOPoleDifference& PoleDifference() { return m_oPoleDifference; }
  CKD_ZOGOPosition& Position() { return m_oPosition; }
  CKD_ZOGOTrackMap& TrackMap() { return m_oTrackMap; }
  CKD_ZOGOPreviousRiderFlag& PreviousRider() { return *m_poPreviousRider; }

 protected:
  // The superpole's overprint keeps the plain flag in every mode.
  CKD_ZVGOQualifications(CKD_ZFlashFile* movie, bool onlineFlag);
  void OnOptionsChanged() override;
  void ApplyTimingOption();

  CKD_ZOGOTrackMap m_oTrackMap;
  CKD_ZOGOCurrentLapTime m_oCurrentLap;
  CKD_ZOGO_MainMessage m_oMainMessage;
  CKD_ZOGO_SignMng m_oSigns;
  CKD_ZOGO_DamageStatus m_oDamage;
  CKD_ZOGO_FlagMng m_oFlags;
  CKD_ZOGOPosition m_oPosition;
  CKD_ZOGOLapCount m_oLapCount;
  CKD_ZOGO_WrongWay m_oWrongWay;
  CKD_ZOGOPoleTime m_oPoleTime;
  CKD_ZOGOBestLapTime m_oBestLap;
  CKD_ZOGOPoleDifference m_oPoleDifference;
  CKD_ZOGODifferenceQual m_oDifference;
  CKD_ZOGO_Autodrive m_oAutodrive;
  CKD_ZOGOPreviousRiderFlag m_oPreviousRider;
  // An online session's flag names the online players; the plain one otherwise.
  CKD_ZOGOPreviousRiderFlag* m_poOnlineRider = nullptr;
  CKD_ZOGOPreviousRiderFlag* m_poPreviousRider = &m_oPreviousRider;
};
