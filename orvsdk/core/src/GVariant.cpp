// Typed values and their text forms.
#include "orv/GVariant.h"

#include "orv/GArchive.h"
#include "orv/ImageValues.h"

#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "orv/Memory.h"

namespace ORV {

namespace {

// Makes the heap copy that a variant owns and ClearValue later deletes. The result can be null
// when memory runs out, which is why the readers test the pointer as well as the type.
template <class T>
T* NewCopy(const T& value) {
  return GMemNew<T>(gmem, __FILE__, __LINE__, __func__, value);
}

// Owned vectors and matrices are plain runs of floats.
template <class T>
T* NewFloats(const float* values) {
  T* block = GMemNew<T>(gmem, __FILE__, __LINE__, __func__);
  // Reads sizeof(T) bytes from values, so the caller must supply as many floats as T holds: 2 for
  // a GVector2, 16 for a GMatrix.
  if (block) std::memcpy(static_cast<void*>(block), values, sizeof(T));
  return block;
}

}  // namespace

// The type tells which member of m_value is live and whether it is an owned block, so this must
// run before m_eType changes. Afterwards the value is all zero bits and the type is Empty, which
// makes a second call harmless.
void GVariant::ClearValue() {
  switch (m_eType) {
    case eVariantType_String: GMemDelete(gmem, m_value.str); break;
    case eVariantType_Vector2: GMemDelete(gmem, m_value.v2); break;
    case eVariantType_Vector3: GMemDelete(gmem, m_value.v3); break;
    case eVariantType_Vector4: GMemDelete(gmem, m_value.v4); break;
    case eVariantType_Matrix: GMemDelete(gmem, m_value.m); break;
    default: break;
  }
  m_value.raw = 0;
  m_eType = eVariantType_Empty;
}

GVariant& GVariant::operator=(const GVariant& other) {
  // Without this test ClearValue would delete the very block that is about to be copied.
  if (&other == this) return *this;
  ClearValue();
  switch (other.m_eType) {
    case eVariantType_String:
      // A string variant whose block is missing is copied as an empty string, so the copy owns a
      // block of its own.
      m_value.str = NewCopy(other.m_value.str ? *other.m_value.str : TString<char>());
      break;
    case eVariantType_Vector2: m_value.v2 = NewCopy(other.GetVector2()); break;
    case eVariantType_Vector3: m_value.v3 = NewCopy(other.GetVector3()); break;
    case eVariantType_Vector4: m_value.v4 = NewCopy(other.GetVector4()); break;
    case eVariantType_Matrix: m_value.m = NewCopy(other.GetMatrix()); break;
    // The remaining kinds hold their value directly, so copying the raw bits is enough. For a
    // pointer this copies the address, and both variants then refer to the same object.
    default: m_value.raw = other.m_value.raw; break;
  }
  m_eType = other.m_eType;
  return *this;
}

// This and the following scalar setters share one pattern: release the old value, store the new
// one, then set the type. ClearValue has zeroed the whole value, so the bytes a small kind does
// not use stay zero.
void GVariant::SetBool(bool v) {
  ClearValue();
  m_value.b = v;
  m_eType = eVariantType_Bool;
}
void GVariant::SetInt32(int32_t v) {
  ClearValue();
  m_value.i32 = v;
  m_eType = eVariantType_Int32;
}
void GVariant::SetUInt32(uint32_t v) {
  ClearValue();
  m_value.u32 = v;
  m_eType = eVariantType_UInt32;
}
void GVariant::SetInt64(int64_t v) {
  ClearValue();
  m_value.i64 = v;
  m_eType = eVariantType_Int64;
}
void GVariant::SetUInt64(uint64_t v) {
  ClearValue();
  m_value.u64 = v;
  m_eType = eVariantType_UInt64;
}
void GVariant::SetReal(float v) {
  ClearValue();
  m_value.f = v;
  m_eType = eVariantType_Real;
}
void GVariant::SetDouble(double v) {
  ClearValue();
  m_value.d = v;
  m_eType = eVariantType_Double;
}
// Stores the address only. ClearValue has no case for this kind, so the object is not deleted with
// the variant.
void GVariant::SetPointer(void* v) {
  ClearValue();
  m_value.p = v;
  m_eType = eVariantType_Pointer;
}
// Keeps the packed 32 bits in the same member as UInt32; just the type tells the two apart.
void GVariant::SetColor(const GColor& v) {
  ClearValue();
  m_value.u32 = v.m_dwColor;
  m_eType = eVariantType_Color;
}

void GVariant::SetString(const TString<char>& v) {
  if (m_eType == eVariantType_String && m_value.str == &v) {
    // Setting the variant to its own string.
    TString<char> copy(v);
    // The local copy has another address, so this inner call takes the normal path below. Going
    // there directly would delete v before it is read.
    SetString(copy);
    return;
  }
  ClearValue();
  m_value.str = NewCopy(v);
  m_eType = eVariantType_String;
}

void GVariant::SetString(const char* v) {
  // Copying the text before the old value is released lets v point into this variant's own string.
  // A null pointer is stored as an empty string, not as Empty.
  TString<char> text(v ? v : "");
  SetString(text);
}

void GVariant::SetVector2(const GVector2& v) {
  // v may refer to the block this variant owns, which ClearValue deletes, so its value is saved
  // first. The other vector setters and SetMatrix do the same.
  const GVector2 copy = v;
  ClearValue();
  m_value.v2 = NewCopy(copy);
  m_eType = eVariantType_Vector2;
}
void GVariant::SetVector3(const GVector3& v) {
  const GVector3 copy = v;
  ClearValue();
  m_value.v3 = NewCopy(copy);
  m_eType = eVariantType_Vector3;
}
void GVariant::SetVector4(const GVector4& v) {
  const GVector4 copy = v;
  ClearValue();
  m_value.v4 = NewCopy(copy);
  m_eType = eVariantType_Vector4;
}
void GVariant::SetMatrix(const GMatrix& v) {
  const GMatrix copy = v;
  ClearValue();
  m_value.m = NewCopy(copy);
  m_eType = eVariantType_Matrix;
}

// No conversion takes place: another kind yields an empty string, and ToString is the way to get
// text from it. The vector and matrix getters likewise fall back to zero on a different kind or a
// missing block.
TString<char> GVariant::GetString() const {
  if (m_eType == eVariantType_String && m_value.str) return *m_value.str;
  return TString<char>();
}
GVector2 GVariant::GetVector2() const {
  return m_eType == eVariantType_Vector2 && m_value.v2 ? *m_value.v2 : GVector2::ZERO;
}
GVector3 GVariant::GetVector3() const {
  return m_eType == eVariantType_Vector3 && m_value.v3 ? *m_value.v3 : GVector3::ZERO;
}
GVector4 GVariant::GetVector4() const {
  return m_eType == eVariantType_Vector4 && m_value.v4 ? *m_value.v4 : GVector4::ZERO;
}
GMatrix GVariant::GetMatrix() const {
  return m_eType == eVariantType_Matrix && m_value.m ? *m_value.m : GMatrix::ZERO;
}

// Names are compared without regard to case. "float" stands for the Real kind and "point3" is a
// second name for Vector3. An unlisted name gives the same result as null, and pointers have no
// name here.
eVariantType GVariant::String2Type(const char* name) {
  if (!name) return eVariantType_Empty;
  static const struct {
    const char* name;
    eVariantType type;
  } kNames[] = {
      {"bool", eVariantType_Bool},       {"int32", eVariantType_Int32},     {"int64", eVariantType_Int64},
      {"uint32", eVariantType_UInt32},   {"uint64", eVariantType_UInt64},   {"float", eVariantType_Real},
      {"double", eVariantType_Double},   {"string", eVariantType_String},   {"color", eVariantType_Color},
      {"vector2", eVariantType_Vector2}, {"vector3", eVariantType_Vector3}, {"point3", eVariantType_Vector3},
      {"vector4", eVariantType_Vector4}, {"float4x4", eVariantType_Matrix},
  };
  for (const auto& entry : kNames)
    if (strcasecmp(name, entry.name) == 0) return entry.type;
  return eVariantType_Empty;
}

// Writes text in the forms FromString reads. An empty variant, an unknown kind or an owned kind
// without its block gives empty text. The %f conversions keep six decimals, so 0.0000001 becomes
// "0.000000" and does not survive the round trip.
TString<char> GVariant::ToString() const {
  TString<char> text;
  switch (m_eType) {
    case eVariantType_Bool: text = GetBool() ? "true" : "false"; break;
    case eVariantType_Int32: text.Format("%d", m_value.i32); break;
    case eVariantType_Int64: text.Format("%lld", static_cast<long long>(m_value.i64)); break;
    case eVariantType_UInt32: text.Format("%u", m_value.u32); break;
    case eVariantType_UInt64: text.Format("%llu", static_cast<unsigned long long>(m_value.u64)); break;
    case eVariantType_Real: text.Format("%f", static_cast<double>(m_value.f)); break;
    case eVariantType_Double: text.Format("%lf", m_value.d); break;
    case eVariantType_Pointer: text.Format("%p", m_value.p); break;
    case eVariantType_String:
      if (m_value.str) text = *m_value.str;
      break;
    case eVariantType_Color: {
      const uint32_t c = m_value.u32;
      // Alpha sits in the top byte but is printed last: 0x80FF4020 becomes "255 64 32 128".
      text.Format("%d %d %d %d", int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF), int(c >> 24));
      break;
    }
    case eVariantType_Vector2:
      if (m_value.v2) text.Format("%f %f", double(m_value.v2->x), double(m_value.v2->y));
      break;
    case eVariantType_Vector3:
      if (m_value.v3) text.Format("%f %f %f", double(m_value.v3->x), double(m_value.v3->y), double(m_value.v3->z));
      break;
    case eVariantType_Vector4:
      if (m_value.v4)
        text.Format("%f %f %f %f", double(m_value.v4->x), double(m_value.v4->y), double(m_value.v4->z),
                    double(m_value.v4->w));
      break;
    case eVariantType_Matrix:
      if (m_value.m) {
        // The matrix is walked as 16 consecutive floats, row m[0] first, the same order in which
        // FromString fills it.
        const float* f = &m_value.m->m[0][0];
        text.Format("%f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f", double(f[0]), double(f[1]), double(f[2]),
                    double(f[3]), double(f[4]), double(f[5]), double(f[6]), double(f[7]), double(f[8]),
                    double(f[9]), double(f[10]), double(f[11]), double(f[12]), double(f[13]), double(f[14]),
                    double(f[15]));
      }
      break;
    default: break;
  }
  return text;
}

