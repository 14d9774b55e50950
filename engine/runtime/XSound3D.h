// ORV::CXSound3D: a sound placed in the world. Its emitter (position,
// velocity, cone) goes through the device's 3D computation whenever it or
// the listener moved; the distance change per update bends its pitch a
// little (nearer rises, farther falls; a jump of 10 units counts as none).
#pragma once

#include "engine/runtime/XSound.h"
#include "orv/GVector.h"

namespace ORV {

class ORV_API CXSound3D : public CXSound {
 public:
  static constexpr unsigned kClassId = 0xBA447934;
  static ISound* Create();
  unsigned GetClassId() const override { return kClassId; }

  using CXSound::Initialize;
  bool Initialize(CXWave* wave) override;
  int Update() override;
  void Play() override;
  void SetPitch(float pitch) override;

  void SetPosition(const GVector3& v) { m_vPosition = v; m_b3dChanged = true; }
  void SetVelocity(const GVector3& v) { m_vVelocity = v; m_b3dChanged = true; }
  void SetMinDistance(float d) { m_fMinDistance = d; m_b3dChanged = true; }
  void SetMaxDistance(float d) { m_fMaxDistance = d; m_b3dChanged = true; }
  void SetConeOrientation(const GVector3& v) { m_vConeOrientation = v; m_b3dChanged = true; }
  void SetConeAngles(unsigned inner, unsigned outer) { m_uConeInner = inner; m_uConeOuter = outer; m_b3dChanged = true; }
  void SetConeOutsideVolume(float v);
  const GVector3& GetPosition() const { return m_vPosition; }
  const GVector3& GetVelocity() const { return m_vVelocity; }
  float GetMinDistance() const { return m_fMinDistance; }
  float GetMaxDistance() const { return m_fMaxDistance; }
  const GVector3& GetConeOrientation() const { return m_vConeOrientation; }
  float GetConeOutsideVolume() const { return m_fConeOutsideVolume; }
  void GetConeAngles(unsigned* inner, unsigned* outer) const;
  float GetDopplerSmoothing() const { return m_fDopplerSmoothing; }
  const pl::audio::Dsp3D& GetDsp() const { return m_oDsp; }

 private:
  pl::audio::Emitter3D m_oEmitter = {};
  pl::audio::Dsp3D m_oDsp = {};
  GVector3 m_vPosition{0, 0, 0}, m_vVelocity{0, 0, 0};
  float m_fLastDistance = 0.0f;
  float m_fDopplerSmoothing = 1.0f;
  GVector3 m_vConeOrientation{0, 0, 1};
  float m_fOwnPitch = 1.0f;
  float m_fMinDistance = 1.0f;
  float m_fMaxDistance = 1000000000.0f;
  float m_fConeOutsideVolume = 1.0f;
  unsigned m_uConeInner = 359, m_uConeOuter = 360;
  bool m_b3dChanged = false;
  // The cue's 3D variables, looked up once per cue.
  pl::audio::Cue* m_pVariablesCue = nullptr;
  uint16_t m_aVariables[3] = {};
};

}  // namespace ORV
