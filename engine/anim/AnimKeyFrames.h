// The key-frame records of animation tracks. Every field is made of 32-bit
// floats, vectors before the time, and the structs have no padding: a key
// travels in archives as its floats in field order, which is also their
// order in memory (checked below). Euler angles are radians.
#pragma once

#include <cstddef>
#include <type_traits>

#include "orv/GQuaternion.h"
#include "orv/GVector.h"

namespace ORV {

struct SEulerLinearKeyFrame {
  GVector3 m_vRotation;
  GVector3 m_vPosition;
  float m_fTime;
};

// Tangents are derivatives, one per key, shared by the segments on both
// sides of it.
struct SEulerHermiteC1KeyFrame {
  GVector3 m_vRotation;
  GVector3 m_vRotationTangent;
  GVector3 m_vPosition;
  GVector3 m_vPositionTangent;
  float m_fTime;
};

// The outgoing control points of the key; the incoming one is their mirror
// image through the key value (2 * value - control).
struct SEulerBezierC1KeyFrame {
  GVector3 m_vRotation;
  GVector3 m_vRotationControl;
  GVector3 m_vPosition;
  GVector3 m_vPositionControl;
  float m_fTime;
};

// Every axis follows a time curve of its own: the handle-time vectors hold
// one time per axis.
struct SEulerBezierC0Point3KeyFrame {
  GVector3 m_vRotation;
  GVector3 m_vRotationIn;
  GVector3 m_vRotationOut;
  GVector3 m_vPosition;
  GVector3 m_vPositionIn;
  GVector3 m_vPositionOut;
  GVector3 m_vRotationInTimes;
  GVector3 m_vRotationOutTimes;
  GVector3 m_vPositionInTimes;
  GVector3 m_vPositionOutTimes;
  float m_fTime;
};

struct SQuaternionLinearKeyFrame {
  GQuaternion m_qRotation;
  GVector3 m_vPosition;
  float m_fTime;
};

// A and B are the inner squad controls of the segment that starts here.
struct SQuaternionCubicKeyFrame {
  GQuaternion m_qRotation;
  GQuaternion m_qControlA;
  GQuaternion m_qControlB;
  GVector3 m_vPosition;
  GVector3 m_vPositionTangent;
  float m_fTime;
};

// Eighteen values and a time; kept for the data that names them, no track
// class evaluates them.
struct SEulerBezierC0KeyFrame {
  float m_afValues[18];
  float m_fTime;
};
struct SEulerHermiteC0KeyFrame {
  float m_afValues[18];
  float m_fTime;
};

namespace AnimKeyLayout {
template <class K>
constexpr bool IsFloatRecord() {
  return std::is_standard_layout_v<K> && std::is_trivially_copyable_v<K> && sizeof(K) % sizeof(float) == 0 &&
         offsetof(K, m_fTime) == sizeof(K) - sizeof(float);
}
}  // namespace AnimKeyLayout

static_assert(sizeof(SEulerLinearKeyFrame) == 28 && AnimKeyLayout::IsFloatRecord<SEulerLinearKeyFrame>());
static_assert(sizeof(SEulerHermiteC1KeyFrame) == 52 && AnimKeyLayout::IsFloatRecord<SEulerHermiteC1KeyFrame>());
static_assert(sizeof(SEulerBezierC1KeyFrame) == 52 && AnimKeyLayout::IsFloatRecord<SEulerBezierC1KeyFrame>());
static_assert(sizeof(SEulerBezierC0Point3KeyFrame) == 124 &&
              AnimKeyLayout::IsFloatRecord<SEulerBezierC0Point3KeyFrame>());
static_assert(sizeof(SQuaternionLinearKeyFrame) == 32 && AnimKeyLayout::IsFloatRecord<SQuaternionLinearKeyFrame>());
static_assert(sizeof(SQuaternionCubicKeyFrame) == 76 && AnimKeyLayout::IsFloatRecord<SQuaternionCubicKeyFrame>());
static_assert(sizeof(SEulerBezierC0KeyFrame) == 76 && AnimKeyLayout::IsFloatRecord<SEulerBezierC0KeyFrame>());

}  // namespace ORV