void GVariant::FromString(const char* text, eVariantType type) {
  ClearValue();
  // Null text leaves the variant Empty whatever type was asked for. Text that cannot be parsed is
  // different: the type is still set and the value is zero.
  if (!text) return;
  switch (type) {
    // Everything except "true" in any case and "1" counts as false, so "yes" gives false.
    case eVariantType_Bool: m_value.b = strcasecmp(text, "true") == 0 || strcasecmp(text, "1") == 0; break;
    case eVariantType_Int32: m_value.i32 = std::atoi(text); break;
    case eVariantType_Int64: m_value.i64 = std::strtoll(text, nullptr, 10); break;
    // The cast keeps the low 32 bits where long is wider, and "-1" becomes 0xFFFFFFFF.
    case eVariantType_UInt32: m_value.u32 = static_cast<uint32_t>(std::strtoul(text, nullptr, 10)); break;
    case eVariantType_UInt64: m_value.u64 = std::strtoull(text, nullptr, 10); break;
    case eVariantType_Real: m_value.f = static_cast<float>(std::atof(text)); break;
    case eVariantType_Double: m_value.d = std::atof(text); break;
    case eVariantType_Pointer: {
      void* p = nullptr;
      // The result goes through a local so that a failed scan leaves the stored pointer null.
      if (std::sscanf(text, "%p", &p) == 1) m_value.p = p;
      break;
    }
    case eVariantType_String: m_value.str = NewCopy(TString<char>(text)); break;
    case eVariantType_Color: {
      int r = 0, g = 0, b = 0, a = 0;
      // Four decimal numbers in the order red, green, blue, alpha are tried first. Text such as
      // "0x80FF4020" stops after its leading 0, gives a count of 1 and falls to the packed
      // hexadecimal form. If that fails too, the colour stays 0.
      if (std::sscanf(text, "%d%d%d%d", &r, &g, &b, &a) == 4) {
        // Each component keeps its low eight bits, so 300 wraps to 44 and is not clamped to 255.
        m_value.u32 = (uint32_t(a & 0xFF) << 24) | (uint32_t(r & 0xFF) << 16) | (uint32_t(g & 0xFF) << 8) |
                      uint32_t(b & 0xFF);
      } else {
        unsigned int whole = 0;
        if (std::sscanf(text, "0x%x", &whole) == 1) m_value.u32 = whole;
      }
      break;
    }
    case eVariantType_Vector2:
    case eVariantType_Vector3:
    case eVariantType_Vector4:
    case eVariantType_Matrix: {
      // Components the text does not supply are zero.
      float f[16] = {};
      // Numbers are separated by white space and scanning stops at the first mismatch: "1 2" as a
      // Vector3 gives (1, 2, 0), while "1,2,3" gives (1, 0, 0).
      if (type == eVariantType_Vector2) {
        std::sscanf(text, "%f%f", &f[0], &f[1]);
        m_value.v2 = NewFloats<GVector2>(f);
      } else if (type == eVariantType_Vector3) {
        std::sscanf(text, "%f%f%f", &f[0], &f[1], &f[2]);
        m_value.v3 = NewFloats<GVector3>(f);
      } else if (type == eVariantType_Vector4) {
        std::sscanf(text, "%f%f%f%f", &f[0], &f[1], &f[2], &f[3]);
        m_value.v4 = NewFloats<GVector4>(f);
      } else {
        std::sscanf(text, "%f%f%f%f%f%f%f%f%f%f%f%f%f%f%f%f", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6],
                    &f[7], &f[8], &f[9], &f[10], &f[11], &f[12], &f[13], &f[14], &f[15]);
        m_value.m = NewFloats<GMatrix>(f);
      }
      break;
    }
    default: break;
  }
  // Set last and without a check, so a type the switch does not handle is kept with a zero value.
  m_eType = type;
}

