// CKD_ZOGO_FlagMng: the marshal flags, a view plug-in over eight flag
// images and the yellow-tab and penalty clips with the player's race
// number. One track flag at a time (yellow before blue, white, green and
// chequered) and one rider flag (black before yellow tab before penalty);
// a new penalty shows for five seconds, a pending one for as long as it
// is pending.
#pragma once

#include <cstdint>

#include "gamelib/hud/gadgets/CKD_ZOGOFlag.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"
#include "libs/plyxplayer/ZPlugin.h"

class IKD_HudVehicle;

class CKD_ZOGO_FlagMng : public CKD_ZPlugin {
 public:
  enum EFlag { kYellow, kGreen, kBlue, kWhite, kChequered, kBlack, kYellowTab, kPenalty, kFlagCount };

  CKD_ZOGO_FlagMng();
  void Update(float dt) override;
  bool ViewRegisterObj(CKD_ZPlacedObj* object) override;

  void SetVehicle(const IKD_HudVehicle* vehicle);
  CKD_ZOGOFlag& Flag(int which) { return m_aoFlags[which]; }
  CKD_ZMovieInterface& TabClip() { return m_oTabClip; }
  CKD_ZMovieInterface& PenaltyClip() { return m_oPenaltyClip; }
  CVOS_ZOText& TabNumber() { return m_oTabNumber; }

 private:
  class NumberClip : public CKD_ZMovieInterface {
   public:
    NumberClip(const char* name, CVOS_ZOText* text) : CKD_ZMovieInterface(name), m_poText(text) {}
    bool OnPlaceObject(CKD_ZPlacedObj* object) override { return m_poText->Bind(object); }

   private:
    CVOS_ZOText* m_poText;
  };
  void Show(int flag, bool on);
  void ShowClip(CKD_ZMovieInterface& clip, bool on);

  const IKD_HudVehicle* m_poVehicle = nullptr;
  CKD_ZOGOFlag m_aoFlags[kFlagCount] = {CKD_ZOGOFlag("IMG_fyellow"), CKD_ZOGOFlag("IMG_fgreen"),
                                        CKD_ZOGOFlag("IMG_fblue"),   CKD_ZOGOFlag("IMG_fwhite"),
                                        CKD_ZOGOFlag("IMG_fscacchi"), CKD_ZOGOFlag("IMG_fblack"),
                                        CKD_ZOGOFlag("IMG_fytab"),   CKD_ZOGOFlag("IMG_fpenality")};
  CVOS_ZOText m_oTabNumber{"TXT_number"};
  CVOS_ZOText m_oPenaltyNumber{"TXT_number"};
  NumberClip m_oTabClip{"MOV_fytab", &m_oTabNumber};
  NumberClip m_oPenaltyClip{"MOV_fpenality", &m_oPenaltyNumber};
  float m_fPenaltyTimer = 0.0f;
  bool m_bPenaltyShown = false;
};
