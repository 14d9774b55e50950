// Memory-image walks of the math value types: their components as plain
// 4-byte words at the given offset of the current block. Each answers the
// value's image size (GVector2 8, GVector3 12, GVector4 and GQuaternion 16,
// GMatrix 64).
#pragma once

#include "orv/GArchive.h"
#include "orv/GMatrix.h"
#include "orv/GQuaternion.h"
#include "orv/GVector.h"

namespace ORV {

inline unsigned SerializeValue(GArchive& a, unsigned offset, GVector2& v) {
  a.Plain(offset, v.x);
  a.Plain(offset + 4, v.y);
  return 8;
}

inline unsigned SerializeValue(GArchive& a, unsigned offset, GVector3& v) {
  a.Plain(offset, v.x);
  a.Plain(offset + 4, v.y);
  a.Plain(offset + 8, v.z);
  return 12;
}

inline unsigned SerializeValue(GArchive& a, unsigned offset, GVector4& v) {
  a.Plain(offset, v.x);
  a.Plain(offset + 4, v.y);
  a.Plain(offset + 8, v.z);
  a.Plain(offset + 12, v.w);
  return 16;
}

inline unsigned SerializeValue(GArchive& a, unsigned offset, GQuaternion& q) {
  a.Plain(offset, q.x);
  a.Plain(offset + 4, q.y);
  a.Plain(offset + 8, q.z);
  a.Plain(offset + 12, q.w);
  return 16;
}

inline unsigned SerializeValue(GArchive& a, unsigned offset, GMatrix& m) {
  for (unsigned i = 0; i < 16; ++i) a.Plain(offset + 4 * i, m.m[i / 4][i % 4]);
  return 64;
}

}  // namespace ORV
