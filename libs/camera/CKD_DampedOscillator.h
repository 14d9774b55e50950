// A damped spring (unit mass by default) stepped semi-implicitly: the
// hand-held wobble of the target noise and the shake of the vibration
// behaviour.
#pragma once

namespace cameralib {

struct CKD_DampedOscillator {
  float m_fStiffness = 0.0f;
  float m_fFriction = 0.0f;
  float m_fMass = 1.0f;
  float m_fPosition = 0.0f;
  float m_fVelocity = 0.0f;

  void SetFrequency(float w) { m_fStiffness = w * w * m_fMass; }
  void Kick(float amplitude) { m_fVelocity = amplitude * amplitude * m_fStiffness / m_fMass; }
  void Step(float dt) {
    const float damp = 1.0f + dt * m_fFriction / m_fMass;
    m_fPosition = m_fPosition + m_fVelocity * dt / damp;
    m_fVelocity = (m_fVelocity - m_fPosition * dt * m_fStiffness / m_fMass) / damp;
  }
};

}  // namespace cameralib
