// CKD_ChallengeOverprint: what the three challenge HUDs share: track map,
// wrong way, autodrive, black fade, main message, flags, curve signs,
// damage, the count-down of the challenge's time and the flag on the
// rider ahead. The rev counter shows only while the "Gauge" option is on.
// The timed, acrobatics and braking challenges add their own gadgets.
#pragma once

#include <cstdint>

#include "gamelib/hud/overprints/CKD_RaceOverprint.h"
#include "gamelib/hud/gadgets/CKD_ZOGOPreviousRiderFlag.h"
#include "gamelib/hud/gadgets/CKD_ZOGOTimeCountDown.h"
#include "gamelib/hud/gadgets/CKD_ZOGOTrackMap.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_Autodrive.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_BlackFade.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_DamageStatus.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_FlagMng.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_MainMessage.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_SignMng.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_WrongWay.h"

struct SKD_HudSpeedTint;

class CKD_ChallengeOverprint : public CKD_RaceOverprint {
 public:
  explicit CKD_ChallengeOverprint(CKD_ZFlashFile* movie);

  bool InitWindow(int initParameter) override;
  void ViewRegisterObj(CKD_ZPlacedObj* object) override;

  CKD_ZOGOTimeCountDown& CountDown() { return m_oCountDown; }
  CKD_ZOGOTrackMap& TrackMap() { return m_oTrackMap; }
  CKD_ZOGOPreviousRiderFlag& PreviousRider() { return m_oPreviousRider; }

  // The timed challenge's pace tint for a speed (metres per second).
  static uint32_t SpeedTint(float speed, const SKD_HudSpeedTint& tint);

 protected:
  // The page's own gadgets, offered each placed object after the shared ones.
  virtual bool BindOwn(CKD_ZPlacedObj* /*object*/) { return false; }
  // The page's own set-up once the shared gadgets have the vehicle.
  virtual void SetUpOwn() {}

  CKD_ZOGOTrackMap m_oTrackMap;
  CKD_ZOGO_WrongWay m_oWrongWay;
  CKD_ZOGO_Autodrive m_oAutodrive;
  CKD_ZOGO_BlackFade m_oBlackFade;
  CKD_ZOGO_MainMessage m_oMainMessage;
  CKD_ZOGO_FlagMng m_oFlags;
  CKD_ZOGO_SignMng m_oSigns;
  CKD_ZOGO_DamageStatus m_oDamage;
  CKD_ZOGOTimeCountDown m_oCountDown;
  CKD_ZOGOPreviousRiderFlag m_oPreviousRider;
};
