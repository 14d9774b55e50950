/*
 * Plays the sounds of one contact surface from two numbers, a gain input and a frequency input.
 * The caller hands over sounds with SetSound and ranges with SetRecord, then sets inputs, position
 * and status before Process. Process converts the inputs with Map, writes the result to the chosen
 * sound with Place, then starts or updates it. It doesn't change the status itself, so the
 * scrape's timeout runs only once the caller has set the status back to idle. The object owns the
 * sounds it holds and releases them when they are replaced or it is destroyed.
 */
#include "gamelib/raceaudio/VOS_CarCollisionSurface.h"

#include <cstddef>

#include "gamelib/raceaudio/SKD_WaveFormScript.h"
#include "libs/sound/CKD_Sound3D.h"

const SStructDesc* SKD_CollisionSurfaceScript::Desc() {
  using S = SKD_CollisionSurfaceScript;
// The key text is made from the member's own name, so renaming a member also renames its key in
// the script.
#define CSF(name, type) MakeStructField(#name, type, offsetof(S, name))
  static const SStructField fields[] = {
      CSF(m_szName, SFT_TEXT),
      CSF(m_iKind, SFT_INT),
      CSF(m_iSampleIndexImpact, SFT_INT),
      CSF(m_iSampleIndexImpactMed, SFT_INT),
      CSF(m_iSampleIndexImpactHard, SFT_INT),
      CSF(m_iSampleIndexScratch, SFT_INT),
      CSF(m_fSoilLow, SFT_FLOAT),
      CSF(m_fSoilHigh, SFT_FLOAT),
      CSF(m_fMinGainImpact, SFT_FLOAT),
      CSF(m_fMaxGainImpact, SFT_FLOAT),
      CSF(m_fMinGainScratch, SFT_FLOAT),
      CSF(m_fMaxGainScratch, SFT_FLOAT),
      CSF(m_fMinFreqImpact, SFT_FLOAT),
      CSF(m_fMaxFreqImpact, SFT_FLOAT),
      CSF(m_fMinFreqScratch, SFT_FLOAT),
      CSF(m_fMaxFreqScratch, SFT_FLOAT),
      CSF(m_fMinGainImpactInput, SFT_FLOAT),
      CSF(m_fMaxGainImpactInput, SFT_FLOAT),
      CSF(m_fMinGainScratchInput, SFT_FLOAT),
      CSF(m_fMaxGainScratchInput, SFT_FLOAT),
      CSF(m_fMinFreqImpactInput, SFT_FLOAT),
      CSF(m_fMaxFreqImpactInput, SFT_FLOAT),
      CSF(m_fMinFreqScratchInput, SFT_FLOAT),
      CSF(m_fMaxFreqScratchInput, SFT_FLOAT),
  };
#undef CSF
  static const SStructDesc desc = {sizeof(S), static_cast<int32_t>(sizeof fields / sizeof fields[0]), fields};
  return &desc;
}

VOS_CarCollisionSurface::~VOS_CarCollisionSurface() {
  for (CKD_Sound3D*& s : m_apoImpact)
    if (s) {
      s->Stop();
      s->Release();
      s = nullptr;
    }
  if (m_poScratch) {
    // The scrape loops and would not end by itself, so it is stopped before it is given back.
    m_poScratch->Stop();
    m_poScratch->Release();
    m_poScratch = nullptr;
  }
}

void VOS_CarCollisionSurface::SetStatus(int32_t status) {
  // A status above the known ones is reported but still stored; Process then handles it like idle
  // through its default case.
  if (status > STATUS_SCRATCH) RaceAudio::Report("VOS_CarCollisionSurface::SetStatus", "unknown status %d", status);
  m_iStatus = status;
}

void VOS_CarCollisionSurface::SetSound(CKD_Sound3D* sound, bool isScratch, int slot) {
  // The slot counts only for impacts and must be 0 to 2; for the scrape it is ignored.
  CKD_Sound3D** place = isScratch ? &m_poScratch : (slot >= 0 && slot < 3 ? &m_apoImpact[slot] : nullptr);
  if (!place) {
    RaceAudio::Report("VOS_CarCollisionSurface::SetSound", "no impact slot %d", slot);
    // The caller has already given the sound away, so a refused one is released here and not
    // leaked.
    if (sound) sound->Release();
    return;
  }
  // Setting the sound that is already in place must not release it, as the pointer stays in use.
  if (*place && *place != sound) (*place)->Release();
  *place = sound;
  if (sound) sound->SetLooping(isScratch);
}

// Linear mapping with a dead zone below and a cap above. With inputs 0 to 10 and outputs 0.2 to
// 0.8, input 5 gives 0.5 and input 12 gives 0.8. Below minIn the output is left untouched, so
// callers must check the result.
bool VOS_CarCollisionSurface::Map(float input, float minIn, float maxIn, float minOut, float maxOut, float* out) {
  if (input < minIn) return false;
  if (input > maxIn)
    *out = maxOut;
  else if (maxIn > minIn)
    *out = minOut + (maxOut - minOut) * (input - minIn) / (maxIn - minIn);
  else
    *out = minOut;  // a range of equal bounds: its lower end, not a division by zero
  return true;
}

void VOS_CarCollisionSurface::Place(CKD_Sound3D& s, float gain, float freq) {
  s.SetPos(m_vPosition.x, m_vPosition.y, m_vPosition.z);
  s.SetGain(gain, false);
  s.SetFreq(freq);
  s.SetVel(m_vVelocity.x, m_vVelocity.y, m_vVelocity.z);
}

