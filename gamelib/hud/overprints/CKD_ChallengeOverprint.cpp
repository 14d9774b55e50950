/*
 * Routes the movie's placed objects to the gadgets the challenge pages share, and gives those
 * gadgets the player's vehicle. InitWindow lets the base find the vehicle before it sets the
 * gadgets up, then calls SetUpOwn for the derived page. ViewRegisterObj works as a chain in which
 * the first taker keeps the object.
 */
#include "gamelib/hud/overprints/CKD_ChallengeOverprint.h"

#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/pages/CKD_RacePageContext.h"
#include "gamelib/hud/overprints/HudOptions.h"
#include "libs/plyxplayer/ZPlacedObj.h"

CKD_ChallengeOverprint::CKD_ChallengeOverprint(CKD_ZFlashFile* movie)
    : CKD_RaceOverprint(movie), m_oTrackMap(CKD_RacePageContext::Get().trackMap) {
  AddPlugin(&m_oSigns);
  AddPlugin(&m_oFlags);
  AddPlugin(&m_oDamage);
}

bool CKD_ChallengeOverprint::InitWindow(int initParameter) {
  const bool opened = CKD_RaceOverprint::InitWindow(initParameter);
  const IKD_HudVehicle* v = m_poVehicle;
  m_oTrackMap.SetVehicle(v, this);
  m_oWrongWay.SetVehicle(v, this);
  m_oAutodrive.SetVehicle(v, this);
  m_oMainMessage.SetVehicle(v);
  m_oFlags.SetVehicle(v);
  m_oDamage.SetVehicle(v);
  m_oPreviousRider.SetVehicle(v);
  m_oSigns.SetUp(v, nullptr, 0);
  m_oCountDown.SetVehicle(v);
  SetUpOwn();
  if (KD_HudOption(kHudGauge)) LoadGauge();
  return opened;
}

void CKD_ChallengeOverprint::ViewRegisterObj(CKD_ZPlacedObj* object) {
  if (!object) return;
  // The crash fade starts hidden; the fade gadget shows it.
  if (IsNamed(object, "MOV_fblack")) object->SetVisible(false);
  if (m_oBlackFade.Bind(object)) {
    m_oBlackFade.SetVehicle(m_poVehicle);
    return;
  }
  if (m_oAutodrive.Bind(object)) {
    // Set here as well as in InitWindow, so the gadget has the vehicle whichever of the two comes
    // first.
    m_oAutodrive.SetVehicle(m_poVehicle, this);
    return;
  }
  if (OfferToGadgets(object, {&m_oTrackMap, &m_oWrongWay, &m_oMainMessage, &m_oCountDown, &m_oPreviousRider,
                              &m_oDamage.GetInterface()}))
    return;
  // A derived page comes after the shared gadgets and before the base, whose image pool would
  // otherwise take its IMG_gfx objects.
  if (BindOwn(object)) return;
  CKD_RaceOverprint::ViewRegisterObj(object);
}

uint32_t CKD_ChallengeOverprint::SpeedTint(float speed, const SKD_HudSpeedTint& tint) {
  const float v = speed < 0.0f ? -speed : speed;
  const float lo = tint.low * tint.topSpeed;
  const float hi = tint.high * tint.topSpeed;
  if (v < lo) return tint.colours[0];
  if (v > hi) return tint.colours[1];
  // A band of no width (or a missing top speed) has no blend.
  if (!(hi - lo > 0.0f)) return tint.colours[0];
  // With low 0.5, high 1 and topSpeed 40 the band runs from 20 to 40, so speed 30 gives f = 0.5
  // and a channel going from 0 to 255 becomes 127, the fraction being cut off.
  const float f = (v - lo) / (hi - lo);
  uint32_t out = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const float c1 = static_cast<float>((tint.colours[0] >> shift) & 0xFFu);
    const float c2 = static_cast<float>((tint.colours[1] >> shift) & 0xFFu);
    float c = c1 + (c2 - c1) * f;
    if (c < 0.0f) c = 0.0f;
    if (c > 255.0f) c = 255.0f;
    out |= static_cast<uint32_t>(c) << shift;
  }
  return out;
}
