/*
 * Edits parameters in place: a value can be set from a variant, stepped up or down, or moved by
 * analog input. The handlers write through m_pValue and then call apply(), which for angles folds
 * the value back by one turn. The arithmetic sits in small helpers shared by the vector handlers
 * and ParamHandlerUtils. Floats change in proportion to their size plus a small constant, while
 * colour bytes wrap and the 8-bit handler stops at its limits.
 */
#include "orv/ParamHandler.h"

namespace ORV {
namespace {

// One component stepped by an analog value x: a = x / 100 scales the value
// away from (or towards) zero and nudges it by a.
float AnalogStep(float c, float x) {
  const float a = x / 100.0f;
  // With x = 50, a is 0.5: 10 becomes 0.5 + 15 = 15.5, and -10 becomes 0.5 - 5 = -4.5. A zero
  // becomes a, so a parameter is not stuck there.
  return c > 0.0f ? a + c * (1.0f + a) : a + c * (1.0f - a);
}

// The factor depends on the sign so that the result rises on both sides of zero: 10 gives 10.6,
// -10 gives -9.4. The constant carries the value across zero, where scaling alone would stall.
float Increment(float c) { return c > 0.0f ? c * 1.05f + 0.1f : c * 0.95f + 0.1f; }
// Mirrors Increment but does not undo it exactly: 10 goes up to 10.6 and comes back as 9.97.
float Decrement(float c) { return c > 0.0f ? c * 0.95f - 0.1f : c * 1.05f - 0.1f; }

uint8_t* ColorByte(GColor* c, unsigned int component) {
  switch (component) {
    case 0: return &c->GetRed();
    case 1: return &c->GetGreen();
    case 2: return &c->GetBlue();
    case 3: return &c->GetAlpha();
    default: return nullptr;
  }
}

// Adds delta to the selected bytes with wrap-around (component 4: all).
void AddToColor(GColor* c, unsigned int component, int delta) {
  // The cast to a byte keeps the low eight bits: 250 + 10 = 260 is stored as 4. A component above
  // 4 matches nothing. ColorByte cannot return null here, as i stays below 4.
  for (unsigned int i = 0; i < 4; ++i)
    if (component == 4 || component == i) {
      uint8_t* b = ColorByte(c, i);
      *b = static_cast<uint8_t>(*b + delta);
    }
}

// Component 0 is x, 1 y, 2 z, 3 w; a component the vector lacks is left alone.
template <class V>
float* Component(V* v, unsigned int component) {
  if (component == 0) return &v->x;
  if (component == 1) return &v->y;
  // The requires test drops the branch at compile time for vectors without a z, so one template
  // serves the three vector types.
  if constexpr (requires { v->z; }) {
    if (component == 2) return &v->z;
  }
  if constexpr (requires { v->w; }) {
    if (component == 3) return &v->w;
  }
  return nullptr;
}

template <class V>
void StepComponent(V* v, unsigned int component, float (*step)(float)) {
  if (float* c = Component(v, component)) *c = step(*c);
}

}  // namespace

// ---------------------------------------------------------------- utilities

void ParamHandlerUtils::UpdateGReal(float* value, float a) { *value = AnalogStep(*value, a); }

void ParamHandlerUtils::UpdateGVector2(GVector2* v, float a1, float a2) {
  v->x = AnalogStep(v->x, a1);
  v->y = AnalogStep(v->y, a2);
}

void ParamHandlerUtils::UpdateGVector3(GVector3* v, float a1, float a2, float a3) {
  v->x = AnalogStep(v->x, a1);
  v->y = AnalogStep(v->y, a2);
  v->z = AnalogStep(v->z, a3);
}

void ParamHandlerUtils::UpdateGVector4(GVector4* v, float a1, float a2, float a3, float a4) {
  v->x = AnalogStep(v->x, a1);
  v->y = AnalogStep(v->y, a2);
  v->z = AnalogStep(v->z, a3);
  v->w = AnalogStep(v->w, a4);
}

void ParamHandlerUtils::UpdateGColor(GColor* c, float a1, float a2, float a3, float a4) {
  // The casts drop the fraction, so amounts between -1 and 1 leave the byte unchanged.
  AddToColor(c, 0, static_cast<int>(a1));
  AddToColor(c, 1, static_cast<int>(a2));
  AddToColor(c, 2, static_cast<int>(a3));
  AddToColor(c, 3, static_cast<int>(a4));
}

// ---------------------------------------------------------------- simple handlers

void GParamHandlerGBool::SetValue(const GVariant& v) {
  *m_pValue = v.GetBool();
  apply();
}

void GParamHandlerGBool::toggleAction() {
  *m_pValue = !*m_pValue;
  apply();
}

void GParamHandlerGUInt8::SetValue(const GVariant& v) {
  const int32_t value = v.GetInt32();
  // A value outside 0 to 255 is ignored rather than clamped, though apply() still runs.
  if (value >= 0 && value <= 255) *m_pValue = static_cast<uint8_t>(value);
  apply();
}

void GParamHandlerGUInt8::incAction(unsigned int) {
  if (*m_pValue != 255) ++*m_pValue;
  apply();
}

void GParamHandlerGUInt8::decAction(unsigned int) {
  if (*m_pValue != 0) --*m_pValue;
  apply();
}

void GParamHandlerGUInt8::analogAction(float, float a2, float, float a4, unsigned int) {
  const float s = a2 + a4;
  if (s == 0.0f) return;
  // A step of 255 or more takes the value to its limit.
  if (s < 0.0f) {
    // Limited before the cast because converting a float that does not fit the integer type is
    // undefined. The fraction is dropped, so -2.7 subtracts 2.
    const unsigned n = s <= -255.0f ? 255u : static_cast<unsigned>(-s);
    *m_pValue = n < *m_pValue ? static_cast<uint8_t>(*m_pValue - n) : 0;
  } else {
    // The sum is computed in unsigned, not in a byte, so 200 + 100 is seen as 300 and stored as
    // 255.
    const unsigned n = s >= 255.0f ? 255u : static_cast<unsigned>(s);
    *m_pValue = *m_pValue + n < 255u ? static_cast<uint8_t>(*m_pValue + n) : 255;
  }
  apply();
}

void GParamHandlerDegAngle::apply() {
  // Adds or subtracts a single turn: 190 becomes -170, while -180 and 180 stay as they are. A
  // value has to lie within -540 to 540 to end up in range.
  if (*m_pValue < -180.0f) *m_pValue += 360.0f;
  if (*m_pValue > 180.0f) *m_pValue -= 360.0f;
}

void GParamHandlerGColor::SetValue(const GVariant& v) {
  *m_pValue = v.GetColor();
  apply();
}

void GParamHandlerGColor::Step(unsigned int component, int delta) {
  AddToColor(m_pValue, component, delta);
  apply();
}

void GParamHandlerGColor::analogAction(float, float a2, float, float a4, unsigned int component) {
  const float s = a2 + a4;
  if (s == 0.0f) return;
  // Unlike the 8-bit handler, this wraps, and component 4 moves the four bytes together.
  AddToColor(m_pValue, component, static_cast<int>(s));
  apply();
}

// ---------------------------------------------------------------- vectors

namespace {

// The overloads return false when the inputs they use are zero, which tells analogAction to skip
// apply(). This one ignores the last two inputs.
bool AnalogUpdate(GVector2* v, float a1, float a2, float, float) {
  if (a1 == 0.0f && a2 == 0.0f) return false;
  ParamHandlerUtils::UpdateGVector2(v, a1, a2);
  return true;
}

bool AnalogUpdate(GVector3* v, float a1, float a2, float, float a4) {
  if (a1 == 0.0f && a2 == 0.0f && a4 == 0.0f) return false;
  // z is driven by the fourth input; the third is not used for three components.
  ParamHandlerUtils::UpdateGVector3(v, a1, a2, a4);
  return true;
}

bool AnalogUpdate(GVector4* v, float a1, float a2, float a3, float a4) {
  if (a1 == 0.0f && a2 == 0.0f && a3 == 0.0f && a4 == 0.0f) return false;
  ParamHandlerUtils::UpdateGVector4(v, a1, a2, a3, a4);
  return true;
}

// The pointer argument is not read. It only selects the overload, so that the SetValue template
// gets the getter matching its vector type.
GVector2 VectorOf(const GVariant& v, GVector2*) { return v.GetVector2(); }
GVector3 VectorOf(const GVariant& v, GVector3*) { return v.GetVector3(); }
GVector4 VectorOf(const GVariant& v, GVector4*) { return v.GetVector4(); }

// The two-component handler steps x for component 0 and y for any other.
unsigned int Select(GVector2*, unsigned int c) { return c == 0 ? 0 : 1; }
// Passes the component through. Overload resolution prefers the plain function above for GVector2,
// and Component turns an index the vector lacks into no change.
template <class V>
unsigned int Select(V*, unsigned int c) {
  return c;
}

}  // namespace

template <class V, eParamHandleType T>
void GVectorParamHandler<V, T>::SetValue(const GVariant& v) {
  *m_pValue = VectorOf(v, m_pValue);
  apply();
}

template <class V, eParamHandleType T>
void GVectorParamHandler<V, T>::incAction(unsigned int c) {
  StepComponent(m_pValue, Select(m_pValue, c), Increment);
  apply();
}

template <class V, eParamHandleType T>
void GVectorParamHandler<V, T>::decAction(unsigned int c) {
  StepComponent(m_pValue, Select(m_pValue, c), Decrement);
  apply();
}

template <class V, eParamHandleType T>
void GVectorParamHandler<V, T>::analogAction(float a1, float a2, float a3, float a4, unsigned int) {
  if (AnalogUpdate(m_pValue, a1, a2, a3, a4)) apply();
}

// The member templates are defined in this source file, so another vector type needs its own
// instantiation here, besides its AnalogUpdate and VectorOf overloads.
template class GVectorParamHandler<GVector2, eParamHandleType_Vector2>;
template class GVectorParamHandler<GVector3, eParamHandleType_Vector3>;
template class GVectorParamHandler<GVector4, eParamHandleType_Vector4>;

// ---------------------------------------------------------------- string, matrix

void GParamHandlerGString::SetValue(const GVariant& v) {
  *m_pValue = v.GetString();
  apply();
}

void GParamHandlerGMatrix::SetValue(const GVariant& v) {
  *m_pValue = v.GetMatrix();
  apply();
}

}  // namespace ORV
