// Archive encodings of the engine's values (all in the stream's byte order,
// nothing aligned or padded):
//
//   GVector2 / GVector3 / GVector4, GQuaternion   2, 3, 4 floats (x, y, z, w)
//   GMatrix      16 floats in memory order (row by row)
//   GColor       its 4 bytes in memory order, never byte-swapped
//   TString<char> 32-bit count including the terminating zero, then the
//                bytes (the empty string is the count 1 and one zero byte)
//   CObjectId    64-bit hash, 1-byte flag, and when the flag is 1 the name
//   GVariant     32-bit type code, then the value (nothing for pointers and
//                unknown codes)
//
// Collections are in ArchiveCollections.h. Every operator does nothing once
// the archive holds an error, so a failed read leaves its destination as it
// was.
#pragma once

#include "orv/Archive.h"
#include "orv/ArchiveCollections.h"
#include "orv/GColor.h"
#include "orv/GMatrix.h"
#include "orv/GQuaternion.h"
#include "orv/GVariant.h"
#include "orv/GVector.h"
#include "orv/ObjectId.h"
#include "orv/OrvExport.h"
#include "orv/TString.h"

namespace ORV {

ORV_API ArchiveStream& operator<<(ArchiveStream& stream, const GVector2& v);
ORV_API ArchiveStream& operator>>(ArchiveStream& stream, GVector2& v);
ORV_API ArchiveStream& operator<<(ArchiveStream& stream, const GVector3& v);
ORV_API ArchiveStream& operator>>(ArchiveStream& stream, GVector3& v);
ORV_API ArchiveStream& operator<<(ArchiveStream& stream, const GVector4& v);
ORV_API ArchiveStream& operator>>(ArchiveStream& stream, GVector4& v);
ORV_API ArchiveStream& operator<<(ArchiveStream& stream, const GQuaternion& q);
ORV_API ArchiveStream& operator>>(ArchiveStream& stream, GQuaternion& q);
ORV_API ArchiveStream& operator<<(ArchiveStream& stream, const GMatrix& m);
ORV_API ArchiveStream& operator>>(ArchiveStream& stream, GMatrix& m);
ORV_API ArchiveStream& operator<<(ArchiveStream& stream, const GColor& c);
ORV_API ArchiveStream& operator>>(ArchiveStream& stream, GColor& c);
ORV_API ArchiveStream& operator<<(ArchiveStream& stream, const TString<char>& s);
// The count is checked against what the stream can still hold; a string
// stored without its terminating zero keeps all its bytes.
ORV_API ArchiveStream& operator>>(ArchiveStream& stream, TString<char>& s);
ORV_API ArchiveStream& operator<<(ArchiveStream& stream, const CObjectId& id);
// A name read back sets the id (and its hash); without a name the id keeps
// the stored hash and no name of its own.
ORV_API ArchiveStream& operator>>(ArchiveStream& stream, CObjectId& id);
ORV_API ArchiveStream& operator<<(ArchiveStream& stream, const GVariant& v);
ORV_API ArchiveStream& operator>>(ArchiveStream& stream, GVariant& v);

// Fewest archive bytes per element, for count checks of arrays of these.
template <>
struct ArchiveMinSize<GVector2> {
  static constexpr unsigned int value = 8;
};
template <>
struct ArchiveMinSize<GVector3> {
  static constexpr unsigned int value = 12;
};
template <>
struct ArchiveMinSize<GVector4> {
  static constexpr unsigned int value = 16;
};
template <>
struct ArchiveMinSize<GQuaternion> {
  static constexpr unsigned int value = 16;
};
template <>
struct ArchiveMinSize<GMatrix> {
  static constexpr unsigned int value = 64;
};
template <>
struct ArchiveMinSize<GColor> {
  static constexpr unsigned int value = 4;
};
template <>
struct ArchiveMinSize<TString<char>> {
  static constexpr unsigned int value = 4;
};
template <>
struct ArchiveMinSize<CObjectId> {
  static constexpr unsigned int value = 9;
};
template <>
struct ArchiveMinSize<GVariant> {
  static constexpr unsigned int value = 4;
};

}  // namespace ORV
