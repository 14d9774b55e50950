/*
 * Feeds the bike's damage and tyre state into the status box each frame. SetVehicle supplies the
 * bike and the factor that scales damage by its maximum; until then Update does nothing. The tyre
 * colours run over four keys per wheel, first built with default ends, then from the bike's own
 * values. Options and the race's damage setting decide whether the box may show at all.
 */
#include "gamelib/hud/gadgets/CKD_ZOGO_DamageStatus.h"

#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/overprints/HudOptions.h"
#include "gamelib/hud/gadgets/IKD_HudVehicle.h"

CKD_ZOGO_DamageStatus::CKD_ZOGO_DamageStatus() : CKD_ZPlugin("MOV_bike_health") {
  for (int w = 0; w < 2; ++w) BuildTyreKeys(w);
  ApplyShown();
  ListenToOptions();
}

void CKD_ZOGO_DamageStatus::ApplyShown() {
  m_bShown = CKD_HudContext::Get().damageEnabled && KD_HudOption(kHudBikesStateIndicator);
  GetInterface().SetVisible(m_bShown);
  GetInterface().SetActive(m_bShown);
}

void CKD_ZOGO_DamageStatus::SetVehicle(const IKD_HudVehicle* vehicle) {
  m_poVehicle = vehicle;
  ApplyShown();
  if (!vehicle) return;
  const float maximum = vehicle->GetHudState().damageMaximum;
  // A maximum of zero or less can't be divided by, so damage then passes through unscaled.
  m_fDamageScale = maximum > 0.0f ? 1.0f / maximum : 1.0f;
}

void CKD_ZOGO_DamageStatus::BuildTyreKeys(int wheel) {
  float k0 = 0.0f, k3 = 2.0f;
  if (m_poVehicle) {
    k0 = m_poVehicle->GetHudState().tyres[wheel].key0;
    k3 = m_poVehicle->GetHudState().tyres[wheel].key3;
  }
  SKD_ZOGOColorKey* keys = m_aaTyreKeys[wheel];
  keys[0] = {k0, {255, 158, 217, 255}};
  keys[1] = {1.0f, {255, 255, 255, 255}};
  // Halfway between 1 and the last key: with k3 = 2 this key sits at 1.5.
  keys[2] = {1.0f + (k3 - 1.0f) / 2.0f, {255, 249, 177, 4}};
  keys[3] = {k3, {255, 192, 5, 27}};
}

bool CKD_ZOGO_DamageStatus::ViewRegisterObj(CKD_ZPlacedObj* object) {
  for (CKD_ZOGODamageItem& item : m_aoItems)
    if (item.Bind(object)) return true;
  for (CKD_ZOGOTireEfficiency& bar : m_aoTyreBars)
    if (bar.Bind(object)) return true;
  for (int w = 0; w < 2; ++w) {
    if (m_aoTyreImages[w].Bind(object)) {
      BuildTyreKeys(w);
      m_aoTyreColours[w].Init(&m_aoTyreImages[w], m_aaTyreKeys[w], 4);
      return true;
    }
  }
  return m_oIcon.Bind(object);
}

void CKD_ZOGO_DamageStatus::Update(float /*dt*/) {
  if (!m_poVehicle) return;
  const SKD_HudVehicleState& s = m_poVehicle->GetHudState();
  Suspension().SetValue(s.suspensionDamage * m_fDamageScale);
  Engine().SetValue(s.engineDamage * m_fDamageScale);
  Brake().SetValue(s.brakeDamage * m_fDamageScale);
  for (int w = 0; w < 2; ++w) {
    const SKD_HudVehicleState::Tyre& t = s.tyres[w];
    float bar = 1.0f;
    // With a threshold of 0.2, wearU 0.9 and wearV 0.1 the bar is (0.8 - 0.2) / 0.8 = 0.75. A
    // threshold of 1 or more skips the division and leaves the bar full.
    if (t.wearThreshold < 1.0f) {
      bar = ((t.wearU - t.wearV) - t.wearThreshold) / (1.0f - t.wearThreshold);
      bar = bar > 1.0f ? 1.0f : bar;
      // NaN fails bar == bar, so it ends at the 0.05 minimum as well.
      bar = bar < 0.05f || !(bar == bar) ? 0.05f : bar;
    }
    m_aoTyreBars[w].SetLevel(bar);
  }
  if (s.tyres[0].key0 != m_fLastKey) {
    m_fLastKey = s.tyres[0].key0;
    for (int w = 0; w < 2; ++w) {
      BuildTyreKeys(w);
      m_aoTyreColours[w].Reset(m_aaTyreKeys[w], 4);
    }
  }
  for (int w = 0; w < 2; ++w)
    if (m_aoTyreImages[w].GetPlacedObj()) m_aoTyreColours[w].SetValue(s.tyres[w].colourInput);
  // Without this test, getting up from a fall would switch on a box that the options had turned
  // off.
  if (m_bShown) {
    const bool up = !s.fallContact;
    if (up != GetInterface().IsActiveWish()) {
      GetInterface().SetVisible(up);
      GetInterface().SetActive(up);
    }
  }
}
