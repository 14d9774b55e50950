/*
 * Lends out table-driven views of locked vertex memory. BeginBufferEditing asks the pool for a
 * free editor, Init turns the vertex layout into one converter pair and one address per component,
 * and Get and Set then reach any vertex by stepping from that address. The editor holds raw
 * pointers into the caller's data and never owns it, so it is of use only while that memory stays
 * locked. EndBufferEditing returns the slot.
 */
#include "engine/render/BufferEditor.h"

#include <cstring>

namespace ORV {

CVBLockedDataEditor& CVBLockedDataEditor::operator=(const CVBLockedDataEditor& other) {
  if (this != &other) {
    // Entries are plain pointers, so a byte copy is enough; the copy then addresses the same
    // locked memory as the original.
    std::memcpy(m_aTable, other.m_aTable, sizeof m_aTable);
    m_uVertexSize = other.m_uVertexSize;
    m_bInUse = other.m_bInUse;
  }
  return *this;
}

void CVBLockedDataEditor::Clear() {
  for (auto& entry : m_aTable) entry = {nullptr, nullptr, nullptr};
  m_uVertexSize = 0;
  m_bInUse = false;
}

void CVBLockedDataEditor::Init(const void* data, const CGrowableArray<SVertexElement>& elements) {
  const bool inUse = m_bInUse;
  Clear();
  m_bInUse = inUse;
  const SVertexElement* list = elements.size() ? elements.data() : nullptr;
  m_uVertexSize = ComputeVertexSize(list);
  if (!list) return;
  // The same elements as the vertex size: layouts come from files, and an
  // element beyond those would address past the vertex.
  for (unsigned i = 0; i < elements.size() && i < kMaxVertexElementsExamined && !list[i].IsEnd(); ++i) {
    const SVertexElement& e = list[i];
    const SVertexTypeInfo* info = GetVertexTypeInfo(e.type);
    // An element with an unknown type or an out-of-range usage is left out, and the rest of the
    // layout still loads. Get and Set answer false for it.
    if (!info || e.usage >= kDeclUsageCount || e.usageIndex >= kDeclUsageIndexCount) continue;
    // Usage 3 with index 2 lands in slot 3 * 16 + 2 = 50. If a layout repeats a pair, the later
    // element replaces the earlier one.
    SVBLockedData& entry = m_aTable[UsageToIndex(e.usage, e.usageIndex)];
    entry.get = info->get;
    entry.set = info->set;
    entry.address = const_cast<uint8_t*>(static_cast<const uint8_t*>(data)) + e.offset;
  }
}

bool CVBLockedDataEditor::HasEntry(unsigned usage, unsigned index) const {
  // The range tests must come first, since they keep UsageToIndex from pointing outside the table.
  return usage < kDeclUsageCount && index < kDeclUsageIndexCount && m_aTable[UsageToIndex(usage, index)].address;
}

bool CVBLockedDataEditor::Get(eDECLUSAGE usage, unsigned index, unsigned vertex, void* out) const {
  if (!HasEntry(usage, index)) return false;
  const SVBLockedData& entry = m_aTable[UsageToIndex(usage, index)];
  // With a component at offset 12 and a vertex size of 32, vertex 5 is read at byte 12 + 5 * 32 =
  // 172. The vertex number itself is not checked, so the caller must keep it within the buffer.
  entry.get(entry.address + static_cast<size_t>(vertex) * m_uVertexSize, out);
  return true;
}

bool CVBLockedDataEditor::Set(eDECLUSAGE usage, unsigned index, unsigned vertex, const void* in) const {
  if (!HasEntry(usage, index)) return false;
  const SVBLockedData& entry = m_aTable[UsageToIndex(usage, index)];
  entry.set(entry.address + static_cast<size_t>(vertex) * m_uVertexSize, in);
  return true;
}

CVBLockedDataEditor* CVBStreamEditorManager::GetEditor(const void* data,
                                                      const CGrowableArray<SVertexElement>& elements) {
  CVBLockedDataEditor* editor = nullptr;
  {
    CMutexAutoLock lock(m_oLock);
    for (auto& candidate : m_aEditors) {
      if (!candidate.m_bInUse) {
        candidate.m_bInUse = true;
        editor = &candidate;
        break;
      }
    }
  }
  if (editor) editor->Init(data, elements);
  return editor;
}

void CVBStreamEditorManager::ReleaseEditor(const CVBLockedDataEditor& editor) {
  CMutexAutoLock lock(m_oLock);
  // Only the flag changes; the old table stays until the slot is next set up, so a released editor
  // must not be used again.
  const_cast<CVBLockedDataEditor&>(editor).m_bInUse = false;
}

unsigned CVBStreamEditorManager::GetEditorsInUse() const {
  CMutexAutoLock lock(m_oLock);
  unsigned n = 0;
  for (const auto& editor : m_aEditors) n += editor.m_bInUse ? 1 : 0;
  return n;
}

CVBLockedDataEditor* BeginBufferEditing(void* data, const CGrowableArray<SVertexElement>& elements) {
  CVBStreamEditorManager* manager = CVBStreamEditorManager::GetInstance();
  return manager ? manager->GetEditor(data, elements) : nullptr;
}

void EndBufferEditing(const CVBLockedDataEditor* editor) {
  if (!editor) return;
  if (CVBStreamEditorManager* manager = CVBStreamEditorManager::GetInstance()) manager->ReleaseEditor(*editor);
}

}  // namespace ORV
