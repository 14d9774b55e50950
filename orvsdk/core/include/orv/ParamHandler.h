// Value handlers of tweakable parameters: each binds one live variable,
// reads and sets it as a GVariant, and steps it from a debug input device
// (increment, decrement and an analog action). After every change the
// handler's apply hook runs.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

#include "orv/GColor.h"
#include "orv/GMatrix.h"
#include "orv/GVariant.h"
#include "orv/GVector.h"
#include "orv/OrvExport.h"
#include "orv/TString.h"

namespace ORV {

// The values start at 1, so 0 names no type. Each handler passes its value to the GParamHandler
// constructor. Numeric covers byte, 32-bit, 64-bit and float handlers alike, so the type alone
// does not tell which GVariant getter fits.
enum eParamHandleType : uint32_t {
  eParamHandleType_Bool = 1,
  eParamHandleType_Numeric = 2,
  eParamHandleType_Color = 3,
  eParamHandleType_Vector2 = 4,
  eParamHandleType_Vector3 = 5,
  eParamHandleType_Vector4 = 6,
  eParamHandleType_String = 7,
  eParamHandleType_Matrix = 8,
};

// GetValue and SetValue are the two operations a handler must supply. GParam tests its read-only
// flag before it calls SetValue; the handler itself does not know that flag.
class ORV_API GParamHandler {
 public:
  explicit GParamHandler(eParamHandleType type) : m_eHandleType(type) {}
  virtual eParamHandleType GetHandleType() const { return m_eHandleType; }
  virtual void SetValue(const GVariant& value) = 0;
  virtual GVariant GetValue() const = 0;
  // The actions default to nothing, so handlers of values without a step, such as strings and
  // matrices, simply leave them out.
  virtual void incAction(unsigned int) {}
  virtual void decAction(unsigned int) {}
  virtual void analogAction(float, float, float, float, unsigned int) {}
  // Being virtual, this lets a derived class adjust the value after the numeric handlers have
  // written it, as GParamHandlerDegAngle does.
  virtual void apply() {}
  virtual ~GParamHandler() {}

 protected:
  eParamHandleType m_eHandleType;
};

struct ORV_API ParamHandlerUtils {
  static void UpdateGReal(float* value, float a);
  static void UpdateGVector2(GVector2* v, float a1, float a2);
  static void UpdateGVector3(GVector3* v, float a1, float a2, float a3);
  static void UpdateGVector4(GVector4* v, float a1, float a2, float a3, float a4);
  static void UpdateGColor(GColor* c, float a1, float a2, float a3, float a4);
};

namespace detail {

// Steps of the numeric handlers stop at the limits of the value's type
// instead of wrapping round (the range clamps then apply as usual).
template <class T>
T SaturatingAdd(T a, T b) {
  // The overflow builtins accept integers only, so floats take the plain sum; a float that
  // overflows becomes infinite and is left to the caller's range clamp.
  if constexpr (std::is_integral_v<T>) {
    T r;
    // The sign of b tells which limit was passed: for int32, 2147483640 + 10 gives 2147483647,
    // while a negative b can only overflow downwards. An unsigned sum can only overflow upwards.
    if (__builtin_add_overflow(a, b, &r)) return b > T(0) ? std::numeric_limits<T>::max() : std::numeric_limits<T>::lowest();
    return r;
  } else {
    return a + b;
  }
}

template <class T>
T SaturatingSub(T a, T b) {
  if constexpr (std::is_integral_v<T>) {
    T r;
    // The limits are swapped compared with the addition: subtracting a positive b overflows
    // downwards, so unsigned 3 - 5 gives 0, and subtracting a negative b overflows upwards.
    if (__builtin_sub_overflow(a, b, &r)) return b > T(0) ? std::numeric_limits<T>::lowest() : std::numeric_limits<T>::max();
    return r;
  } else {
    return a - b;
  }
}

// An analog delta in the value's type (truncated toward zero, held at the
// type's limits).
template <class T>
T FromDelta(float delta) {
  if constexpr (std::is_integral_v<T>) {
    // The limits are tested before the cast because converting a float outside the integer's range
    // is undefined. The comparison includes equality since the maximum may round up as a float:
    // for int32 it becomes 2147483648, which no longer fits.
    if (delta >= static_cast<float>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    if (delta <= static_cast<float>(std::numeric_limits<T>::lowest())) return std::numeric_limits<T>::lowest();
  }
  return static_cast<T>(delta);
}

}  // namespace detail

// Numeric handler with a range and a step.
template <class T>
class GLinearParamHandler : public GParamHandler {
 public:
  // The starting value is not checked against the range; it is first clamped or replaced when an
  // action or Store runs.
  GLinearParamHandler(T* value, T step, T minimum, T maximum)
      : GParamHandler(eParamHandleType_Numeric), m_min(minimum), m_max(maximum), m_step(step), m_pValue(value) {}