// Image: the kind at 0, the value at 8; strings, vectors and matrices are
// pointed blocks. A pointer kind's address means nothing in another
// process and loads as null.
unsigned int GVariant::Serialize(GArchive& a) {
  // The variant's own image has a fixed size for every kind, so a sizing pass needs neither the
  // type nor the value.
  if (a.GetMode() == GArchive::Mode::Sizing) return 16;
  const bool loading = a.IsLoading();
  // The code is read into a local because m_eType must still describe the old value when
  // ClearValue runs on load. It reaches m_eType at the end, once the value is in place.
  int32_t type = m_eType;
  a.Plain(0, type);
  if (loading) {
    ClearValue();
    m_value.raw = 0;
    m_eType = eVariantType_Empty;
  }
  // A code this engine does not know (FromString keeps any code) has no
  // value to visit: the type stays and the value bytes are stepped over.
  switch (type) {
    case eVariantType_Bool: {
      bool b = GetBool();
      a.Plain(8, b);
      if (loading) m_value.b = b;
      break;
    }
    case eVariantType_Int32:
    case eVariantType_UInt32:
    case eVariantType_Real:
    // These four kinds occupy the same four bytes, so the bits pass through u32 unchanged, a
    // float's included.
    case eVariantType_Color: a.Plain(8, m_value.u32); break;
    case eVariantType_Int64:
    case eVariantType_UInt64:
    case eVariantType_Double: {
      // Splits the 64 bits into two words, low one first: 0x1122334455667788 puts 0x55667788 at 8
      // and 0x11223344 at 12. A double travels as its bit pattern.
      uint32_t low = static_cast<uint32_t>(m_value.u64), high = static_cast<uint32_t>(m_value.u64 >> 32);
      a.Plain(8, low);
      a.Plain(12, high);
      if (loading) m_value.u64 = uint64_t(high) << 32 | low;
      break;
    }
    case eVariantType_Pointer:
      a.Blank(8);
      m_value.p = nullptr;
      break;
    case eVariantType_String: {
      TString<char> text;
      // A local carries the text both ways, because while loading the variant owns no string yet.
      // SetString then makes the owned copy and sets the type.
      if (!loading && m_value.str) text = *m_value.str;
      a.PointedBlock(8, !loading && m_value.str, 12, [&](GArchive& x) { x.String(0, text); });
      if (loading) SetString(text);
      break;
    }
    case eVariantType_Vector2: {
      GVector2 v = loading || !m_value.v2 ? GVector2(0.0f, 0.0f) : *m_value.v2;
      a.PointedBlock(8, !loading && m_value.v2, 8, [&](GArchive& x) { SerializeValue(x, 0, v); });
      if (loading) SetVector2(v);
      break;
    }
    case eVariantType_Vector3: {
      GVector3 v = loading || !m_value.v3 ? GVector3(0.0f, 0.0f, 0.0f) : *m_value.v3;
      a.PointedBlock(8, !loading && m_value.v3, 12, [&](GArchive& x) { SerializeValue(x, 0, v); });
      if (loading) SetVector3(v);
      break;
    }
    case eVariantType_Vector4: {
      GVector4 v = loading || !m_value.v4 ? GVector4(0.0f, 0.0f, 0.0f, 0.0f) : *m_value.v4;
      a.PointedBlock(8, !loading && m_value.v4, 16, [&](GArchive& x) { SerializeValue(x, 0, v); });
      if (loading) SetVector4(v);
      break;
    }
    case eVariantType_Matrix: {
      // On load the matrix starts as the identity, unlike GetMatrix, which answers with zero when
      // there is no matrix.
      GMatrix m = loading || !m_value.m ? GMatrix::IDENTITY : *m_value.m;
      a.PointedBlock(8, !loading && m_value.m, 64, [&](GArchive& x) { SerializeValue(x, 0, m); });
      if (loading) SetMatrix(m);
      break;
    }
    default: break;
  }
  if (loading) {
    // After a failed walk the partly read value is dropped. The setters used above have already
    // set the type of an owned block, so ClearValue can free it here.
    if (a.WalkFailed()) {
      ClearValue();
      m_value.raw = 0;
      m_eType = eVariantType_Empty;
    } else {
      m_eType = static_cast<eVariantType>(type);
    }
  }
  return 16;
}

}  // namespace ORV
