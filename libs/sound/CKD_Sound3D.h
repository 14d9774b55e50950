// CKD_Sound3D: a sound placed in the world, on the engine's 3-D voice. Its
// update does nothing until it is started (or forced); then it runs the
// fade and the mixer like a 2-D sound and hands the voice its position,
// velocity and priority. Velocity changes reach the voice on every fourth
// call only (the Doppler effect needs no more).
#pragma once

#include "libs/sound/CKD_Sound.h"

namespace ORV {
class CXSound3D;
}

class CKD_Sound3D : public CKD_Sound {
 public:
  static constexpr int32_t kVelocityPeriod = 3;

  CKD_Sound3D();
  void Update(uint32_t elapsedMs, bool force) override;

  void SetPos(float x, float y, float z);
  void SetVel(float x, float y, float z);
  void SetMaxDist(float distance);
  void SetMinDist(float distance);
  float GetMaxDist() const;
  float GetMinDist() const;
  const float* GetPos() const { return m_afPosition; }
  const float* GetVel() const { return m_afVelocity; }

 private:
  bool Is3D(const char* where) const;
  ORV::CXSound3D* Voice3D() const { return m_poVoice3D; }

  // The voice seen as the engine's 3-D sound (null when it is not one).
  ORV::CXSound3D* m_poVoice3D = nullptr;
  float m_afPosition[3] = {};
  float m_afVelocity[3] = {};
  int32_t m_iVelocityPeriod = kVelocityPeriod;
  int32_t m_iVelocityCounter = 0;
};
