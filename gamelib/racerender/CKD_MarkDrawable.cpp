/*
 * Draws ground marks as indexed triangles taken from whichever mark manager the kind selects. Init
 * sizes that manager, creates the buffers, writes the indices once and makes a first vertex
 * upload. After that only the vertices change, so Render copies them again before each draw. Until
 * an Init has succeeded, Render returns without drawing.
 */
#include "gamelib/racerender/CKD_MarkDrawable.h"

#include "engine/render/IndexBuffer.h"
#include "engine/render/VertexBuffer.h"
#include "engine/render/VertexDeclaration.h"
#include "engine/scene/BoundingSphere.h"
#include "gamelib/racerender/RaceAidDrawing.h"
#include "gamelib/renderlib/ObjectCategory.h"

namespace ORV {

CKD_MarkDrawable::CKD_MarkDrawable() {
  SetName(TString<char>("Marks"));
  SetObjectCategory(this, "OverlayDynamic");
}

CKD_MarkDrawable::~CKD_MarkDrawable() {
  if (m_pVertices) m_pVertices->Release();
  if (m_pIndices) m_pIndices->Release();
  if (m_pDeclaration) m_pDeclaration->Release();
}

// m_bReady drops first, so each early return leaves Render idle. A refused size returns before the
// old GPU buffers are released; otherwise a repeated Init replaces them.
bool CKD_MarkDrawable::Init(eKind kind, unsigned size) {
  m_bReady = false;
  m_eKind = kind;
  const bool made = kind == kStamps ? m_oStamps.Init(size) : m_oRing.Init(size, kind == kFurrow);
  if (!made) return false;
  const ORV_MarkRing& marks = Marks();
  if (m_pVertices) m_pVertices->Release();
  if (m_pIndices) m_pIndices->Release();
  m_pVertices = CVertexBufferManager::Create(CDX9VertexBufferUVCNXYZ::kClassId, marks.GetVertexCount(), nullptr,
                                             MEMPOOL_MANAGED);
  const std::vector<uint16_t>& indices = marks.GetIndices();
  m_pIndices = CIndexBufferManager::Create(CDX9IndexBuffer16::kClassId, static_cast<unsigned>(indices.size()),
                                           MEMPOOL_MANAGED);
  if (!m_pVertices || !m_pIndices || !m_pIndices->Lock(BUFFERLOCK_WRITE)) return false;
  for (unsigned i = 0; i < indices.size(); ++i) m_pIndices->SetIndex(i, indices[i]);
  m_pIndices->Unlock();
  // The marks lie wherever the bike rode: never culled.
  SetLocalBoundingSphere(CBoundingSphere(GVector3(0.0f, 0.0f, 0.0f), 1000000.0f));
  SetLocalMatrix(GMatrix(IdentityFlag));
  m_bReady = Upload();
  return m_bReady;
}

bool CKD_MarkDrawable::Upload() const {
  if (!m_pVertices || !m_pVertices->Lock(BUFFERLOCK_WRITE)) return false;
  const ORV_MarkRing& marks = Marks();
  // Read once before the loop, so positions and colours of one upload come from the same buffer.
  const unsigned buffer = marks.GetCurrentBuffer();
  for (unsigned i = 0; i < marks.GetVertexCount(); ++i) {
    const GVector3 p = marks.GetPosition(buffer, i);
    const uint32_t c = marks.GetColour(buffer, i);
    m_pVertices->SetXYZ(i, p.x, p.y, p.z);
    m_pVertices->SetN(i, 0.0f, 1.0f, 0.0f);
    // The packed colour has alpha in its top byte, then red, green and blue, while SetC takes
    // alpha last: 0x80FF0000 becomes (1, 0, 0, 0.502).
    m_pVertices->SetC(i, static_cast<float>((c >> 16) & 0xFFu) / 255.0f, static_cast<float>((c >> 8) & 0xFFu) / 255.0f,
                      static_cast<float>(c & 0xFFu) / 255.0f, static_cast<float>(c >> 24) / 255.0f);
  }
  m_pVertices->Unlock();
  return true;
}

void CKD_MarkDrawable::Render(const CRenderDeviceStateContext& context, const CCamera*, uint32_t) const {
  if (!m_bReady || IsHidden() || !Upload()) return;
  const unsigned indices = static_cast<unsigned>(Marks().GetIndices().size());
  const bool strip = m_eKind != kStamps;
  // A strip of n indices holds n - 2 triangles, a list n / 3: 12 indices make 10 or 4.
  const unsigned primitives = strip ? indices - 2 : indices / 3;
  // m_uDrawn changes only after a successful draw, so a skipped render keeps the earlier count.
  if (RaceAidDrawing::DrawIndexed(context, m_pVertices, m_pIndices, &m_pDeclaration,
                                  strip ? MESHPRIMITIVE_TRIANGLESTRIP : MESHPRIMITIVE_TRIANGLELIST,
                                  Marks().GetVertexCount(), primitives, 0xFFFFFFFFu))
    m_uDrawn = primitives;
}

}  // namespace ORV
