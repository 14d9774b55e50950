/*
 * Turns a convex body into a flat-shaded triangle list that can be drawn and archived as a debug
 * object. Assign copies the faces into a vertex buffer, so later changes to the body show only
 * after another Assign. Render draws that buffer tinted by m_oColor and does nothing while there
 * is none. The vertex declaration is derived from the buffer on first draw, so both are released
 * together and only the buffer is archived.
 */
#include "engine/scene/ConvexBodyObj3d.h"

#include "engine/render/RenderDevice.h"
#include "engine/render/VertexBuffer.h"
#include "engine/render/VertexDeclaration.h"
#include "engine/scene/ConvexBody.h"
#include "orv/Archive.h"
#include "orv/ArchiveEncodings.h"
#include "orv/Memory.h"

namespace ORV {

ConvexBodyObj3d::ConvexBodyObj3d()
    : m_pVertexBuffer(nullptr), m_pVertexDeclaration(nullptr), m_oColor(0xFFFFFFFFu) {
  SetName(TString<char>("DEBUGConvexBody"));
}

ConvexBodyObj3d::~ConvexBodyObj3d() { ReleaseGeometry(); }

CObject3d* ConvexBodyObj3d::Create() { return GMemNew<ConvexBodyObj3d>(gmem, __FILE__, __LINE__, __func__); }

void ConvexBodyObj3d::ReleaseGeometry() {
  ReleaseAndClear(m_pVertexBuffer);
  ReleaseAndClear(m_pVertexDeclaration);
}

// Works in two passes over the faces, because the buffer needs its size up front; both must skip
// the same faces or the writes would not match the count. A face of c corners gives c - 2
// triangles, so a box takes 6 * 3 * 2 = 36 vertices.
void ConvexBodyObj3d::Assign(const ConvexBody& body) {
  ReleaseGeometry();
  unsigned count = 0;
  for (unsigned f = 0; f < body.GetNumFaces(); ++f) {
    const unsigned corners = body.GetFace(f).GetVertexCount();
    if (corners > 2) count += 3 * (corners - 2);
  }
  // An empty body leaves the object without geometry, and its bounding sphere keeps the previous
  // value.
  if (count == 0) return;
  IVertexBuffer* buffer = CVertexBufferManager::Create(CDX9VertexBufferUVCNXYZ::kClassId, count, nullptr, MEMPOOL_MANAGED);
  if (!buffer) return;
  if (!buffer->Lock(BUFFERLOCK_WRITE)) {
    buffer->Release();
    return;
  }
  CAABoundingBox box;
  box.SetUnassigned();
  unsigned v = 0;
  for (unsigned f = 0; f < body.GetNumFaces(); ++f) {
    // This refers to the body's own polygon, which the next query overwrites, so finish with it
    // before asking for another face.
    const GPolygon& face = body.GetFace(f);
    const unsigned corners = face.GetVertexCount();
    if (corners < 3) continue;
    const GVector3 n = face.GetNormal();
    // Fans out from corner 0: five corners give (0,1,2), (0,2,3) and (0,3,4), keeping the walk
    // order.
    for (unsigned i = 0; i + 2 < corners; ++i) {
      const unsigned fan[3] = {0, i + 1, i + 2};
      for (unsigned k : fan) {
        const GVector3& p = face.GetVertex(k);
        buffer->SetXYZ(v, p.x, p.y, p.z);
        buffer->SetN(v, n.x, n.y, n.z);
        buffer->SetC(v, 1.0f, 1.0f, 1.0f, 1.0f);
        buffer->SetU0V0(v, 0.5f, 0.5f);
        box.SafeGrow(p);
        ++v;
      }
    }
  }
  buffer->Unlock();
  m_pVertexBuffer = buffer;
  // Half the box diagonal reaches every corner: a 2 x 2 x 2 box gets a radius of about 1.73.
  const GVector3 half = (box.GetSupVertex() - box.GetInfVertex()) * 0.5f;
  SetLocalBoundingSphere(CBoundingSphere(box.GetCenter(), half.Length()));
}

void ConvexBodyObj3d::Render(const CRenderDeviceStateContext& context, const CCamera*, uint32_t) const {
  CRenderDevice* device = context.GetRenderDevice();
  if (!device || !m_pVertexBuffer) return;
  // If creation fails the pointer stays null, this draw goes ahead without a declaration, and the
  // next Render tries again.
  if (!m_pVertexDeclaration) {
    CGrowableArray<IVertexBuffer*> streams;
    streams.push_back(m_pVertexBuffer);
    CVertexDeclaration* declaration = nullptr;
    if (device->CreateVertexDeclaration(streams, nullptr, nullptr, declaration) == RENDERDEVICE_SUCCESS)
      m_pVertexDeclaration = declaration;
  }
  CRenderDeviceStateContext states(device);
  auto set = [&states](auto state, uintptr_t value) {
    states.SetRenderState(state, reinterpret_cast<void*>(value), sizeof(uint32_t));
  };
  set(RS_DEFAULTSHADERTEXTURE, 0);
  set(RS_ALPHABLENDENABLE, 1);
  set(RS_SRCBLEND, BLEND_SRCALPHA);
  set(RS_DESTBLEND, BLEND_INVSRCALPHA);
  device->SetTransform(TRANSFORM_WORLD, GetWorldMatrix());
  const unsigned n = m_pVertexBuffer->GetNumElements();
  device->DrawIndexedPrimitiveUP(MESHPRIMITIVE_TRIANGLELIST, 0, n, n / 3, m_pVertexBuffer, nullptr,
                                 m_pVertexDeclaration, m_oColor, TEXFILTER_LINEAR, TEXFILTER_LINEAR, TEXFILTER_LINEAR,
                                 TEXADDRESS_WRAP, TEXADDRESS_WRAP);
  states.CloseContext();
}

// Load reads in this same order, so change both together.
SerializeResult ConvexBodyObj3d::Save(ArchiveStream& stream) const {
  Archive* archive = stream.GetOwner();
  archive->SaveBaseInterface(static_cast<const CObject3d*>(this), ClassId::CObject3d);
  archive->SaveObject(m_pVertexBuffer, ClassId::IVertexBuffer);
  stream << m_oColor;
  return SerializeResult{ClassId::ConvexBodyObj3d, 0, nullptr};
}

SerializeResult ConvexBodyObj3d::Load(ArchiveStream& stream, unsigned) {
  Archive* archive = stream.GetOwner();
  ReleaseGeometry();
  archive->LoadInterface(static_cast<CObject3d*>(this), ClassId::CObject3d, Archive::eINTERFACE_BASE);
  if (stream.CanContinue()) archive->LoadObject(m_pVertexBuffer, ClassId::IVertexBuffer);
  // This reference is the one ReleaseGeometry gives back.
  if (m_pVertexBuffer) m_pVertexBuffer->AddRef();
  stream >> m_oColor;
  // The draw reads whole triangles of the debug format only.
  if (m_pVertexBuffer && (m_pVertexBuffer->GetClassId() != CDX9VertexBufferUVCNXYZ::kClassId ||
                          m_pVertexBuffer->GetNumElements() % 3 != 0)) {
    ReleaseGeometry();
    return SerializeResult{ClassId::ConvexBodyObj3d, 2, "Debug shape geometry is not a triangle list."};
  }
  return SerializeResult{ClassId::ConvexBodyObj3d, 0, nullptr};
}

}  // namespace ORV
