// Archive encodings of the engine's values.
#include "orv/ArchiveEncodings.h"

namespace ORV {

// Components carry no labels in the stream, so each reader must take them in the order its writer
// used. The vector and quaternion readers fill the destination directly, so a stream that fails
// partway can leave earlier components already replaced.
ArchiveStream& operator<<(ArchiveStream& s, const GVector2& v) { return s << v.x << v.y; }
ArchiveStream& operator>>(ArchiveStream& s, GVector2& v) { return s >> v.x >> v.y; }
ArchiveStream& operator<<(ArchiveStream& s, const GVector3& v) { return s << v.x << v.y << v.z; }
ArchiveStream& operator>>(ArchiveStream& s, GVector3& v) { return s >> v.x >> v.y >> v.z; }
ArchiveStream& operator<<(ArchiveStream& s, const GVector4& v) { return s << v.x << v.y << v.z << v.w; }
ArchiveStream& operator>>(ArchiveStream& s, GVector4& v) { return s >> v.x >> v.y >> v.z >> v.w; }
ArchiveStream& operator<<(ArchiveStream& s, const GQuaternion& q) { return s << q.x << q.y << q.z << q.w; }
ArchiveStream& operator>>(ArchiveStream& s, GQuaternion& q) { return s >> q.x >> q.y >> q.z >> q.w; }

// Sixteen elements go out row by row. The reader runs the same two loops, and swapping them on one
// side alone would load the transpose.
ArchiveStream& operator<<(ArchiveStream& s, const GMatrix& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) s << m.m[r][c];
  return s;
}

ArchiveStream& operator>>(ArchiveStream& s, GMatrix& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) s >> m.m[r][c];
  return s;
}

// The packed colour is written as raw data from its own memory, not through the integer operator,
// and the reader mirrors that.
ArchiveStream& operator<<(ArchiveStream& s, const GColor& c) {
  if (s.CanContinue()) s << OutputStream::RawData{&c.m_dwColor, 4, 1};
  return s;
}

ArchiveStream& operator>>(ArchiveStream& s, GColor& c) {
  if (!s.CanContinue()) return s;
  // The value is read into a local first, so a failed read leaves the caller's colour unchanged.
  uint32_t raw = 0;
  s >> InputStream::RawData{&raw, 4, 1};
  if (s.CanContinue()) c.m_dwColor = raw;
  return s;
}

ArchiveStream& operator<<(ArchiveStream& s, const TString<char>& text) {
  // The count includes the terminator: "abc" is stored as 4 followed by four characters, and an
  // empty string as 1 followed by a single zero.
  const uint32_t count = text.Length() + 1;
  s << count;
  if (s.CanContinue()) s << OutputStream::RawData{text.c_str(), count, 1};
  return s;
}

// The text is built in a local string and assigned at the end, so every early return leaves the
// caller's string as it was.
ArchiveStream& operator>>(ArchiveStream& s, TString<char>& text) {
  uint32_t count = 0;
  s >> count;
  if (!s.CanContinue()) return s;
  // The count comes from the stream, so it is checked before any memory is sized from it.
  if (!s.CheckCount(count, 1)) return s;
  TString<char> result;
  // A count of 0 is accepted although the writer stores at least 1. It gives an empty string and
  // reads no characters.
  if (count > 0) {
    // The characters before the terminator, in steps as far as the stream
    // backs them.
    const unsigned int length = count - 1;
    const unsigned int step = s.AllocationStep(length, 1);
    unsigned int done = 0;
    while (done < length && s.CanContinue()) {
      // With length 10 and step 4, next becomes 4, 8 and then 10. Comparing the remainder with
      // step, not done + step with length, keeps the sum from overflowing.
      const unsigned int next = length - done > step ? done + step : length;
      result.resize(next);
      // The length is compared after resizing because the read below writes next - done characters
      // into the string. A shorter string would be overrun.
      if (result.Length() != next) {
        s.SetError(eARCHIVE_LOAD_FAILED);
        return s;
      }
      s >> InputStream::RawData{&result[done], next - done, 1};
      done = next;
    }
    // The final character is normally the terminator and is dropped. If it is not zero it belongs
    // to the text, so a count of 3 followed by a, b, c loads as "abc".
    char last = 0;
    s >> last;
    if (!s.CanContinue()) return s;
    if (last != 0) result += last;
  }
  text = result;
  return s;
}

ArchiveStream& operator<<(ArchiveStream& s, const CObjectId& id) {
  // The layout is hash, one flag byte, then the name only when the flag is 1.
  s << id.GetNameHash();
  const bool hasName = id.HasOwnName();
  s << static_cast<uint8_t>(hasName ? 1 : 0);
  if (hasName) s << id.DebugGetName();
  return s;
}

