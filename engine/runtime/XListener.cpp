/*
 * Turns the listener's stored vectors into the record for 3D sound, once at Initialize and then on
 * each Update that finds a change.
 */
#include "engine/runtime/XListener.h"

#include "engine/runtime/XAudioDevice.h"

namespace ORV {

namespace {
GVector3 Normalised(const GVector3& v) {
  const float length = v.Length();
  // A zero vector has no direction and is returned as it is, which avoids dividing by zero.
  return length > 0.0f ? GVector3(v.x / length, v.y / length, v.z / length) : v;
}
pl::audio::Vec3 Mirrored(const GVector3& v, float sign) { return {v.x * sign, v.y, v.z}; }
}  // namespace

CXListener::CXListener()
    : m_oRecord(), m_vPosition(0, 0, 0), m_vAt(0, 0, 1), m_vUp(0, 1, 0), m_vVelocity(0, 0, 0) {}

void CXListener::Initialize() {
  m_bChanged = true;
  Update();
}

void CXListener::SetAt(const GVector3& v) {
  m_vAt = Normalised(v);
  m_bChanged = true;
}

void CXListener::SetUp(const GVector3& v) {
  m_vUp = Normalised(v);
  m_bChanged = true;
}

void CXListener::Update() {
  // The flag stays set here; the device clears it after updating its sounds.
  if (!m_bChanged) return;
  const float sign = CXAudioDevice::CoordSign();
  m_oRecord.front = Mirrored(m_vAt, sign);
  m_oRecord.top = Mirrored(m_vUp, sign);
  m_oRecord.position = Mirrored(m_vPosition, sign);
  m_oRecord.velocity = Mirrored(m_vVelocity, sign);
}

}  // namespace ORV
