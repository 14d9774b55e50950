// A typed value: one value of one of fourteen types, with its text form.
//
// Used for tweakable parameters, property collections and the game's data
// attributes. Strings, vectors and matrices live in storage the variant owns
// (object blocks of the engine allocator, never freed when they lie in
// locked memory). An owning pointer may be null when its allocation failed:
// the variant then reads as the zero value of its type.
#pragma once

#include <cstdint>

#include "orv/GColor.h"
#include "orv/GMatrix.h"
#include "orv/GVector.h"
#include "orv/OrvExport.h"
#include "orv/TString.h"

namespace ORV {

class GArchive;

enum eVariantType : int32_t {
  eVariantType_Empty = 0,
  eVariantType_Bool = 1,
  eVariantType_Int32 = 2,
  eVariantType_Int64 = 3,
  eVariantType_UInt32 = 4,
  eVariantType_UInt64 = 5,
  eVariantType_Real = 6,
  eVariantType_Double = 7,
  eVariantType_Pointer = 8,
  eVariantType_String = 9,
  eVariantType_Color = 10,
  eVariantType_Vector2 = 11,
  eVariantType_Vector3 = 12,
  eVariantType_Vector4 = 13,
  eVariantType_Matrix = 14,
};

class ORV_API GVariant {
 public:
  GVariant() { m_value.raw = 0; }
  // Memory-image construction clears too.
  explicit GVariant(GArchive&) { m_value.raw = 0; }
  GVariant(bool v) { m_value.raw = 0; m_eType = eVariantType_Bool; m_value.b = v; }
  GVariant(int v) { m_value.raw = 0; m_eType = eVariantType_Int32; m_value.i32 = v; }
  GVariant(unsigned int v) { m_value.raw = 0; m_eType = eVariantType_UInt32; m_value.u32 = v; }
  GVariant(int64_t v) { m_value.raw = 0; m_eType = eVariantType_Int64; m_value.i64 = v; }
  GVariant(uint64_t v) { m_value.raw = 0; m_eType = eVariantType_UInt64; m_value.u64 = v; }
  GVariant(long long v) : GVariant(static_cast<int64_t>(v)) {}
  GVariant(unsigned long long v) : GVariant(static_cast<uint64_t>(v)) {}
  GVariant(float v) { m_value.raw = 0; m_eType = eVariantType_Real; m_value.f = v; }
  GVariant(double v) { m_value.raw = 0; m_eType = eVariantType_Double; m_value.d = v; }
  GVariant(void* v) { m_value.raw = 0; m_eType = eVariantType_Pointer; m_value.p = v; }
  GVariant(const char* v) : GVariant() { SetString(v); }
  GVariant(const TString<char>& v) : GVariant() { SetString(v); }
  GVariant(const GColor& v) : GVariant() { SetColor(v); }
  GVariant(const GVector2& v) : GVariant() { SetVector2(v); }
  GVariant(const GVector3& v) : GVariant() { SetVector3(v); }
  GVariant(const GVector4& v) : GVariant() { SetVector4(v); }
  GVariant(const GMatrix& v) : GVariant() { SetMatrix(v); }
  GVariant(const GVariant& other) : GVariant() { *this = other; }
  ~GVariant() { ClearValue(); }

  GVariant& operator=(const GVariant& other);

  void SetBool(bool v);
  void SetInt32(int32_t v);
  void SetUInt32(uint32_t v);
  void SetInt64(int64_t v);
  void SetUInt64(uint64_t v);
  void SetReal(float v);
  void SetDouble(double v);
  void SetPointer(void* v);
  void SetColor(const GColor& v);
  void SetString(const TString<char>& v);
  // A null text stores the empty string.
  void SetString(const char* v);
  void SetVector2(const GVector2& v);
  void SetVector3(const GVector3& v);
  void SetVector4(const GVector4& v);
  void SetMatrix(const GMatrix& v);

  eVariantType GetType() const { return m_eType; }
  bool IsEmpty() const { return m_eType == eVariantType_Empty; }
  bool IsType(eVariantType type) const { return m_eType == type; }
  bool IsBool() const { return m_eType == eVariantType_Bool; }
  bool IsInt32() const { return m_eType == eVariantType_Int32; }
  bool IsInt64() const { return m_eType == eVariantType_Int64; }
  bool IsUInt32() const { return m_eType == eVariantType_UInt32; }
  bool IsUInt64() const { return m_eType == eVariantType_UInt64; }
  bool IsReal() const { return m_eType == eVariantType_Real; }
  bool IsDouble() const { return m_eType == eVariantType_Double; }
  bool IsPointer() const { return m_eType == eVariantType_Pointer; }
  bool IsString() const { return m_eType == eVariantType_String; }
  bool IsColor() const { return m_eType == eVariantType_Color; }
  bool IsVector2() const { return m_eType == eVariantType_Vector2; }
  bool IsVector3() const { return m_eType == eVariantType_Vector3; }
  bool IsVector4() const { return m_eType == eVariantType_Vector4; }
  bool IsMatrix() const { return m_eType == eVariantType_Matrix; }

  // The value bytes read as that type; the type is not tested.
  bool GetBool() const { return (m_value.raw & 0xFF) != 0; }
  int32_t GetInt32() const { return m_value.i32; }
  uint32_t GetUInt32() const { return m_value.u32; }
  int64_t GetInt64() const { return m_value.i64; }
  uint64_t GetUInt64() const { return m_value.u64; }
  float GetReal() const { return m_value.f; }
  double GetDouble() const { return m_value.d; }
  void* GetPointer() const { return m_value.p; }
  GColor GetColor() const { return GColor(m_value.u32); }
  // These read owned storage only for their own type; any other type (or
  // null storage) gives the empty string or the zero value.
  TString<char> GetString() const;
  GVector2 GetVector2() const;
  GVector3 GetVector3() const;
  GVector4 GetVector4() const;
  GMatrix GetMatrix() const;

  // The code of a type name, without regard to case; 0 for null or unknown.
  static eVariantType String2Type(const char* name);

  TString<char> ToString() const;
  // Parses text as the given type; a null text leaves the variant empty. Any
  // other code (0 included) stores no value but keeps the code.
  void FromString(const char* text, eVariantType type);
  void FromString(const char* text, const char* typeName) { FromString(text, String2Type(typeName)); }

  // Memory-image walk; answers the size of the variant's image (16). The
  // walk of the owned storage comes with the memory-image archive.
  unsigned int Serialize(GArchive& archive);

 protected:
  // Frees owned storage; type and value become 0.
  void ClearValue();

 private:
  union Value {
    uint64_t raw;
    bool b;
    int32_t i32;
    uint32_t u32;
    int64_t i64;
    uint64_t u64;
    float f;
    double d;
    void* p;
    TString<char>* str;
    GVector2* v2;
    GVector3* v3;
    GVector4* v4;
    GMatrix* m;
  };

  eVariantType m_eType = eVariantType_Empty;
  uint32_t m_uUnused = 0;
  Value m_value;
};

static_assert(sizeof(GVariant) == 16);

}  // namespace ORV
