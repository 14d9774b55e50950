/*
 * Reads and writes a live emitter's settings, one handler per setting, either as a whole variant
 * value or as a nudge from analog inputs. A macro writes out the handlers that edit the emitter's
 * parameter block in place, while the emission rate has a handwritten one that goes through the
 * emitter's accessors. There is no commit step: Emit reads the same block, so a change shows in
 * the next particle. Every call checks the emitter pointer afresh, so it can be swapped between
 * calls.
 */
#include "engine/anim/PointEmitterParamHandler.h"

#include <cmath>

#include "engine/anim/PointEmissionParams.h"
#include "engine/anim/PointEmitter.h"

namespace ORV {

// The step grows with the value, so large and small settings are equally easy to tune. With a2 = 1
// and a4 = 0, 50 becomes 50 + 5 * 0.5 = 52.5. The floor of 0.01 applies to any x up to 1,
// negatives included, and lets a setting leave 0: the same input takes 0 to 0.05. a4 is the fine
// control, with 1/25 of the weight of a2.
float PointEmitterParamRules::Step(float x, float a2, float a4) {
  const float hundredth = x / 100.0f;
  const float factor = hundredth > 0.01f ? hundredth : 0.01f;
  return x + (a2 * 5.0f + a4 / 5.0f) * factor;
}

namespace {

// The setting's value in fresh emission parameters: what a handler without
// an emitter answers.
const SPointEmissionParams& FreshEmissionParams() {
  // These are the struct's defaults, not the result of Clear, so the centred flags read true here
  // but false on a newly built emitter.
  static const SPointEmissionParams s_oFresh;
  return s_oFresh;
}

// For reading only; the write paths test the emitter themselves, so the shared defaults are never
// changed. The reference points into the emitter and must not outlive it.
const SPointEmissionParams& ParamsOf(const CPointEmitter* emitter) {
  return emitter ? emitter->GetEmissionParams() : FreshEmissionParams();
}

// A zero vector comes back as it is, which avoids a division by zero. Unit length matters because
// Emit adds the direction bias before normalizing: a longer direction would weaken the effect of
// the same bias.
GVector3 NormalizedDirection(const GVector3& v) {
  const float length2 = v.Length2();
  return length2 > 0.0f ? v * (1.0f / std::sqrt(length2)) : v;
}

}  // namespace

// Each handler is the same four functions over one field; the macros below
// spell them out from the field, its variant conversion and its rule.
#define ORV_EMITTER_FIELD_HANDLER(Name, Type, Field, FromVariant, Analog)                          \
  Name::Name(CPointEmitter* emitter, bool front) : PointEmitterParamHandler(Type, emitter, front) {} \
  void Name::SetValue(const GVariant& value) {                                                      \
    if (m_poEmitter) m_poEmitter->GetEmissionParams().Field = value.FromVariant();                  \
  }                                                                                                 \
  GVariant Name::GetValue() const { return GVariant(ParamsOf(m_poEmitter).Field); }                 \
  void Name::analogAction(float a1, float a2, float a3, float a4, unsigned int) {                   \
    (void)a1, (void)a2, (void)a3, (void)a4;                                                         \
    if (!m_poEmitter) return;                                                                       \
    auto& field = m_poEmitter->GetEmissionParams().Field;                                           \
    Analog;                                                                                         \
  }

// In the last argument, "field" is the reference the macro declares, and a1 to a4 are the analog
// inputs. Scales combine a coarse and a fine input: a1 = 1 and a3 = 5 pass 1.5 for x. Flags are
// set, not toggled, so an action with a2 at or below 0.5 writes false. The direction rule is two
// statements, which works because the macro pastes it into a function body; only its analog path
// normalizes, while SetValue stores the vector as given.
ORV_EMITTER_FIELD_HANDLER(PointEmitterHandlerStartColor, eParamHandleType_Color, m_oStartColor, GetColor,
                          ParamHandlerUtils::UpdateGColor(&field, a1, a2, a3, a4))
ORV_EMITTER_FIELD_HANDLER(PointEmitterHandlerStartScale, eParamHandleType_Vector2, m_vStartScale, GetVector2,
                          ParamHandlerUtils::UpdateGVector2(&field, a1 + a3 / 10.0f, a2 + a4 / 10.0f))
ORV_EMITTER_FIELD_HANDLER(PointEmitterHandlerStartScaleBias, eParamHandleType_Vector2, m_vStartScaleBias,
                          GetVector2, ParamHandlerUtils::UpdateGVector2(&field, a1 + a3 / 10.0f, a2 + a4 / 10.0f))
ORV_EMITTER_FIELD_HANDLER(PointEmitterHandlerStartRotation, eParamHandleType_Numeric, m_fStartRotation, GetReal,
                          field = PointEmitterParamRules::Step(field, a2, a4))
ORV_EMITTER_FIELD_HANDLER(PointEmitterHandlerStartRotationBias, eParamHandleType_Numeric, m_fStartRotationBias,
                          GetReal, field = PointEmitterParamRules::Step(field, a2, a4))
ORV_EMITTER_FIELD_HANDLER(PointEmitterHandlerSpeedRotation, eParamHandleType_Numeric, m_fSpeedRotation, GetReal,
                          field = PointEmitterParamRules::Step(field, a2, a4))
ORV_EMITTER_FIELD_HANDLER(PointEmitterHandlerSpeedRotationBias, eParamHandleType_Numeric, m_fSpeedRotationBias,
                          GetReal, field = PointEmitterParamRules::Step(field, a2, a4))
ORV_EMITTER_FIELD_HANDLER(PointEmitterHandlerVelocity, eParamHandleType_Numeric, m_fVelocity, GetReal,
                          field = PointEmitterParamRules::Step(field, a2, a4))
ORV_EMITTER_FIELD_HANDLER(PointEmitterHandlerVelocityBias, eParamHandleType_Numeric, m_fVelocityBias, GetReal,
                          field = PointEmitterParamRules::Step(field, a2, a4))
ORV_EMITTER_FIELD_HANDLER(PointEmitterHandlerVelocityBiasCentered, eParamHandleType_Bool, m_bVelocityBiasCentered,
                          GetBool, field = a2 > 0.5f)
ORV_EMITTER_FIELD_HANDLER(PointEmitterHandlerInheritVelocity, eParamHandleType_Numeric, m_fInheritVelocity, GetReal,
                          field = PointEmitterParamRules::Step(field, a2, a4))
ORV_EMITTER_FIELD_HANDLER(PointEmitterHandlerInheritPosition, eParamHandleType_Numeric, m_fInheritPosition, GetReal,
                          field = PointEmitterParamRules::Step(field, a2, a4))
ORV_EMITTER_FIELD_HANDLER(PointEmitterHandlerPositionBias, eParamHandleType_Vector3, m_vPositionBias, GetVector3,
                          ParamHandlerUtils::UpdateGVector3(&field, a1, a2, a3))
ORV_EMITTER_FIELD_HANDLER(PointEmitterHandlerPositionBiasCentered, eParamHandleType_Bool, m_bPositionBiasCentered,
                          GetBool, field = a2 > 0.5f)
ORV_EMITTER_FIELD_HANDLER(PointEmitterHandlerDirection, eParamHandleType_Vector3, m_vDirection, GetVector3,
                          ParamHandlerUtils::UpdateGVector3(&field, a1, a2, a3);
                          field = NormalizedDirection(field))
ORV_EMITTER_FIELD_HANDLER(PointEmitterHandlerDirectionBias, eParamHandleType_Vector3, m_vDirectionBias, GetVector3,
                          ParamHandlerUtils::UpdateGVector3(&field, a1, a2, a3))
ORV_EMITTER_FIELD_HANDLER(PointEmitterHandlerDirectionBiasCentered, eParamHandleType_Bool,
                          m_bDirectionBiasCentered, GetBool, field = a2 > 0.5f)

#undef ORV_EMITTER_FIELD_HANDLER

// The emission rate belongs to the emitter, not to its emission parameters.
PointEmitterHandlerEmissionRate::PointEmitterHandlerEmissionRate(CPointEmitter* emitter, bool front)
    : PointEmitterParamHandler(eParamHandleType_Numeric, emitter, front) {}

void PointEmitterHandlerEmissionRate::SetValue(const GVariant& value) {
  // The one-argument setter leaves the emission rate bias untouched.
  if (m_poEmitter) m_poEmitter->SetEmissionRate(value.GetReal());
}

GVariant PointEmitterHandlerEmissionRate::GetValue() const {
  // 0 matches the rate of an emitter that has not been initialized.
  return GVariant(m_poEmitter ? m_poEmitter->GetEmissionRate() : 0.0f);
}

void PointEmitterHandlerEmissionRate::analogAction(float, float a2, float, float, unsigned int) {
  if (!m_poEmitter) return;
  float rate = m_poEmitter->GetEmissionRate();
  // Works on a copy, since the emitter exposes its rate only by value. The number is the interval
  // between particles, so raising it thins the stream, and at 0 or below EmitCycle emits nothing.
  ParamHandlerUtils::UpdateGReal(&rate, a2);
  m_poEmitter->SetEmissionRate(rate);
}

}  // namespace ORV
