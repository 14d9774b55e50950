/*
 * Owns a pair of like instance buffers, an active one and a back one that SwapBuffers exchanges,
 * with the places of three elements in a record and a list of index ranges. Create and Clone copy
 * buffers so that the two start equal, and FindElements looks the elements up in the active one.
 * Each buffer pointer carries one reference, dropped by the destructor or when Load replaces it,
 * while the group itself lives by its holder count.
 */
#include "engine/scene/InstanceGroup.h"

#include "engine/render/VertexBuffer.h"
#include "engine/scene/Mesh.h"
#include "orv/Archive.h"
#include "orv/Memory.h"

namespace ORV {

namespace {

constexpr SVertexSemantic kInstancePositionSemantic = {DECLUSAGE_POSITION, 6};
constexpr SVertexSemantic kInstanceKeySemantic = {9, 0};
constexpr SVertexSemantic kInstanceScaleSemantic = {DECLUSAGE_POSITION, 4};

// A buffer of the same class, count and layout as source, holding a copy
// of it; one reference, or null.
IVertexBuffer* MakeInstanceGroupTwin(const IVertexBuffer& source) {
  IVertexBuffer* twin =
      CVertexBufferManager::Create(source.GetClassId(), source.GetNumElements(), source.GetVertexElements(),
                                   MEMPOOL_DEFAULT);
  if (!twin) return nullptr;
  if (!source.Copy(*twin)) {
    twin->Release();
    return nullptr;
  }
  return twin;
}

}  // namespace

SInstanceGroup::SInstanceGroup()
    : m_pActive(nullptr), m_pBack(nullptr), m_oPosition{}, m_oKey{}, m_oScale{}, m_uHolders(0) {}

SInstanceGroup::~SInstanceGroup() {
  if (m_pActive) m_pActive->Release();
  if (m_pBack) m_pBack->Release();
}

SInstanceGroup* SInstanceGroup::Create(IVertexBuffer* buffer, unsigned levels) {
  if (!buffer) return nullptr;
  // The twin is made first, so a failure here leaves the caller's buffer untouched. The group
  // takes over the twin's reference but adds its own to buffer, and the caller keeps the one it
  // had.
  IVertexBuffer* back = MakeInstanceGroupTwin(*buffer);
  if (!back) return nullptr;
  SInstanceGroup* group = GMemNew<SInstanceGroup>(gmem, __FILE__, __LINE__, __func__);
  if (!group) {
    back->Release();
    return nullptr;
  }
  buffer->AddRef();
  group->m_pActive = buffer;
  group->m_pBack = back;
  group->FindElements();
  // From here on the destructor gives back both buffer references, so deleting the group is the
  // whole clean-up.
  if (!group->m_aRanges.resize(levels)) {
    GMemDelete(gmem, group);
    return nullptr;
  }
  group->AddRef();
  return group;
}

SInstanceGroup* SInstanceGroup::Clone() const {
  if (!m_pActive) return nullptr;
  IVertexBuffer* active = MakeInstanceGroupTwin(*m_pActive);
  if (!active) return nullptr;
  // Create makes the second copy and adds its own reference to the first, so the local reference
  // is released whether or not it succeeds. It is asked for no ranges because they are assigned
  // below.
  SInstanceGroup* group = Create(active, 0);
  active->Release();
  if (!group) return nullptr;
  group->m_aRanges = m_aRanges;
  return group;
}

// Deletes at a count of 1 and also at 0, so the group must come from gmem and must not be touched
// after the last release.
void SInstanceGroup::Release() {
  if (m_uHolders > 1) {
    --m_uHolders;
    return;
  }
  m_uHolders = 0;
  GMemDelete(gmem, this);
}

// The references move with the pointers, so no count changes.
void SInstanceGroup::SwapBuffers() {
  IVertexBuffer* t = m_pActive;
  m_pActive = m_pBack;
  m_pBack = t;
}

void SInstanceGroup::FindElements() {
  m_oPosition = SVertexElement{};
  m_oKey = SVertexElement{};
  m_oScale = SVertexElement{};
  if (!m_pActive) return;
  m_pActive->FindVertexElement(&m_oPosition, kInstancePositionSemantic);
  m_pActive->FindVertexElement(&m_oKey, kInstanceKeySemantic);
  m_pActive->FindVertexElement(&m_oScale, kInstanceScaleSemantic);
  // A missing element reads as offset 0.
  for (SVertexElement* e : {&m_oPosition, &m_oKey, &m_oScale})
    if (e->IsEnd()) e->offset = 0;
}

// Position and scale need 12 bytes each and the key 4. With position at 0, scale at 12 and key at
// 24, a record of 28 bytes fits, while one of 24 fails on the key. The offsets may come from Load
// instead of the buffer's layout, so they are held against the record size here.
bool SInstanceGroup::ElementsFit() const {
  if (!m_pActive) return false;
  const unsigned size = m_pActive->GetElementSize();
  return m_oPosition.offset + 12u <= size && m_oScale.offset + 12u <= size && m_oKey.offset + 4u <= size;
}

unsigned SInstanceGroup::GetNumInstances() const { return m_pActive ? m_pActive->GetNumElements() : 0; }

// ---------------------------------------------------------------- archive

SerializeResult SInstanceGroup::Save(ArchiveStream& stream) const {
  Archive* archive = stream.GetOwner();
  archive->SaveObject(m_pActive, ClassId::IVertexBuffer);
  archive->SaveObject(m_pBack, ClassId::IVertexBuffer);
  for (const SVertexElement* e : {&m_oPosition, &m_oKey, &m_oScale})
    stream << e->offset << e->type << e->usage << e->usageIndex;
  stream << static_cast<uint32_t>(m_aRanges.size());
  for (unsigned i = 0; i < m_aRanges.size(); ++i) stream << m_aRanges[i].m_uFirst << m_aRanges[i].m_uEnd;
  return SerializeResult{ClassId::SInstanceGroup, 0, nullptr};
}

SerializeResult SInstanceGroup::Load(ArchiveStream& stream, unsigned int) {
  Archive* archive = stream.GetOwner();
  IVertexBuffer* buffers[2] = {nullptr, nullptr};
  archive->LoadObject(buffers[0], ClassId::IVertexBuffer);
  archive->LoadObject(buffers[1], ClassId::IVertexBuffer);
  // The new references are taken before the old ones are released, so a buffer that is both old
  // and new survives the exchange.
  for (IVertexBuffer* b : buffers)
    if (b) b->AddRef();
  if (m_pActive) m_pActive->Release();
  if (m_pBack) m_pBack->Release();
  m_pActive = buffers[0];
  m_pBack = buffers[1];
  for (SVertexElement* e : {&m_oPosition, &m_oKey, &m_oScale})
    stream >> e->offset >> e->type >> e->usage >> e->usageIndex;
  uint32_t count = 0;
  stream >> count;
  m_aRanges.clear();
  // A refused count returns with the buffers and elements already replaced and the ranges empty.
  if (!stream.CheckCount(count, 8)) return SerializeResult{ClassId::SInstanceGroup, 0, nullptr};
  for (uint32_t i = 0; i < count && stream.CanContinue(); ++i) {
    IndicesRange r;
    stream >> r.m_uFirst >> r.m_uEnd;
    if (!m_aRanges.push_back(r)) {
      stream.SetError(eARCHIVE_LOAD_FAILED);
      break;
    }
  }
  if (!stream.CanContinue()) return SerializeResult{ClassId::SInstanceGroup, 0, nullptr};
  // Both buffers are drawn from in turn: they must agree in size and
  // layout, or the group keeps none.
  const bool sound = m_pActive && m_pBack && m_pActive->GetNumElements() == m_pBack->GetNumElements() &&
                     m_pActive->GetElementSize() == m_pBack->GetElementSize();
  // Two null buffers pass as an empty group. One null, or 100 records against 80, drops both and
  // reports code 2, while the elements and ranges already read stay.
  if (!sound && (m_pActive || m_pBack)) {
    if (m_pActive) m_pActive->Release();
    if (m_pBack) m_pBack->Release();
    m_pActive = m_pBack = nullptr;
    return SerializeResult{ClassId::SInstanceGroup, 2, "Instance group buffers differ."};
  }
  return SerializeResult{ClassId::SInstanceGroup, 0, nullptr};
}

}  // namespace ORV
