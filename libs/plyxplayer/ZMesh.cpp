/*
 * Owns a mesh's five aligned vertex arrays and keeps the derived ones in step with their sources.
 * Allocate starts from Free, so a mesh can be filled again, and Copy goes through Allocate before
 * it duplicates another mesh. SetSprite derives pageUv from uv and ApplyColorTransform derives
 * colors from sourceColors, so both need their source arrays filled first. IsInvisible reads the
 * derived colors, so its answer follows the transform applied last.
 */
#include "libs/plyxplayer/ZMesh.h"

#include <cstring>

#include "libs/plyxplayer/ZGfxSprite.h"
#include "orv/Memory.h"

SKD_ZMesh::~SKD_ZMesh() { Free(); }

void SKD_ZMesh::Free() {
  if (ownsArrays) {
    ORV::GMemAlignedFree(positions);
    ORV::GMemAlignedFree(uv);
    ORV::GMemAlignedFree(pageUv);
    ORV::GMemAlignedFree(sourceColors);
    ORV::GMemAlignedFree(colors);
  }
  positions = uv = pageUv = nullptr;
  sourceColors = colors = nullptr;
  vertexCount = primitiveCount = 0;
  ownsArrays = false;
  hasApplied = false;
}

bool SKD_ZMesh::Allocate(uint32_t n) {
  Free();
  ownsArrays = true;
  const size_t v2 = sizeof(ORV::GVector2) * n, c = sizeof(uint32_t) * n;
  positions = static_cast<ORV::GVector2*>(ORV::GMemAlignedAlloc(v2, 16));
  uv = static_cast<ORV::GVector2*>(ORV::GMemAlignedAlloc(v2, 16));
  pageUv = static_cast<ORV::GVector2*>(ORV::GMemAlignedAlloc(v2, 16));
  sourceColors = static_cast<uint32_t*>(ORV::GMemAlignedAlloc(c, 16));
  colors = static_cast<uint32_t*>(ORV::GMemAlignedAlloc(c, 16));
  // ownsArrays was set before the allocations so that Free takes its releasing branch here.
  if (!positions || !uv || !pageUv || !sourceColors || !colors) {
    Free();
    return false;
  }
  std::memset(static_cast<void*>(positions), 0, v2);
  std::memset(static_cast<void*>(uv), 0, v2);
  std::memset(static_cast<void*>(pageUv), 0, v2);
  std::memset(sourceColors, 0, c);
  std::memset(colors, 0, c);
  vertexCount = n;
  // A strip's first triangle takes three vertices and each further one adds a vertex, so 4
  // vertices give 2 triangles; the test keeps 0 or 1 from wrapping below zero.
  primitiveCount = n >= 2 ? n - 2 : 0;
  return true;
}

bool SKD_ZMesh::Copy(const SKD_ZMesh& other) {
  if (&other == this) return true;
  if (!Allocate(other.vertexCount)) return false;
  const size_t v2 = sizeof(ORV::GVector2) * vertexCount, c = sizeof(uint32_t) * vertexCount;
  if (other.positions) std::memcpy(static_cast<void*>(positions), other.positions, v2);
  if (other.uv) std::memcpy(static_cast<void*>(uv), other.uv, v2);
  if (other.pageUv) std::memcpy(static_cast<void*>(pageUv), other.pageUv, v2);
  if (other.sourceColors) std::memcpy(sourceColors, other.sourceColors, c);
  if (other.colors) std::memcpy(colors, other.colors, c);
  primitive = other.primitive;
  primitiveCount = other.primitiveCount;
  applied = other.applied;
  hasApplied = other.hasApplied;
  sprite = other.sprite;
  texture = other.texture;
  pictureFill = other.pictureFill;
  return true;
}

void SKD_ZMesh::SetSprite(SKD_ZGfxSprite* picture) {
  sprite = picture;
  texture = picture ? picture->texture : nullptr;
  for (uint32_t i = 0; i < vertexCount; ++i) pageUv[i] = picture ? picture->Map(uv[i]) : uv[i];
}

void SKD_ZMesh::ApplyColorTransform(const SKD_ZColorTransform& transform) {
  if (hasApplied && applied == transform) return;
  // Starting from sourceColors makes successive transforms replace one another instead of piling
  // up.
  for (uint32_t i = 0; i < vertexCount; ++i) colors[i] = transform.Apply(sourceColors[i]);
  applied = transform;
  hasApplied = true;
}

bool SKD_ZMesh::IsInvisible() const {
  if (sprite) return false;
  // The top byte is the alpha, so 0x01000000 already counts as visible; without vertices or a
  // picture the mesh is invisible.
  for (uint32_t i = 0; i < vertexCount; ++i)
    if (colors[i] >> 24) return false;
  return true;
}
