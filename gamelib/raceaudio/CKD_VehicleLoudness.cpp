/*
 * Sets the master attenuation of the other vehicles from how crowded the listener's surroundings
 * are. Measure adds up the inverse distances, and Apply, run after it, turns that sum into a
 * common base level plus a bonus for close vehicles. Players, and everyone when there is no
 * listener, get 1.
 */
#include "gamelib/raceaudio/CKD_VehicleLoudness.h"

#include <algorithm>

#include "engine/runtime/SoundListener.h"
#include "gamelib/raceaudio/CKD_SoundComponent.h"
#include "gamelib/raceaudio/IKD_SoundVehicle.h"
#include "libs/sound/CKD_AudioManager.h"

namespace {

bool LoudnessListener(ORV::GVector3* out) {
  CKD_AudioManager* audio = CKD_AudioManager::GetInstance();
  const ORV::ISoundListener* l = audio ? audio->GetListener() : nullptr;
  if (!l) return false;
  *out = l->GetPosition();
  return true;
}

}  // namespace

// Takes the first empty entry and returns false when the table is full; duplicates are not checked
// for.
bool CKD_VehicleLoudness::Add(CKD_SoundComponent* component) {
  for (CKD_SoundComponent*& c : m_apoComponents)
    if (!c) {
      c = component;
      return true;
    }
  return false;
}

void CKD_VehicleLoudness::Clear() {
  for (CKD_SoundComponent*& c : m_apoComponents) c = nullptr;
  m_fSum = 0.0f;
}

int32_t CKD_VehicleLoudness::GetCount() const {
  int32_t n = 0;
  for (const CKD_SoundComponent* c : m_apoComponents) n += c != nullptr;
  return n;
}

void CKD_VehicleLoudness::Measure() {
  m_fSum = 0.0f;
  ORV::GVector3 listener;
  if (!LoudnessListener(&listener)) return;
  for (const CKD_SoundComponent* c : m_apoComponents) {
    if (!c || c->IsPlayer() || !c->GetOwner()) continue;
    const float d = (c->State().m_vCentre - listener).Length();
    // Skipping distance 0 avoids a division by zero.
    if (d > 0.0f) m_fSum += 1.0f / d;
  }
}

void CKD_VehicleLoudness::Apply() {
  ORV::GVector3 listener(0.0f, 0.0f, 0.0f);
  const bool haveListener = LoudnessListener(&listener);
  for (CKD_SoundComponent* c : m_apoComponents) {
    if (!c) continue;
    if (!m_bEnabled || c->IsPlayer() || !haveListener || !c->GetOwner()) {
      c->SetMasterAttenuation(1.0f);
      continue;
    }
    // A sum of 2 and a share of 0.5 give 0.25 before clamping.
    const float base = m_fShare > m_fSum ? m_fBaseMax : std::min(std::max(m_fShare / m_fSum, m_fBaseMin), m_fBaseMax);
    const float d = (c->State().m_vCentre - listener).Length();
    // Falls linearly from 1 at m_fFullRange to 0 at m_fNearRange, so halfway gives 0.5.
    float near = d > m_fNearRange ? 0.0f : d <= m_fFullRange ? 1.0f : 1.0f - (d - m_fFullRange) / (m_fNearRange - m_fFullRange);
    near *= m_fNearWeight;
    c->SetMasterAttenuation(std::min(base + near, 1.0f));
  }
}