  void incAction(unsigned int) override {
    *m_pValue = detail::SaturatingAdd(*m_pValue, m_step);
    // Only the upper limit is tested, which suits a step that is not negative: with maximum 100
    // and step 10, 95 becomes 105 and is then held at 100.
    if (*m_pValue >= m_max) *m_pValue = m_max;
    apply();
  }
  void decAction(unsigned int) override {
    *m_pValue = detail::SaturatingSub(*m_pValue, m_step);
    if (*m_pValue <= m_min) *m_pValue = m_min;
    apply();
  }
  void analogAction(float, float a2, float, float a4, unsigned int) override {
    // The second input moves the value 25 times as strongly as the fourth. With step 2, a2 = 0.5
    // and a4 = 0 the delta is 5.
    const float delta = static_cast<float>((a2 * 5.0 + a4 / 5.0) * static_cast<double>(m_step));
    // An idle device changes nothing and does not run apply. For integers a small delta such as
    // 0.5 passes this test but truncates to 0, so apply then runs with the value unchanged.
    if (delta == 0.0f) return;
    *m_pValue = detail::SaturatingAdd(*m_pValue, detail::FromDelta<T>(delta));
    if (*m_pValue >= m_max)
      *m_pValue = m_max;
    else if (*m_pValue <= m_min)
      *m_pValue = m_min;
    apply();
  }

 protected:
  // Values outside the inclusive range are dropped, not clamped: with a range of 0..10, storing 12
  // keeps the old value. A float NaN fails both comparisons and is dropped too. The apply hook
  // runs in either case.
  void Store(T v) {
    if (m_min <= v && v <= m_max) *m_pValue = v;
    apply();
  }

  T m_min;
  T m_max;
  T m_step;
  // The handler does not own this variable and dereferences it without a null test, so it must
  // point to a live value for as long as the handler is used.
  T* m_pValue;
};

// Unsigned handlers never wrap below their minimum.
template <class T>
class GUnsignedParamHandler : public GLinearParamHandler<T> {
  static_assert(std::is_unsigned_v<T>);
  using Base = GLinearParamHandler<T>;

