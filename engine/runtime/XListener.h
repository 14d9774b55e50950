// ORV::CXListener: the audio device's listener. Setters store and mark it
// changed; Update rebuilds the 3D listener record (x mirrored for the
// left-handed frame) that the device's 3D computation reads.
#pragma once

#include "engine/runtime/SoundListener.h"
#include "pl/audio/audio.h"

namespace ORV {

// Holds the listener's state in the game's frame and a mirrored copy for the audio layer. Setters
// touch only the stored values, so a new position or direction reaches the sounds after the next
// Update.
class ORV_API CXListener : public ISoundListener {
 public:
  CXListener();
  void Initialize() override;
  void Terminate() override {}
  void Update() override;
  const GVector3& GetPosition() const override { return m_vPosition; }
  const GVector3& GetAt() const override { return m_vAt; }
  const GVector3& GetUp() const override { return m_vUp; }
  const GVector3& GetVelocity() const override { return m_vVelocity; }
  // The device reads the three factors straight from these getters, not from the record, so they
  // apply without an Update.
  float GetDistanceFactor() const override { return m_fDistanceFactor; }
  float GetRolloffFactor() const override { return m_fRolloffFactor; }
  float GetDopplerFactor() const override { return m_fDopplerFactor; }
  // Stored as given, unlike SetAt and SetUp, which normalise their vector.
  void SetPosition(const GVector3& v) override { m_vPosition = v; m_bChanged = true; }
  void SetAt(const GVector3& v) override;
  void SetUp(const GVector3& v) override;
  void SetVelocity(const GVector3& v) override { m_vVelocity = v; m_bChanged = true; }
  void SetDistanceFactor(float f) override { m_fDistanceFactor = f; m_bChanged = true; }
  void SetRolloffFactor(float f) override { m_fRolloffFactor = f; m_bChanged = true; }
  void SetDopplerFactor(float f) override { m_fDopplerFactor = f; m_bChanged = true; }

  bool IsChanged() const { return m_bChanged; }
  // Called by the device at the end of UpdateAudio; an earlier call, before Update, would lose the
  // pending change.
  void ResetUpdateState() { m_bChanged = false; }
  const pl::audio::Listener3D& GetRecord() const { return m_oRecord; }

 private:
  pl::audio::Listener3D m_oRecord;
  GVector3 m_vPosition, m_vAt, m_vUp, m_vVelocity;
  float m_fDistanceFactor = 1.0f, m_fRolloffFactor = 1.0f, m_fDopplerFactor = 1.0f;
  bool m_bChanged = false;
};

}  // namespace ORV
