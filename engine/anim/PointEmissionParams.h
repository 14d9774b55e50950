// ORV::SPointEmissionParams: how a point emitter starts its particles: the
// start colour, scale, rotation and spin, the speed along a direction in
// the emitter's space, each with a random spread (biases; "centred" spreads
// run -1..1 instead of 0..1), the share of the emitter's own motion a
// particle inherits, and whether the particles of one step are spread
// along the emitter's path.
#pragma once

#include "orv/GColor.h"
#include "orv/GVector.h"

namespace ORV {

struct SPointEmissionParams {
  GColor m_oStartColor{0u};
  GVector2 m_vStartScale{0, 0};
  GVector2 m_vStartScaleBias{0, 0};
  float m_fStartRotation = 0.0f;
  float m_fStartRotationBias = 0.0f;
  float m_fSpeedRotation = 0.0f;
  float m_fSpeedRotationBias = 0.0f;
  float m_fVelocity = 0.0f;
  float m_fVelocityBias = 0.0f;
  bool m_bVelocityBiasCentered = true;
  float m_fInheritVelocity = 0.0f;
  float m_fInheritPosition = 0.0f;
  GVector3 m_vDirection{0, 0, 0};
  GVector3 m_vDirectionBias{0, 0, 0};
  bool m_bDirectionBiasCentered = true;
  GVector3 m_vPositionBias{0, 0, 0};
  bool m_bPositionBiasCentered = true;
  bool m_bSubStepInterpolation = false;

  // Every field zero and every flag false (a new emitter's parameters).
  void Clear() {
    *this = SPointEmissionParams();
    m_bVelocityBiasCentered = m_bDirectionBiasCentered = m_bPositionBiasCentered = false;
  }
};

}  // namespace ORV