ArchiveStream& operator>>(ArchiveStream& s, CObjectId& id) {
  uint64_t hash = 0;
  uint8_t flag = 0;
  s >> hash >> flag;
  if (!s.CanContinue()) return s;
  // With a name present the id is rebuilt from that name, and the stored hash only helps to
  // recognise the unnamed case. Any other flag value means that no name follows.
  if (flag == 1) {
    TString<char> name;
    s >> name;
    if (!s.CanContinue()) return s;
    // An unnamed id is written with its hash 0 and an empty name: it comes
    // back unnamed, not as the hash of the empty text.
    if (name.Length() == 0 && hash == 0)
      id = CObjectId();
    else
      id.SetName(name);
    return s;
  }
  // Only the hash is known, as for ids loaded from a memory image.
  id.SetNameHashOnly(hash);
  return s;
}

ArchiveStream& operator<<(ArchiveStream& s, const GVariant& v) {
  const eVariantType type = v.GetType();
  // The cast fixes the type code at 32 bits in the stream, whatever width the enum has. The
  // payload follows with no length, so both switches must agree on it.
  s << static_cast<int32_t>(type);
  switch (type) {
    case eVariantType_Bool: s << v.GetBool(); break;
    case eVariantType_Int32: s << v.GetInt32(); break;
    case eVariantType_Int64: s << v.GetInt64(); break;
    case eVariantType_UInt32: s << v.GetUInt32(); break;
    case eVariantType_UInt64: s << v.GetUInt64(); break;
    case eVariantType_Real: s << v.GetReal(); break;
    case eVariantType_Double: s << v.GetDouble(); break;
    case eVariantType_String: s << v.GetString(); break;
    case eVariantType_Color: s << v.GetColor(); break;
    case eVariantType_Vector2: s << v.GetVector2(); break;
    case eVariantType_Vector3: s << v.GetVector3(); break;
    case eVariantType_Vector4: s << v.GetVector4(); break;
    case eVariantType_Matrix: s << v.GetMatrix(); break;
    default: break;  // pointers are not stored
  }
  return s;
}

ArchiveStream& operator>>(ArchiveStream& s, GVariant& v) {
  int32_t code = 0;
  s >> code;
  if (!s.CanContinue()) return s;
  switch (code) {
    // Each payload is read into a local and handed to the variant only if the stream is still
    // good, so a truncated value keeps the old contents and type.
    case eVariantType_Bool: {
      bool b = false;
      s >> b;
      if (s.CanContinue()) v.SetBool(b);
      break;
    }
    case eVariantType_Int32: {
      int32_t x = 0;
      s >> x;
      if (s.CanContinue()) v.SetInt32(x);
      break;
    }
    case eVariantType_Int64: {
      int64_t x = 0;
      s >> x;
      if (s.CanContinue()) v.SetInt64(x);
      break;
    }
    case eVariantType_UInt32: {
      uint32_t x = 0;
      s >> x;
      if (s.CanContinue()) v.SetUInt32(x);
      break;
    }
    case eVariantType_UInt64: {
      uint64_t x = 0;
      s >> x;
      if (s.CanContinue()) v.SetUInt64(x);
      break;
    }
    case eVariantType_Real: {
      float x = 0;
      s >> x;
      if (s.CanContinue()) v.SetReal(x);
      break;
    }
    case eVariantType_Double: {
      double x = 0;
      s >> x;
      if (s.CanContinue()) v.SetDouble(x);
      break;
    }
    // The writer stores only the code for a pointer, so nothing more is read here and the variant
    // becomes a null pointer.
    case eVariantType_Pointer: v.SetPointer(nullptr); break;
    case eVariantType_String: {
      TString<char> text;
      s >> text;
      if (s.CanContinue()) v.SetString(text);
      break;
    }
    case eVariantType_Color: {
      GColor c(0u);
      s >> c;
      if (s.CanContinue()) v.SetColor(c);
      break;
    }
    case eVariantType_Vector2: {
      GVector2 x(0, 0);
      s >> x;
      if (s.CanContinue()) v.SetVector2(x);
      break;
    }
    case eVariantType_Vector3: {
      GVector3 x(0, 0, 0);
      s >> x;
      if (s.CanContinue()) v.SetVector3(x);
      break;
    }
    case eVariantType_Vector4: {
      GVector4 x(0, 0, 0, 0);
      s >> x;
      if (s.CanContinue()) v.SetVector4(x);
      break;
    }
    case eVariantType_Matrix: {
      GMatrix x = GMatrix::ZERO;
      s >> x;
      if (s.CanContinue()) v.SetMatrix(x);
      break;
    }
    default: break;  // the code alone; the variant stays as it was
  }
  return s;
}

}  // namespace ORV