void VOS_CarCollisionSurface::Process(uint32_t dtMs) {
  const SKD_CollisionSurfaceScript& r = m_oRecord;
  float g = 0.0f, f = 0.0f;
  switch (m_iStatus) {
    case STATUS_IMPACT: {
      m_bActive = true;
      // Both inputs have to reach their lower ends; if either falls short, no impact is started.
      if (!Map(m_fGainInput, r.m_fMinGainImpactInput, r.m_fMaxGainImpactInput, r.m_fMinGainImpact,
               r.m_fMaxGainImpact, &g) ||
          !Map(m_fFreqInput, r.m_fMinFreqImpactInput, r.m_fMaxFreqImpactInput, r.m_fMinFreqImpact,
               r.m_fMaxFreqImpact, &f)) {
        m_bActive = false;
        return;
      }
      const float span = r.m_fMaxGainImpactInput - r.m_fMinGainImpactInput;
      // Position of the gain input within its range, which picks the sample. With a range of 0 to
      // 20 and soil limits 0.1 and 0.8, input 1 gives 0.05 (light), 10 gives 0.5 (medium) and 18
      // gives 0.9 (hard). If the medium or hard sample is absent, the light one stands in.
      const float t = span > 0.0f ? (m_fGainInput - r.m_fMinGainImpactInput) / span : 0.0f;
      CKD_Sound3D* s = m_apoImpact[SLOT_LIGHT];
      if (m_apoImpact[SLOT_MEDIUM] && t > r.m_fSoilLow && t <= r.m_fSoilHigh)
        s = m_apoImpact[SLOT_MEDIUM];
      else if (m_apoImpact[SLOT_HARD] && t > r.m_fSoilHigh)
        s = m_apoImpact[SLOT_HARD];
      if (!s) return;
      Place(*s, m_fAttenuation * g * m_fMasterAttenuation, static_cast<float>(static_cast<int32_t>(f)));
      // An impact still sounding takes the new gain, pitch and place but isn't restarted, so a
      // status held for several frames doesn't retrigger it.
      if (s->IsPlaying()) return;
      s->Update(dtMs, true);
      s->SetLooping(false);
      s->Play();
      s->Update(0, false);
      return;
    }
    case STATUS_SCRATCH: {
      m_bActive = true;
      if (!Map(m_fGainInput, r.m_fMinGainScratchInput, r.m_fMaxGainScratchInput, r.m_fMinGainScratch,
               r.m_fMaxGainScratch, &g) ||
          !Map(m_fFreqInput, r.m_fMinFreqScratchInput, r.m_fMaxFreqScratchInput, r.m_fMinFreqScratch,
               r.m_fMaxFreqScratch, &f)) {
        m_bActive = false;
        return;
      }
      if (m_poScratch) {
        Place(*m_poScratch, m_fAttenuation * g, static_cast<float>(static_cast<int32_t>(f)));
        if (!m_poScratch->IsPlaying()) m_poScratch->Play();
        m_poScratch->Update(dtMs, false);
      }
      // Each scrape frame restarts the count, so the timeout measures the time since the last one.
      m_iScratchTimer = 0;
      return;
    }
    default:
      break;
  }
  m_iScratchTimer += static_cast<int32_t>(dtMs);
  bool impacts = true;
  if (m_poScratch) {
    // The limit itself is still allowed: with 20 ms frames and a 300 ms timeout, the 15th idle
    // frame reaches 300 and the scrape goes on, and the 16th reaches 320 and stops it.
    if (m_iScratchTimer > m_iScratchTimeout) {
      if (m_poScratch->IsPlaying()) m_poScratch->Stop();
      m_iScratchTimer = 0;
      impacts = false;
    } else if (m_poScratch->IsPlaying()) {
      m_poScratch->Update(dtMs, false);
    }
  }
  if (impacts)
    for (CKD_Sound3D* s : m_apoImpact)
      if (s && s->IsPlaying()) s->Update(dtMs, false);
  const bool lightPlaying = m_apoImpact[SLOT_LIGHT] && m_apoImpact[SLOT_LIGHT]->IsPlaying();
  const bool scratchPlaying = m_poScratch && m_poScratch->IsPlaying();
  if (m_bActive && !lightPlaying && !scratchPlaying) m_bActive = false;
}

void VOS_CarCollisionSurface::StopMain() {
  if (m_apoImpact[SLOT_LIGHT]) m_apoImpact[SLOT_LIGHT]->Stop();
  if (m_poScratch) m_poScratch->Stop();
}

void VOS_CarCollisionSurface::SetPriority(float priority) {
  if (m_apoImpact[SLOT_LIGHT]) m_apoImpact[SLOT_LIGHT]->SetPriority(priority);
  if (m_poScratch) m_poScratch->SetPriority(priority);
}

void VOS_CarCollisionSurface::SetDistances(float minDist, float maxDist) {
  for (CKD_Sound3D* s : {m_apoImpact[SLOT_LIGHT], m_poScratch})
    if (s) {
      s->SetMaxDist(maxDist);
      s->SetMinDist(minDist);
    }
}

// The sound pointers are left out on purpose of ownership: each surface releases its own, and a
// shared pointer would be released twice.
void VOS_CarCollisionSurface::CopyStateFrom(const VOS_CarCollisionSurface& o) {
  m_oRecord = o.m_oRecord;
  m_iStatus = o.m_iStatus;
  m_fGainInput = o.m_fGainInput;
  m_fFreqInput = o.m_fFreqInput;
  m_vPosition = o.m_vPosition;
  m_vVelocity = o.m_vVelocity;
  m_iScratchTimeout = o.m_iScratchTimeout;
  m_iScratchTimer = o.m_iScratchTimer;
  m_fAttenuation = o.m_fAttenuation;
  m_fMasterAttenuation = o.m_fMasterAttenuation;
}