 public:
  using Base::Base;
  void decAction(unsigned int) override {
    T& v = *this->m_pValue;
    // The test comes before the subtraction, so v cannot pass below the minimum. With minimum 10
    // and step 5, 16 becomes 11, while 15 and 12 both become 10. The saturating sum keeps a large
    // minimum plus step from wrapping to a small bound.
    if (v > detail::SaturatingAdd(this->m_min, this->m_step) && v > this->m_step)
      v -= this->m_step;
    else
      v = this->m_min;
    this->apply();
  }
  // The base version would lose downward moves here, because FromDelta holds a negative delta at 0
  // for an unsigned type. This one splits on the sign and subtracts the magnitude instead.
  void analogAction(float, float a2, float, float a4, unsigned int) override {
    const float delta = static_cast<float>((a2 * 5.0 + a4 / 5.0) * static_cast<double>(this->m_step));
    if (delta == 0.0f) return;
    T& v = *this->m_pValue;
    if (delta > 0) {
      v = detail::SaturatingAdd(v, detail::FromDelta<T>(delta));
      if (v >= this->m_max) v = this->m_max;
    } else {
      const T d = detail::FromDelta<T>(-delta);
      // With minimum 2 and a delta of -3, d is 3 and the bound is 5: a value of 10 becomes 7, and
      // 4 becomes 2.
      if (v > detail::SaturatingAdd(this->m_min, d))
        v -= d;
      else
        v = this->m_min;
    }
    this->apply();
  }
};

class ORV_API GParamHandlerGBool : public GParamHandler {
 public:
  explicit GParamHandlerGBool(bool* value) : GParamHandler(eParamHandleType_Bool), m_pValue(value) {}
  void SetValue(const GVariant& v) override;
  GVariant GetValue() const override { return GVariant(*m_pValue); }
  // A bool has no direction, so both steps toggle it and the component is ignored.
  void incAction(unsigned int) override { toggleAction(); }
  void decAction(unsigned int) override { toggleAction(); }
  void toggleAction();

 private:
  bool* m_pValue;
};

class ORV_API GParamHandlerGUInt8 : public GParamHandler {
 public:
  explicit GParamHandlerGUInt8(uint8_t* value) : GParamHandler(eParamHandleType_Numeric), m_pValue(value) {}
  // Stores a value of 0..255, like the other numeric handlers.
  void SetValue(const GVariant& v) override;
  // The byte is widened, so readers get an int32 variant: 200 comes out as int32 200.
  GVariant GetValue() const override { return GVariant(static_cast<int32_t>(*m_pValue)); }
  void incAction(unsigned int) override;
  void decAction(unsigned int) override;
  void analogAction(float a1, float a2, float a3, float a4, unsigned int component) override;

 private:
  uint8_t* m_pValue;
};

class ORV_API GParamHandlerGInt32 : public GLinearParamHandler<int32_t> {
 public:
  GParamHandlerGInt32(int32_t* v, int32_t step, int32_t minimum, int32_t maximum)
      : GLinearParamHandler(v, step, minimum, maximum) {}
  void SetValue(const GVariant& v) override { Store(v.GetInt32()); }
  GVariant GetValue() const override { return GVariant(*m_pValue); }
};

class ORV_API GParamHandlerGUInt32 : public GUnsignedParamHandler<uint32_t> {
 public:
  GParamHandlerGUInt32(uint32_t* v, uint32_t step, uint32_t minimum, uint32_t maximum)
      : GUnsignedParamHandler(v, step, minimum, maximum) {}
  void SetValue(const GVariant& v) override { Store(v.GetUInt32()); }
  GVariant GetValue() const override { return GVariant(*m_pValue); }
};

// Here incAction and decAction are exact, but the analog delta passes through a float with 24
// significant bits, so large analog steps are rounded.
class ORV_API GParamHandlerGInt64 : public GLinearParamHandler<int64_t> {
 public:
  GParamHandlerGInt64(int64_t* v, int64_t step, int64_t minimum, int64_t maximum)
      : GLinearParamHandler(v, step, minimum, maximum) {}
  void SetValue(const GVariant& v) override { Store(v.GetInt64()); }
  GVariant GetValue() const override { return GVariant(*m_pValue); }
};

class ORV_API GParamHandlerGUInt64 : public GUnsignedParamHandler<uint64_t> {
 public:
  GParamHandlerGUInt64(uint64_t* v, uint64_t step, uint64_t minimum, uint64_t maximum)
      : GUnsignedParamHandler(v, step, minimum, maximum) {}
  void SetValue(const GVariant& v) override { Store(v.GetUInt64()); }
  GVariant GetValue() const override { return GVariant(*m_pValue); }
};

class ORV_API GParamHandlerGReal : public GLinearParamHandler<float> {
 public:
  GParamHandlerGReal(float* v, float step, float minimum, float maximum)
      : GLinearParamHandler(v, step, minimum, maximum) {}
  void SetValue(const GVariant& v) override { Store(v.GetReal()); }
  GVariant GetValue() const override { return GVariant(*m_pValue); }
};

// An angle in degrees kept within -180..180 after every change.
class ORV_API GParamHandlerDegAngle : public GParamHandlerGReal {
 public:
  // The range is wider than the angle's own so that a step across 180 reaches apply: 175 + 10
  // gives 185, which a limit of 180 would have stopped at 180.
  GParamHandlerDegAngle(float* v, float step) : GParamHandlerGReal(v, step, -360.0f, 360.0f) {}
  // The inherited actions and Store call this after writing. It also runs when SetValue was given
  // an angle outside -360..360 and Store kept the old one.
  void apply() override;
};

class ORV_API GParamHandlerGColor : public GParamHandler {
 public:
  explicit GParamHandlerGColor(GColor* value) : GParamHandler(eParamHandleType_Color), m_pValue(value) {}
  void SetValue(const GVariant& v) override;
  GVariant GetValue() const override { return GVariant(*m_pValue); }
  // Components: 0 red, 1 green, 2 blue, 3 alpha, 4 all four.
  void incAction(unsigned int component) override { Step(component, 1); }
  void decAction(unsigned int component) override { Step(component, -1); }
  void analogAction(float a1, float a2, float a3, float a4, unsigned int component) override;

