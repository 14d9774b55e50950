// CKD_Sound3D: a sound placed in the world, on the engine's 3-D voice. Its
// update does nothing until it is started (or forced); then it runs the
// fade and the mixer like a 2-D sound and hands the voice its position,
// velocity and priority. Velocity changes reach the voice on every fourth
// call only (the Doppler effect needs no more).
#pragma once

#include "engine/runtime/XSound3D.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CKD_Sound.h"

class CKD_Sound3D final : public CKD_Sound {
 public:
  static constexpr int32_t kVelocityPeriod = 3;

  CKD_Sound3D();
  // The sound as a 3-D sound; null when it is none (or null). Inline and
  // without a virtual call: race audio asks for every sound every frame.
  static CKD_Sound3D* From(CKD_Sound* s) {
    return s && s->IsType(KD_SOUNDOBJ_SOUND3D) ? static_cast<CKD_Sound3D*>(s) : nullptr;
  }
  // Inline: race audio updates every sound every frame.
  void Update(uint32_t elapsedMs, bool force) override {
    if (CKD_AudioManager::IsNoAudio() || !m_poVoice) return;
    if (!m_bStarted && !force) return;
    Update3DStarted(elapsedMs, force, VoicePlaying());
  }

  // Inline: race audio places every sound every frame. A 3-D voice is
  // there only for a sound of type 3, so only a sound without one is asked
  // for its type.
  void SetPos(float x, float y, float z) {
    ORV::CXSound3D* voice = m_poVoice3D;
    if (!voice) {
      SetPosWithoutVoice(x, y, z);
      return;
    }
    if (CKD_AudioManager::IsNoAudio()) return;
    m_afPosition[0] = x;
    m_afPosition[1] = y;
    m_afPosition[2] = z;
    voice->SetPosition(ORV::GVector3{x, y, z});
  }
  // Inline: race audio hands every sound its velocity every frame.
  void SetVel(float x, float y, float z) {
    ORV::CXSound3D* voice = m_poVoice3D;
    if (!voice) {
      SetVelWithoutVoice(x, y, z);
      return;
    }
    if (CKD_AudioManager::IsNoAudio() || !CountVelocityCall()) return;
    m_afVelocity[0] = x;
    m_afVelocity[1] = y;
    m_afVelocity[2] = z;
    voice->SetVelocity(ORV::GVector3{x, y, z});
  }
  void SetMaxDist(float distance);
  void SetMinDist(float distance);
  float GetMaxDist() const;
  float GetMinDist() const;
  const float* GetPos() const { return m_afPosition; }
  const float* GetVel() const { return m_afVelocity; }

 private:
  bool Is3D(const char* where) const { return m_iType == KD_SOUNDOBJ_SOUND3D || ReportNot3D(where); }
  static bool ReportNot3D(const char* where);
  void SetPosWithoutVoice(float x, float y, float z);
  void SetVelWithoutVoice(float x, float y, float z);
  // True on the call that applies a velocity (every fourth).
  bool CountVelocityCall() {
    if (m_iVelocityCounter < m_iVelocityPeriod) {
      ++m_iVelocityCounter;
      return false;
    }
    m_iVelocityCounter = 0;
    return true;
  }
  ORV::CXSound3D* Voice3D() const { return m_poVoice3D; }

  // The voice seen as the engine's 3-D sound (null when it is not one).
  ORV::CXSound3D* m_poVoice3D = nullptr;
  float m_afPosition[3] = {};
  float m_afVelocity[3] = {};
  int32_t m_iVelocityPeriod = kVelocityPeriod;
  int32_t m_iVelocityCounter = 0;
};
