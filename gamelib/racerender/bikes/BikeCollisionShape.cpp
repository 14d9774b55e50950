#include "gamelib/racerender/bikes/BikeCollisionShape.h"

#include <algorithm>

#include "engine/render/VertexBuffer.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/Object3d.h"
#include "orv/Report.h"

using ORV::GVector3;

namespace BikeCollisionShape {
namespace {

// Appends v to the distinct corners unless it repeats one; false once the
// list would grow past capacity (the caller's cue that the shape has too
// many corners).
bool AddDistinctCorner(const GVector3& v, GVector3* corners, size_t& count, size_t capacity) {
  for (size_t i = 0; i < count; ++i)
    if ((corners[i] - v).Length2() < kDuplicateTolerance2) return true;
  if (count == capacity) return false;
  corners[count++] = v;
  return true;
}

// The distinct corners of the vertices; false (reported) for more than
// expected or a count other than expected.
bool DistinctCorners(const GVector3* vertices, size_t n, GVector3* corners, size_t expected) {
  size_t count = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!AddDistinctCorner(vertices[i], corners, count, expected)) {
      ORV::Report("BBox con troppi vertici...");
      return false;
    }
  }
  if (count != expected) {
    ORV::Report("BBox con numero di vertici errato...");
    return false;
  }
  return true;
}

GVector3 MeanOf(const GVector3* points, size_t n) {
  GVector3 sum(0.0f, 0.0f, 0.0f);
  for (size_t i = 0; i < n; ++i) sum += points[i];
  return sum * (1.0f / static_cast<float>(n));
}

struct SCornerRecord {
  GVector3 position;
  GVector3 offset;
};

// Reads the shape's first mesh's first buffer, keeping at most `limit`
// distinct corners (one more than any reader accepts, so that a larger
// shape still fails its reader with the too-many report).
bool ReadShapeCorners(const ORV::CObject3d* shape, GVector3* corners, size_t limit, size_t& count) {
  count = 0;
  if (!shape) return false;
  const ORV::CGrowableArray<ORV::CMesh*>* meshes = shape->GetMeshArray();
  if (!meshes || meshes->size() == 0 || !(*meshes)[0]) return false;
  const ORV::CMesh* mesh = (*meshes)[0];
  if (mesh->GetNumVertexBuffers() == 0) return false;
  const ORV::IVertexBuffer* buffer = mesh->GetVertexBuffer(0);
  if (!buffer || !buffer->HasXYZ()) return false;
  if (!buffer->Lock(ORV::BUFFERLOCK_READONLY)) return false;
  const unsigned n = buffer->GetNumElements();
  for (unsigned i = 0; i < n; ++i) {
    GVector3 v;
    buffer->GetXYZ(i, v.x, v.y, v.z);
    if (!AddDistinctCorner(v, corners, count, limit)) break;
  }
  buffer->Unlock();
  return true;
}

}  // namespace

bool Box12FromVertices(const GVector3* vertices, size_t n, GVector3 out[12]) {
  GVector3 corners[12];
  if (!vertices || !DistinctCorners(vertices, n, corners, 12)) return false;
  const GVector3 centre = MeanOf(corners, 12);
  SCornerRecord r[12];
  for (int i = 0; i < 12; ++i) r[i] = {corners[i], corners[i] - centre};
  // Layers by height, then each layer by x, then each pair by z.
  std::stable_sort(r, r + 12, [](const SCornerRecord& a, const SCornerRecord& b) { return a.offset.y < b.offset.y; });
  for (int layer = 0; layer < 12; layer += 4)
    std::stable_sort(r + layer, r + layer + 4,
                     [](const SCornerRecord& a, const SCornerRecord& b) { return a.offset.x < b.offset.x; });
  for (int pair = 0; pair < 12; pair += 2)
    if (r[pair + 1].offset.z < r[pair].offset.z) std::swap(r[pair], r[pair + 1]);
  static const int kOrder[12] = {4, 6, 5, 7, 0, 2, 1, 3, 8, 10, 9, 11};
  for (int i = 0; i < 12; ++i) out[i] = r[kOrder[i]].position;
  return true;
}

bool Box8FromVertices(const GVector3* vertices, size_t n, GVector3 out[8]) {
  ORV::Report("CKD_GraphicsComponent::GetBoundingBox da aggiornare con il BBox a 12 punti");
  GVector3 corners[8];
  if (!vertices || !DistinctCorners(vertices, n, corners, 8)) return false;
  const GVector3 centre = MeanOf(corners, 8);
  GVector3 byOctant[8];
  bool taken[8] = {};
  for (const GVector3& c : corners) {
    const GVector3 o = c - centre;
    const int octant = (o.y <= 0.0f ? 4 : 0) + (o.x >= 0.0f ? 1 : 0) + (o.z > 0.0f ? 2 : 0);
    if (taken[octant]) {
      ORV::Report("id vertice gia' settato!?");
      return false;
    }
    taken[octant] = true;
    byOctant[octant] = c;
  }
  std::copy(byOctant, byOctant + 8, out);
  return true;
}

bool ReadBox12(const ORV::CObject3d* shape, GVector3 out[12]) {
  GVector3 corners[13];
  size_t count = 0;
  return ReadShapeCorners(shape, corners, 13, count) && Box12FromVertices(corners, count, out);
}

bool ReadBox8(const ORV::CObject3d* shape, GVector3 out[8]) {
  GVector3 corners[9];
  size_t count = 0;
  return ReadShapeCorners(shape, corners, 9, count) && Box8FromVertices(corners, count, out);
}

}  // namespace BikeCollisionShape