 private:
  // Both step actions share this method; delta carries only their direction, 1 or -1.
  void Step(unsigned int component, int delta);
  GColor* m_pValue;
};

// Vector handlers: incAction/decAction scale the selected component, the
// analog action moves every component (vector 2 takes the first and second
// analog values, vector 3 the first, second and fourth, vector 4 all four).
template <class V, eParamHandleType Type>
class GVectorParamHandler : public GParamHandler {
 public:
  // The handle type comes from the template argument, so V and Type must be paired correctly, as
  // in the aliases below.
  explicit GVectorParamHandler(V* v) : GParamHandler(Type), m_pValue(v) {}
  void SetValue(const GVariant& v) override;
  GVariant GetValue() const override { return GVariant(*m_pValue); }
  void incAction(unsigned int component) override;
  void decAction(unsigned int component) override;
  void analogAction(float a1, float a2, float a3, float a4, unsigned int component) override;

 private:
  V* m_pValue;
};

using GParamHandlerGVector2 = GVectorParamHandler<GVector2, eParamHandleType_Vector2>;
using GParamHandlerGVector3 = GVectorParamHandler<GVector3, eParamHandleType_Vector3>;
using GParamHandlerGVector4 = GVectorParamHandler<GVector4, eParamHandleType_Vector4>;
// These declarations keep including files from instantiating the templates themselves. A further
// vector type needs its own explicit instantiation where the member bodies are visible, or its
// users will not link.
extern template class ORV_API GVectorParamHandler<GVector2, eParamHandleType_Vector2>;
extern template class ORV_API GVectorParamHandler<GVector3, eParamHandleType_Vector3>;
extern template class ORV_API GVectorParamHandler<GVector4, eParamHandleType_Vector4>;

class ORV_API GParamHandlerGString : public GParamHandler {
 public:
  explicit GParamHandlerGString(TString<char>* v) : GParamHandler(eParamHandleType_String), m_pValue(v) {}
  void SetValue(const GVariant& v) override;
  GVariant GetValue() const override { return GVariant(*m_pValue); }

 private:
  TString<char>* m_pValue;
};

// As with strings, only whole values can be read or set; the step and analog actions stay the
// empty ones of the base.
class ORV_API GParamHandlerGMatrix : public GParamHandler {
 public:
  explicit GParamHandlerGMatrix(GMatrix* v) : GParamHandler(eParamHandleType_Matrix), m_pValue(v) {}
  void SetValue(const GVariant& v) override;
  GVariant GetValue() const override { return GVariant(*m_pValue); }

 private:
  GMatrix* m_pValue;
};

}  // namespace ORV
