/*
 * Keeps the bone list, its references and the bones' back pointers in step, and multiplies out the
 * skin matrices. Each list entry owns one reference, so adding, removing, loading and releasing
 * all pair the list change with AddRef or Release.
 */
#include "engine/anim/Skeleton.h"

#include "orv/Archive.h"
#include "orv/ArchiveEncodings.h"
#include "orv/GMathInline.h"

namespace ORV {

CSkeleton::CSkeleton() {}

CSkeleton::~CSkeleton() { ReleaseBones(); }

void CSkeleton::ReleaseBones() {
  for (unsigned int i = 0; i < m_apBones.size(); ++i) {
    CBone* bone = m_apBones[i];
    if (!bone) continue;
    // The bone may have been bound to another skeleton since, and that binding must survive.
    // Unbinding comes before Release, which may destroy the bone.
    if (bone->m_pSkeleton == this) bone->Unbind();
    bone->Release();
  }
  m_apBones.clear();
}

unsigned int CSkeleton::AddBone(CBone* bone) {
  if (!bone || !m_apBones.push_back(bone)) return m_apBones.size();
  bone->AddRef();
  bone->Bind(this);
  return m_apBones.size() - 1;
}

unsigned int CSkeleton::AddBone(CBone* bone, const GMatrix& preSkin) {
  const unsigned int index = AddBone(bone);
  // With 5 bones, a successful add answers 5 while the count is 6; a failed one answers 5 with the
  // count still 5, so this test tells them apart.
  if (index < m_apBones.size()) bone->SetPreSkinMatrix(preSkin);
  return index;
}

bool CSkeleton::RemoveBone(CBone* bone) {
  for (unsigned int i = 0; i < m_apBones.size(); ++i) {
    if (m_apBones[i] != bone) continue;
    // Later bones move down one index, so vertices that refer to them by index would need to
    // match.
    m_apBones.erase(m_apBones.begin() + i);
    // A bone listed twice stays bound through its other entry.
    bool stillListed = false;
    for (unsigned int j = 0; j < m_apBones.size(); ++j) stillListed |= m_apBones[j] == bone;
    if (!stillListed && bone->m_pSkeleton == this) bone->Unbind();
    bone->Release();
    return true;
  }
  return false;
}

void CSkeleton::CompileSkinMatrixPalette(CGrowableArray<GMatrix>& palette, unsigned int first) const {
  for (unsigned int i = 0; i < m_apBones.size(); ++i) {
    // The second test catches first + i wrapping around.
    if (first + i >= palette.size() || first + i < first) return;
    // GetWorldMatrix refreshes a stale cache from the parent's (itself
    // refreshed first); valid caches are read as they are.
    const CBone* bone = m_apBones[i];
    GMathMatrixMultiplyInline(palette[first + i], bone->GetPreSkinMatrix(), bone->GetWorldMatrix());
  }
}

SerializeResult CSkeleton::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBaseInterface(static_cast<const Object*>(this), ClassId::Object);
  stream << m_apBones;
  return SerializeResult{ClassId::CSkeleton, 0, nullptr};
}

SerializeResult CSkeleton::Load(ArchiveStream& stream, unsigned int) {
  stream.GetOwner()->LoadInterface(static_cast<Object*>(this), ClassId::Object, Archive::eINTERFACE_BASE);
  ReleaseBones();
  stream >> m_apBones;
  for (unsigned int i = 0; i < m_apBones.size(); ++i) {
    if (m_apBones[i]) continue;
    // A skeleton entry without a bone would be a hole in the palette.
    stream.SetError(eARCHIVE_BAD_RECORD);
    // No references are taken yet, so the list is cleared without Release. The emptied list ends
    // both this loop and the binding loop below.
    m_apBones.clear();
  }
  for (unsigned int i = 0; i < m_apBones.size(); ++i) {
    m_apBones[i]->AddRef();
    m_apBones[i]->Bind(this);
  }
  return SerializeResult{ClassId::CSkeleton, 0, nullptr};
}

}  // namespace ORV
