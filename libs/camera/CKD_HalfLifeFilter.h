// Half-life filters: a value that moves towards its target so that the
// remaining error halves every `half-life` seconds; the blend factor is kept
// for the frame time it was computed for. A scalar and a vector form.
#pragma once

#include <cmath>

#include "orv/GVector.h"

namespace cameralib {

template <typename T>
class TKD_HalfLifeFilter {
 public:
  TKD_HalfLifeFilter() = default;
  // Starts at `value` (kept until the first update unless reset is set).
  void Init(const T& value, float frameTime, float halfLife, bool reset) {
    m_Value = value;
    m_fHalfLife = halfLife;
    m_fFrameTime = frameTime;
    m_fFactor = Factor(frameTime, halfLife);
    m_bReset = reset;
  }
  const T& Update(const T& target, float frameTime) {
    if (frameTime != m_fFrameTime) {
      m_fFrameTime = frameTime;
      m_fFactor = Factor(frameTime, m_fHalfLife);
    }
    if (m_bReset) {
      m_Value = target;
      m_bReset = false;
    } else {
      m_Value = m_Value + (target - m_Value) * m_fFactor;
    }
    return m_Value;
  }
  static float Factor(float frameTime, float halfLife) {
    return halfLife > 0.0f ? 1.0f - std::pow(0.5f, frameTime / halfLife) : 1.0f;
  }
  const T& Value() const { return m_Value; }
  void SetReset() { m_bReset = true; }
  bool IsReset() const { return m_bReset; }
  float GetFactor() const { return m_fFactor; }

 private:
  T m_Value{};
  float m_fFactor = 1.0f;
  float m_fFrameTime = 0.0f;
  float m_fHalfLife = 0.0f;
  bool m_bReset = false;
};

using CKD_ScalarFilter = TKD_HalfLifeFilter<float>;
using CKD_VectorFilter = TKD_HalfLifeFilter<ORV::GVector3>;

}  // namespace cameralib
