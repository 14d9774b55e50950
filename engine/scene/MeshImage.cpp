// The memory-image walk of meshes (128 bytes): the command buffer at 8
// (never imaged), the material at 12, the streams at 16, the instance
// buffer, offset and count from 28, the index buffer at 40, the vertex
// declaration at 44 (never imaged: made again at the first draw), the
// primitive type and the two counts from 48, the joint indices at 60, the
// name at 72, the two slope factors at 88, the local sphere at 96 and the
// skinning data at 112. A loaded mesh holds one reference on each pointed
// object and is refused when its counts do not fit its buffers.
#include "engine/render/IndexBuffer.h"
#include "engine/render/Material.h"
#include "engine/render/VertexBuffer.h"
#include "engine/scene/Mesh.h"
#include "orv/GArchive.h"
#include "orv/ImageValues.h"

namespace ORV {

namespace {

void MeshImageHold(const Object* object) {
  if (object) object->AddRef();
}

}  // namespace

unsigned CMesh::Serialize(GArchive& archive) {
  Object::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return 128;
  const bool loading = archive.IsLoading();
  if (loading) ReleaseAll();
  CMaterial* material = m_pMaterial;
  CGrowableArray<IVertexBuffer*> streams;
  if (!loading) streams = m_apVertexBuffers;
  IVertexBuffer* instances = m_pInstanceBuffer;
  IIndexBuffer* indices = m_pIndexBuffer;
  Object* animate = m_pAnimateData;
  archive.Blank(8);
  archive.Pointer(12, material);
  archive.PointerArray(16, streams);
  archive.Pointer(28, instances);
  archive.Plain(32, m_uInstanceOffset);
  archive.Plain(36, m_uNumInstances);
  archive.Pointer(40, indices);
  archive.Blank(44);
  int32_t type = m_ePrimitiveType;
  archive.Plain(48, type);
  archive.Plain(52, m_uNumVertices);
  archive.Plain(56, m_uNumIndices);
  archive.Array(60, m_aJointIndices, 4, [](GArchive& a, int32_t& joint) { a.Plain(0, joint); });
  archive.Member(72, m_oName);
  archive.Plain(88, m_afTSlope[0]);
  archive.Plain(92, m_afTSlope[1]);
  GVector3 centre = m_oLocalSphere.GetCenter();
  float radius = m_oLocalSphere.GetRadius();
  SerializeValue(archive, 96, centre);
  archive.Plain(108, radius);
  archive.Pointer(112, animate);
  if (!loading || archive.WalkFailed()) return 128;
  m_ePrimitiveType = static_cast<eMeshPrimitiveType>(type);
  m_oLocalSphere = CBoundingSphere(centre, radius);
  m_pMaterial = material;
  m_pInstanceBuffer = instances;
  m_pIndexBuffer = indices;
  m_pAnimateData = animate;
  m_apVertexBuffers.swap(streams);
  MeshImageHold(m_pMaterial);
  MeshImageHold(m_pInstanceBuffer);
  MeshImageHold(m_pIndexBuffer);
  MeshImageHold(m_pAnimateData);
  for (IVertexBuffer* stream : m_apVertexBuffers) MeshImageHold(stream);
  if (CheckLoadedCounts()) archive.FailWalk();
  return 128;
}

}  // namespace ORV
