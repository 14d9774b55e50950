// Software painter of vertex colours: brightens or tints the colours of
// the vertices of a mesh that lie within a sphere, fading to the unchanged
// colour at its radius, or resets them to white.
#pragma once

#include <cstdint>

#include "orv/GVector.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"

namespace ORV {

class CMesh;
class CRenderDevice;
class IVertexBuffer;

// What the painter needs of a mesh: its vertex count and its streams.
struct SColorPaintMeshView {
  unsigned vertexCount;
  const CGrowableArray<IVertexBuffer*>* streams;
};
// Installed by the mesh code; answers false for a mesh it cannot describe.
using ColorPaintMeshAccess = bool (*)(const CMesh* mesh, SColorPaintMeshView* view);

class ORV_API CColorVBPainter {
 public:
  enum : uint8_t {
    FLAG_RESET = 0x1,   // every destination colour becomes white
    FLAG_FACING = 0x2,  // paint only where centre . normal >= 0
    FLAG_CLAMP = 0x4,   // raise each component to at least the minimum colour's
  };

  struct SParams {
    float multiplier[4];  // red, green, blue, alpha
    float minimum[4];
    GVector3 centre;
    float radius;
    uint8_t flags;
    CMesh* mesh;
    // Null takes the mesh's first stream with the component (colour:
    // the destination defaults to the source).
    IVertexBuffer* destColor;
    IVertexBuffer* position;
    IVertexBuffer* normal;
    IVertexBuffer* sourceColor;
  };

  bool Init(CRenderDevice*) { return true; }
  void Uninit() {}
  // Paints on the processor (the device is not used).
  void Process(const SParams& params, CRenderDevice*) { ProcessSoftware(params); }
  // Paints every vertex of the mesh (at most as many as each buffer used
  // holds; with no mesh, the buffers' own vertex count). Every buffer is
  // locked once, whatever roles it plays, and unlocked at the end. False
  // when a needed buffer is missing or cannot be locked (nothing painted).
  bool ProcessSoftware(const SParams& params);

  static void SetMeshAccess(ColorPaintMeshAccess access);
};

}  // namespace ORV
