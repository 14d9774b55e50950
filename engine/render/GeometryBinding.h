// Geometry as the render device binds it: the engine's primitive types and
// the translation of engine vertex elements into device vertex elements.
#pragma once

#include <cstdint>

#include "engine/render/VertexFormat.h"
#include "orv/OrvExport.h"
#include "pl/gfx/types.h"

namespace ORV {

// Primitive types of meshes; only 1 to 5 are drawn.
enum eMeshPrimitiveType : int32_t {
  MESHPRIMITIVE_NONE = 0,
  MESHPRIMITIVE_TRIANGLELIST = 1,
  MESHPRIMITIVE_TRIANGLEFAN = 2,
  MESHPRIMITIVE_TRIANGLESTRIP = 3,
  MESHPRIMITIVE_LINELIST = 4,
  MESHPRIMITIVE_LINESTRIP = 5,
  MESHPRIMITIVE_POINTS = 6,
  MESHPRIMITIVE_QUADS = 7,
};

// The device primitive of a type; 0 (which the device refuses) for the
// types that are not drawn.
ORV_API pl::gfx::PrimitiveType GetD3DPrimitiveType(eMeshPrimitiveType type);

// Translates one element for a stream. False for elements that have no
// device form (usage or type outside the tables, usage index above 15,
// offset 255); they are left out of declarations.
ORV_API bool ConvertVertexElement(const SVertexElement& element, unsigned stream, pl::gfx::VertexElement* out);

// Translates a list up to its end marker into at most room places of out,
// skipping what does not convert; writes the device end marker after them
// when fewer than room were written. Answers the number written.
ORV_API unsigned ConvertVertexElements(const SVertexElement* elements, unsigned stream, pl::gfx::VertexElement* out,
                                       unsigned room);

}  // namespace ORV
