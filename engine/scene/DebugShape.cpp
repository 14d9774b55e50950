/*
 * Holds the triangle list of a debug shape and draws, picks and archives it. BuildGeometry or
 * LoadShape supplies the vertex buffer; without one, Render and IntersectLine do nothing. Both
 * take their placement from GetDrawTransform, so a pick hits what is drawn. The vertex declaration
 * is derived from the buffer on first draw and is released together with it.
 */
#include "engine/scene/DebugShape.h"

#include "engine/render/RenderDevice.h"
#include "engine/render/VertexBuffer.h"
#include "engine/render/VertexDeclaration.h"
#include "orv/Archive.h"
#include "orv/ArchiveEncodings.h"
#include "orv/GQuaternion.h"

namespace ORV {

CDebugShape::CDebugShape() : m_pVertexBuffer(nullptr), m_pVertexDeclaration(nullptr), m_oColor(0xFFFFFFFFu) {}

CDebugShape::~CDebugShape() { ReleaseGeometry(); }

void CDebugShape::ReleaseGeometry() {
  ReleaseAndClear(m_pVertexBuffer);
  ReleaseAndClear(m_pVertexDeclaration);
}

void CDebugShape::BuildGeometry(const std::vector<SDebugShapeCorner>& corners) {
  ReleaseGeometry();
  const unsigned count = static_cast<unsigned>(corners.size());
  IVertexBuffer* buffer =
      CVertexBufferManager::Create(CDX9VertexBufferUVCNXYZ::kClassId, count, nullptr, MEMPOOL_MANAGED);
  // The buffer becomes a member only once filled and unlocked, so a failed creation or lock leaves
  // the shape without geometry, not with a half-written one.
  if (!buffer) return;
  if (!buffer->Lock(BUFFERLOCK_WRITE)) {
    buffer->Release();
    return;
  }
  for (unsigned v = 0; v < count; ++v) {
    buffer->SetXYZ(v, corners[v].p.x, corners[v].p.y, corners[v].p.z);
    buffer->SetN(v, corners[v].n.x, corners[v].n.y, corners[v].n.z);
    buffer->SetC(v, 1.0f, 1.0f, 1.0f, 1.0f);
    buffer->SetU0V0(v, 0.5f, 0.5f);
  }
  buffer->Unlock();
  m_pVertexBuffer = buffer;
}

GMatrix CDebugShape::GetDrawTransform() const {
  GVector3 translation(0.0f, 0.0f, 0.0f);
  GQuaternion rotation(0.0f, 0.0f, 0.0f, 1.0f);
  GetWorldMatrix().GetSRT(nullptr, &rotation, &translation);
  // Identity here keeps the dimensions along the world axes for shapes that ignore rotation.
  if (!KeepsWorldRotation()) rotation.SetRotIdentity();
  GMatrix out;
  out.BuildSRT(GetDimensions(), rotation, translation);
  return out;
}

void CDebugShape::Render(const CRenderDeviceStateContext& context, const CCamera*, uint32_t) const {
  CRenderDevice* device = context.GetRenderDevice();
  if (!device || !m_pVertexBuffer) return;
  // Being hidden stops the draw only for shapes that override DrawsWhenHidden to return false.
  if (IsHidden() && !DrawsWhenHidden()) return;
  // Created on the first draw and kept for later ones, which is why the member is mutable. After a
  // failure it stays null and the next draw tries again.
  if (!m_pVertexDeclaration) {
    CGrowableArray<IVertexBuffer*> streams;
    streams.push_back(m_pVertexBuffer);
    CVertexDeclaration* declaration = nullptr;
    if (device->CreateVertexDeclaration(streams, nullptr, nullptr, declaration) == RENDERDEVICE_SUCCESS)
      m_pVertexDeclaration = declaration;
  }
  // The states go into the caller's scope, at the device's current level.
  auto set = [device](auto state, uintptr_t value) {
    // The value travels in the pointer argument itself, not in memory it points to.
    device->SetRenderState(state, reinterpret_cast<void*>(value), sizeof(uint32_t));
  };
  set(RS_DEFAULTSHADERTEXTURE, 0);
  set(RS_ALPHABLENDENABLE, 1);
  set(RS_SRCBLEND, BLEND_SRCALPHA);
  set(RS_DESTBLEND, BLEND_INVSRCALPHA);
  device->SetTransform(TRANSFORM_WORLD, GetDrawTransform());
  // Three consecutive vertices form a triangle and no index buffer is passed: the cylinder's 648
  // vertices draw as 216 triangles.
  const unsigned n = m_pVertexBuffer->GetNumElements();
  device->DrawIndexedPrimitiveUP(MESHPRIMITIVE_TRIANGLELIST, 0, n, n / 3, m_pVertexBuffer, nullptr,
                                 m_pVertexDeclaration, m_oColor, TEXFILTER_LINEAR, TEXFILTER_LINEAR, TEXFILTER_LINEAR,
                                 TEXADDRESS_WRAP, TEXADDRESS_WRAP);
}

bool CDebugShape::IntersectLine(SPickData& pick, uint32_t options) const {
  if ((options & PICK_SKIP_HIDDEN) && IsHidden()) return false;
  if (!m_pVertexBuffer || RejectsPick(pick)) return false;
  const GMatrix transform = GetDrawTransform();
  GMatrix inverse;
  // A zero dimension flattens the shape to nothing a line can hit.
  if (!transform.GetInverse(inverse)) return false;
  SGeometryPick hit;
  // The line moves into the unit geometry's space, so the vertices need no transforming.
  hit.m_vOrigin = pick.m_vOrigin.GetTransformedPoint(inverse);
  hit.m_vDirection = pick.m_vDirection.GetTransformedVect(inverse);
  if (!(hit.m_vDirection.Length2() > 0.0f)) return false;
  hit.m_vDirection.Normalize();
  hit.m_bBackFace = false;
  if (!IntersectLineTriangles(hit, 1, m_pVertexBuffer, nullptr, m_pVertexBuffer->GetNumElements() / 3,
                              (options & PICK_DOUBLE_SIDED) != 0))
    return false;
  // The hit parameter is in local units, which the dimensions stretch, so the distance is measured
  // again in world space. For a cylinder of radius 2 and a line from x = 10 towards the axis, the
  // local origin is 5, the hit is at 1 after 4 units, and back in the world it is at 2, a distance
  // of 8.
  const GVector3 local = hit.m_vOrigin + hit.m_vDirection * hit.m_fT;
  const float distance = (local.GetTransformedPoint(transform) - pick.m_vOrigin).Length();
  // The pick is written only for a hit nearer than the one it holds, so testing many objects in
  // turn leaves the closest.
  if (!(distance < pick.m_fDistance)) return false;
  pick.m_fDistance = distance;
  pick.m_oTriangle = hit.m_oTriangle;
  pick.m_bBackFace = hit.m_bBackFace;
  // Clears any mesh recorded by a farther hit, since this one belongs to the object itself.
  pick.m_poMesh = nullptr;
  pick.m_poObject = this;
  return true;
}

void CDebugShape::SaveShape(ArchiveStream& stream, const float* dims, unsigned count) const {
  Archive* archive = stream.GetOwner();
  // LoadShape reads in this same order, so a change here must be made there too.
  archive->SaveBaseInterface(static_cast<const CObject3d*>(this), ClassId::CObject3d);
  archive->SaveObject(m_pVertexBuffer, ClassId::IVertexBuffer);
  stream << m_oColor;
  for (unsigned i = 0; i < count; ++i) stream << dims[i];
}

SerializeResult CDebugShape::LoadShape(ArchiveStream& stream, float* dims, unsigned count, uint32_t classId) {
  Archive* archive = stream.GetOwner();
  ReleaseGeometry();
  archive->LoadInterface(static_cast<CObject3d*>(this), ClassId::CObject3d, Archive::eINTERFACE_BASE);
  if (stream.CanContinue()) archive->LoadObject(m_pVertexBuffer, ClassId::IVertexBuffer);
  // Takes the shape's own reference, the one ReleaseGeometry later drops.
  if (m_pVertexBuffer) m_pVertexBuffer->AddRef();
  stream >> m_oColor;
  for (unsigned i = 0; i < count; ++i) stream >> dims[i];
  // The draw and the pick read whole triangles of the debug format only.
  if (m_pVertexBuffer && (m_pVertexBuffer->GetClassId() != CDX9VertexBufferUVCNXYZ::kClassId ||
                          m_pVertexBuffer->GetNumElements() % 3 != 0)) {
    // The colour and dimensions have already been read, so a refusal still consumes the whole
    // record. A buffer of 650 vertices, for example, leaves a remainder of 2 and is dropped.
    ReleaseGeometry();
    return SerializeResult{classId, 2, "Debug shape geometry is not a triangle list."};
  }
  return SerializeResult{classId, 0, nullptr};
}

}  // namespace ORV
