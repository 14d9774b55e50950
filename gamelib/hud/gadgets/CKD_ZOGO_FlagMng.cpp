/*
 * Chooses at most one track flag and one rider flag from the vehicle's state each frame, then
 * switches the images and number clips to match. SetVehicle looks up the race number for both
 * clips. The two number texts share one object name, so each is bound through its own clip.
 */
#include "gamelib/hud/gadgets/CKD_ZOGO_FlagMng.h"

#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"
#include "gamelib/hud/gadgets/IKD_HudVehicle.h"
#include "libs/plyxplayer/ZPlacedObj.h"

CKD_ZOGO_FlagMng::CKD_ZOGO_FlagMng() : CKD_ZPlugin(nullptr) {
  m_oTabNumber.SetTextMode(2);
  m_oPenaltyNumber.SetTextMode(2);
}

void CKD_ZOGO_FlagMng::SetVehicle(const IKD_HudVehicle* vehicle) {
  m_poVehicle = vehicle;
  IKD_HudRace* race = CKD_HudContext::Race();
  const int32_t index = race ? race->FindVehicleIndex(vehicle) : -1;
  // Without a race, or when the vehicle is not found in it, the number is 0.
  const int32_t number = race && index >= 0 ? race->GetRaceNumber(index) : 0;
  m_oTabNumber.SetNumber(number, 0, 0);
  m_oPenaltyNumber.SetNumber(number, 0, 0);
}

bool CKD_ZOGO_FlagMng::ViewRegisterObj(CKD_ZPlacedObj* object) {
  for (CKD_ZOGOFlag& f : m_aoFlags) {
    if (f.Bind(object)) {
      f.SetActive(false);
      return true;
    }
  }
  if (m_oTabClip.Bind(object) || m_oPenaltyClip.Bind(object)) {
    m_oTabClip.SetActive(true);
    m_oPenaltyClip.SetActive(true);
    return true;
  }
  return false;
}

void CKD_ZOGO_FlagMng::Show(int flag, bool on) {
  if (m_aoFlags[flag].IsActiveWish() != on) m_aoFlags[flag].SetActive(on);
}

void CKD_ZOGO_FlagMng::ShowClip(CKD_ZMovieInterface& clip, bool on) {
  if (clip.IsActiveWish() != on) clip.SetActive(on);
}

void CKD_ZOGO_FlagMng::Update(float dt) {
  if (!m_poVehicle) return;
  const SKD_HudVehicleState& s = m_poVehicle->GetHudState();
  int track = -1;
  if (s.flagYellow)
    track = kYellow;
  else if (s.flagBlue)
    track = kBlue;
  else if (s.flagWhite)
    track = kWhite;
  else if (s.greenFlag)
    track = kGreen;
  else if (s.flagChequered)
    track = kChequered;
  int rider = -1;
  if (s.flagBlack) {
    rider = kBlack;
  } else if (s.flagYellowTab) {
    rider = kYellowTab;
  } else {
    // The latch starts the five seconds once. If newPenalty is still set when they run out, the
    // flag stays up until it clears, and the timer is not restarted. The timer stands still while
    // a black or yellow-tab flag takes precedence.
    if (s.newPenalty && !m_bPenaltyShown) {
      m_bPenaltyShown = true;
      m_fPenaltyTimer = 5.0f;
    }
    if (m_bPenaltyShown) {
      m_fPenaltyTimer -= dt;
      if (m_fPenaltyTimer <= 0.0f && !s.newPenalty) m_bPenaltyShown = false;
    }
    if (s.penaltyPending || m_bPenaltyShown) rider = kPenalty;
  }
  // A choice left at -1 matches no flag, so nothing shows for it.
  for (int f = 0; f < kFlagCount; ++f) Show(f, f == track || f == rider);
  ShowClip(m_oTabClip, rider == kYellowTab);
  ShowClip(m_oPenaltyClip, rider == kPenalty);
}
