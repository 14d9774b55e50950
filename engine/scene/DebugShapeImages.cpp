// The memory-image walks of the debug shapes and the convex body: the
// scene-object image (208 bytes), the vertex buffer at 208 (the buffer is
// imaged once), the vertex declaration word at 212 (never imaged: made
// again at the first draw), the colour at 216 and the dimensions from 220,
// padded to 16 bytes. The box keeps width, height and depth (240 bytes),
// the cone, cylinder and arrow radius and height (240), the sphere its
// radius (224); the convex body has no dimensions (224). A loaded shape
// holds one reference on its buffer and, as its stream record, is refused
// when the geometry is not whole triangles of the debug format.
#include "engine/render/VertexBuffer.h"
#include "engine/scene/Box.h"
#include "engine/scene/ConvexBodyObj3d.h"
#include "engine/scene/RadialDebugShape.h"
#include "engine/scene/Sphere.h"
#include "orv/GArchive.h"

namespace ORV {

namespace {

constexpr unsigned kShapeImageDims = 220;

// Walks the shape part after the scene object. Loading answers the
// image's buffer (no reference taken yet), colour and dimensions, and
// fails the walk on geometry the draw and the pick cannot read.
bool WalkShapeImage(GArchive& archive, IVertexBuffer*& buffer, GColor& colour, float* dims, unsigned count) {
  const bool loading = archive.IsLoading();
  IVertexBuffer* pointed = loading ? nullptr : buffer;
  archive.Pointer(208, pointed);
  archive.Blank(212);
  uint32_t rgba = colour.m_dwColor;
  archive.Plain(216, rgba);
  float read[3] = {};
  for (unsigned i = 0; i < count; ++i) {
    read[i] = dims[i];
    archive.Plain(kShapeImageDims + 4 * i, read[i]);
  }
  if (!loading || archive.WalkFailed()) return false;
  if (pointed && (pointed->GetClassId() != CDX9VertexBufferUVCNXYZ::kClassId || pointed->GetNumElements() % 3 != 0)) {
    archive.FailWalk();
    return false;
  }
  buffer = pointed;
  colour = GColor(rgba);
  for (unsigned i = 0; i < count; ++i) dims[i] = read[i];
  return true;
}

}  // namespace

void CDebugShape::SerializeShape(GArchive& archive, float* dims, unsigned count) {
  CObject3d::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return;
  IVertexBuffer* buffer = m_pVertexBuffer;
  GColor colour = m_oColor;
  if (!WalkShapeImage(archive, buffer, colour, dims, count)) return;
  ReleaseGeometry();
  m_pVertexBuffer = buffer;
  if (m_pVertexBuffer) m_pVertexBuffer->AddRef();
  m_oColor = colour;
}

unsigned CBox::Serialize(GArchive& archive) {
  float dims[3] = {m_fWidth, m_fHeight, m_fDepth};
  SerializeShape(archive, dims, 3);
  m_fWidth = dims[0];
  m_fHeight = dims[1];
  m_fDepth = dims[2];
  return 240;
}

unsigned CSphere::Serialize(GArchive& archive) {
  SerializeShape(archive, &m_fRadius, 1);
  return 224;
}

unsigned CRadialDebugShape::Serialize(GArchive& archive) {
  float dims[2] = {m_fRadius, m_fHeight};
  SerializeShape(archive, dims, 2);
  m_fRadius = dims[0];
  m_fHeight = dims[1];
  return 240;
}

unsigned ConvexBodyObj3d::Serialize(GArchive& archive) {
  CObject3d::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return 224;
  IVertexBuffer* buffer = m_pVertexBuffer;
  GColor colour = m_oColor;
  if (WalkShapeImage(archive, buffer, colour, nullptr, 0)) {
    ReleaseGeometry();
    m_pVertexBuffer = buffer;
    if (m_pVertexBuffer) m_pVertexBuffer->AddRef();
    m_oColor = colour;
  }
  return 224;
}

}  // namespace ORV
