/*
 * Draws runs of a vertex buffer as alpha-blended geometry in one colour. Draw and DrawIndexed both
 * end in DrawRuns, which makes the vertex declaration if needed, sets the blend and cull states,
 * puts in the identity as world transform, issues one call per run and restores the transform. The
 * declaration is kept in the caller's pointer and reused on later draws.
 */
#include "gamelib/racerender/worlds/RaceAidDrawing.h"

#include <cstdint>

#include "engine/render/RenderDevice.h"
#include "engine/render/VertexBuffer.h"
#include "engine/render/VertexDeclaration.h"
#include "orv/GColor.h"
#include "orv/GrowableArray.h"

namespace RaceAidDrawing {

namespace {

// The runs of the buffer (with indices: each run's first is the lowest
// vertex used, its vertices counted from there) under the aids' states.
bool DrawRuns(const ORV::CRenderDeviceStateContext& context, ORV::IVertexBuffer* vertices, ORV::IIndexBuffer* indices,
              ORV::CVertexDeclaration** declaration, ORV::eMeshPrimitiveType type, const SDraw* draws,
              unsigned count, uint32_t vertexCount, uint32_t colour) {
  ORV::CRenderDevice* device = context.GetRenderDevice();
  if (!device || !vertices) return false;
  // The result goes through a local pointer, so a failed creation leaves *declaration null and the
  // next draw tries again; this one goes on with a null declaration.
  if (declaration && !*declaration) {
    ORV::CGrowableArray<ORV::IVertexBuffer*> streams;
    streams.push_back(vertices);
    ORV::CVertexDeclaration* made = nullptr;
    if (device->CreateVertexDeclaration(streams, nullptr, nullptr, made) == ORV::RENDERDEVICE_SUCCESS) *declaration = made;
  }
  ORV::CRenderDeviceStateContext states(device);
  auto word = [](uintptr_t v) { return reinterpret_cast<void*>(v); };
  states.SetRenderState(ORV::RS_DEFAULTSHADERTEXTURE, nullptr, 0);
  states.SetRenderState(ORV::RS_ALPHABLENDENABLE, word(1), 0);
  states.SetRenderState(ORV::RS_SRCBLEND, word(ORV::BLEND_SRCALPHA), 0);
  states.SetRenderState(ORV::RS_DESTBLEND, word(ORV::BLEND_INVSRCALPHA), 0);
  states.SetRenderState(ORV::RS_CULLMODE, word(0), 0);
  // The vertices are taken as world coordinates, hence the identity. The transform is set on the
  // device itself rather than through the states context, so it has to be saved here and put back
  // after the loop.
  const ORV::GMatrix world = device->GetTransform(ORV::TRANSFORM_WORLD);
  device->SetTransform(ORV::TRANSFORM_WORLD, ORV::GMatrix(ORV::IdentityFlag));
  const ORV::GColor modulate(colour);
  for (unsigned i = 0; i < count; ++i)
    device->DrawIndexedPrimitiveUP(type, draws[i].first, vertexCount, draws[i].primitives, vertices, indices,
                                   declaration ? *declaration : nullptr, modulate, ORV::TEXFILTER_LINEAR,
                                   ORV::TEXFILTER_LINEAR, ORV::TEXFILTER_NONE, ORV::TEXADDRESS_CLAMP,
                                   ORV::TEXADDRESS_CLAMP);
  device->SetTransform(ORV::TRANSFORM_WORLD, world);
  states.CloseContext();
  return true;
}

}  // namespace

bool Draw(const ORV::CRenderDeviceStateContext& context, ORV::IVertexBuffer* vertices,
          ORV::CVertexDeclaration** declaration, ORV::eMeshPrimitiveType type, const SDraw* draws, unsigned count,
          uint32_t colour) {
  return DrawRuns(context, vertices, nullptr, declaration, type, draws, count, 0, colour);
}

bool DrawIndexed(const ORV::CRenderDeviceStateContext& context, ORV::IVertexBuffer* vertices,
                 ORV::IIndexBuffer* indices, ORV::CVertexDeclaration** declaration, ORV::eMeshPrimitiveType type,
                 uint32_t vertexCount, uint32_t primitives, uint32_t colour) {
  if (!indices) return false;
  // A single run stands for the whole draw; with first at 0, vertexCount counts from the buffer's
  // first vertex.
  const SDraw all{0, primitives};
  return DrawRuns(context, vertices, indices, declaration, type, &all, 1, vertexCount, colour);
}

}  // namespace RaceAidDrawing
