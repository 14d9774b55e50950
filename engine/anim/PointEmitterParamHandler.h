// ORV::PointEmitterParamHandler and its eighteen subclasses: tweakable-
// parameter handlers that read and write one emission setting of a point
// emitter (colour, scales, rotations, speeds, biases, inheritance and the
// emission rate). The emitter is not owned and may be null or re-pointed;
// without one, SetValue and analogAction do nothing and GetValue answers
// the setting's value in fresh emission parameters.
#pragma once

#include "orv/GVariant.h"
#include "orv/OrvExport.h"
#include "orv/ParamHandler.h"

namespace ORV {

class CPointEmitter;

class ORV_API PointEmitterParamHandler : public GParamHandler {
 public:
  PointEmitterParamHandler(eParamHandleType type, CPointEmitter* emitter, bool front)
      : GParamHandler(type), m_poEmitter(emitter), m_bFront(front) {}
  PointEmitterParamHandler(const PointEmitterParamHandler&) = default;
  PointEmitterParamHandler& operator=(const PointEmitterParamHandler& other) {
    m_eHandleType = other.m_eHandleType;
    m_poEmitter = other.m_poEmitter;
    m_bFront = other.m_bFront;
    return *this;
  }

  void SetEmitter(CPointEmitter* emitter) { m_poEmitter = emitter; }
  CPointEmitter* GetEmitter() const { return m_poEmitter; }
  void SetFront(bool front) { m_bFront = front; }
  bool IsFront() const { return m_bFront; }

 protected:
  CPointEmitter* m_poEmitter;
  bool m_bFront;
};

// The value rules of the handlers' analog actions.
struct ORV_API PointEmitterParamRules {
  // x + (a2 * 5 + a4 / 5) * max(x / 100, 0.01) (the last when x / 100 is not
  // above 0.01).
  static float Step(float x, float a2, float a4);
};

#define ORV_POINT_EMITTER_HANDLER(Name)                                                            \
  class ORV_API Name : public PointEmitterParamHandler {                                           \
   public:                                                                                          \
    Name() : Name(nullptr, false) {}                                                                \
    Name(CPointEmitter* emitter, bool front);                                                       \
    Name(const Name&) = default;                                                                    \
    using PointEmitterParamHandler::operator=;                                                      \
    void SetValue(const GVariant& value) override;                                                  \
    GVariant GetValue() const override;                                                             \
    void analogAction(float a1, float a2, float a3, float a4, unsigned int) override;               \
  };

ORV_POINT_EMITTER_HANDLER(PointEmitterHandlerStartColor)
ORV_POINT_EMITTER_HANDLER(PointEmitterHandlerStartScale)
ORV_POINT_EMITTER_HANDLER(PointEmitterHandlerStartScaleBias)
ORV_POINT_EMITTER_HANDLER(PointEmitterHandlerStartRotation)
ORV_POINT_EMITTER_HANDLER(PointEmitterHandlerStartRotationBias)
ORV_POINT_EMITTER_HANDLER(PointEmitterHandlerSpeedRotation)
ORV_POINT_EMITTER_HANDLER(PointEmitterHandlerSpeedRotationBias)
ORV_POINT_EMITTER_HANDLER(PointEmitterHandlerVelocity)
ORV_POINT_EMITTER_HANDLER(PointEmitterHandlerVelocityBias)
ORV_POINT_EMITTER_HANDLER(PointEmitterHandlerVelocityBiasCentered)
ORV_POINT_EMITTER_HANDLER(PointEmitterHandlerInheritVelocity)
ORV_POINT_EMITTER_HANDLER(PointEmitterHandlerInheritPosition)
ORV_POINT_EMITTER_HANDLER(PointEmitterHandlerPositionBias)
ORV_POINT_EMITTER_HANDLER(PointEmitterHandlerPositionBiasCentered)
ORV_POINT_EMITTER_HANDLER(PointEmitterHandlerDirection)
ORV_POINT_EMITTER_HANDLER(PointEmitterHandlerDirectionBias)
ORV_POINT_EMITTER_HANDLER(PointEmitterHandlerDirectionBiasCentered)
ORV_POINT_EMITTER_HANDLER(PointEmitterHandlerEmissionRate)

#undef ORV_POINT_EMITTER_HANDLER

}  // namespace ORV
