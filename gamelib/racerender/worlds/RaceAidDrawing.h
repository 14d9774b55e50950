// RaceAidDrawing: how the race's aids (track lines, the racing-line
// ribbon) are drawn: straight from a vertex buffer through the device's
// default shaders with a constant colour, alpha-blended, both faces, at
// the identity world transform.
#pragma once

#include <cstdint>

#include "engine/render/GeometryBinding.h"

namespace ORV {
class IIndexBuffer;
class CRenderDevice;
class CRenderDeviceStateContext;
class CVertexDeclaration;
class IVertexBuffer;
}  // namespace ORV

namespace RaceAidDrawing {

// A run of vertices drawn as one primitive call.
struct SDraw {
  uint32_t first;
  uint32_t primitives;
};

// Draws the runs (a list or strips) of the buffer; the declaration is made
// on the first draw and kept in *declaration. False without a device.
bool Draw(const ORV::CRenderDeviceStateContext& context, ORV::IVertexBuffer* vertices,
          ORV::CVertexDeclaration** declaration, ORV::eMeshPrimitiveType type, const SDraw* draws, unsigned count,
          uint32_t colour);
// The same states for one indexed draw over the buffer's first
// `vertexCount` vertices (the ground marks).
bool DrawIndexed(const ORV::CRenderDeviceStateContext& context, ORV::IVertexBuffer* vertices,
                 ORV::IIndexBuffer* indices, ORV::CVertexDeclaration** declaration, ORV::eMeshPrimitiveType type,
                 uint32_t vertexCount, uint32_t primitives, uint32_t colour);

}  // namespace RaceAidDrawing
