// Vertex layouts: the elements a vertex buffer describes itself with, the
// table of stored component types with their converters, and the vertex
// size of a layout.
//
// The engine keeps every vertex component in a buffer of its own, so a
// layout usually holds one element; the interleaved layout of the device's
// default shaders holds four. The numbers of the enumerations are stored in
// archives and must not change.
#pragma once

#include <cstdint>

#include "orv/OrvExport.h"

namespace ORV {

// What a vertex component means.
enum eDECLUSAGE : uint8_t {
  DECLUSAGE_POSITION = 0,
  DECLUSAGE_BLENDWEIGHT = 1,
  DECLUSAGE_BLENDINDICES = 2,
  DECLUSAGE_NORMAL = 3,
  DECLUSAGE_PSIZE = 4,
  DECLUSAGE_COLOR = 5,
  DECLUSAGE_TEXCOORD = 6,
  DECLUSAGE_TANGENT = 7,
  DECLUSAGE_BINORMAL = 8,
  // Per-instance data that no shader input carries (never declared).
  DECLUSAGE_INSTANCEDATA = 9,
  DECLUSAGE_UNUSED = 0xFF,
};
constexpr unsigned kDeclUsageCount = 10;  // usages an editor keeps entries for
constexpr unsigned kDeclUsageIndexCount = 16;

// How a vertex component is stored: a base kind and a component count from
// 1 to 8 (value = kind * 8 + count - 1), three opaque 16-bit types and the
// packed colour.
enum eDECLTYPE : uint8_t {
  DECLTYPE_BYTE1 = 0,  // signed 8-bit, 1..8 components
  DECLTYPE_BYTE4 = 3,
  DECLTYPE_UBYTE1 = 8,  // unsigned 8-bit
  DECLTYPE_UBYTE4 = 11,
  DECLTYPE_SHORT1 = 16,  // signed 16-bit
  DECLTYPE_SHORT2 = 17,
  DECLTYPE_SHORT4 = 19,
  DECLTYPE_USHORT1 = 24,  // unsigned 16-bit
  DECLTYPE_INT1 = 32,     // signed 32-bit
  DECLTYPE_UINT1 = 40,    // unsigned 32-bit
  DECLTYPE_BYTE1N = 48,   // normalised signed 8-bit
  DECLTYPE_UBYTE1N = 56,  // normalised unsigned 8-bit
  DECLTYPE_SHORT1N = 64,  // normalised signed 16-bit
  DECLTYPE_SHORT2N = 65,
  DECLTYPE_SHORT4N = 67,
  DECLTYPE_USHORT1N = 72,  // normalised unsigned 16-bit
  DECLTYPE_FLOAT1 = 80,    // 32-bit float
  DECLTYPE_FLOAT2 = 81,
  DECLTYPE_FLOAT3 = 82,
  DECLTYPE_FLOAT4 = 83,
  DECLTYPE_OPAQUE16_0 = 88,  // two bytes without converters
  DECLTYPE_OPAQUE16_1 = 89,
  DECLTYPE_OPAQUE16_2 = 90,
  DECLTYPE_D3DCOLOR = 91,  // 32-bit A, R, G, B (bytes B, G, R, A in memory)
  DECLTYPE_UNUSED = 0xFF,  // the end marker's type
};
constexpr unsigned kDeclTypeCount = 92;

inline bool IsKnownDeclType(unsigned type) { return type < kDeclTypeCount; }

// One component of a vertex. A list ends with the end marker.
struct SVertexElement {
  uint8_t offset;
  uint8_t type;   // eDECLTYPE
  uint8_t usage;  // eDECLUSAGE
  uint8_t usageIndex;

  bool IsEnd() const { return type == DECLTYPE_UNUSED; }
  bool operator==(const SVertexElement& o) const {
    return offset == o.offset && type == o.type && usage == o.usage && usageIndex == o.usageIndex;
  }
};
static_assert(sizeof(SVertexElement) == 4);

inline constexpr SVertexElement kVertexElementEnd = {0, DECLTYPE_UNUSED, DECLUSAGE_UNUSED, 0};

struct SVertexSemantic {
  uint8_t usage;
  uint8_t usageIndex;
};

// A getter converts one stored value into one 32-bit integer or float per
// component (the packed colour gives four floats red, green, blue, alpha);
// a setter does the reverse.
using VertexGetFunc = void (*)(const void* stored, void* out);
using VertexSetFunc = void (*)(void* stored, const void* in);

struct SVertexTypeInfo {
  uint32_t components;
  uint32_t size;
  uint32_t alignment;
  VertexGetFunc get;
  VertexSetFunc set;
};

// One entry per eDECLTYPE value below kDeclTypeCount.
//
// Normalised kinds read as value / 2^7 (signed 8-bit), / 2^8 (unsigned
// 8-bit), / 2^15 (signed 16-bit) and / 2^16 (unsigned 16-bit); their setters
// multiply back, truncate toward zero and saturate to the component's range
// (so +1.0 in a signed kind stores the largest value, not a wrapped one).
// Packed colour channels are bytes / 255 and saturate the same way.
ORV_API extern const SVertexTypeInfo g_VBDeclTypeInfoTable[kDeclTypeCount];

// The table entry of a type, or null for a type outside the table.
inline const SVertexTypeInfo* GetVertexTypeInfo(unsigned type) {
  return IsKnownDeclType(type) ? &g_VBDeclTypeInfoTable[type] : nullptr;
}

// Whether the type's getter writes integers (the 8-, 16- and 32-bit integer
// kinds) rather than floats.
inline bool IsIntegerDeclType(unsigned type) { return type < DECLTYPE_BYTE1N; }

// At most this many elements of a list are looked at (vertex size, editors).
constexpr unsigned kMaxVertexElementsExamined = 32;

// The vertex size of a list: the end of its furthest element raised to a
// multiple of the largest alignment; 0 for a null list. Elements of types
// outside the table count for nothing.
ORV_API unsigned ComputeVertexSize(const SVertexElement* elements);

// Number of elements before the end marker (the whole list is walked).
ORV_API unsigned CountVertexElements(const SVertexElement* elements);

}  // namespace ORV
