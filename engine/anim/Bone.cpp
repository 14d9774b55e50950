/*
 * Carries a bone's pre-skin matrix through copying, skinning and archiving, while the link to its
 * skeleton is never handed on.
 */
#include "engine/anim/Bone.h"

#include "engine/anim/Skeleton.h"
#include "orv/Archive.h"
#include "orv/ArchiveEncodings.h"
#include "orv/Memory.h"

namespace ORV {

// With an identity pre-skin matrix the skin matrix equals the bone's world matrix until a real one
// is set.
CBone::CBone() : m_pSkeleton(nullptr) { m_mPreSkin.SetIdentity(); }

CBone::~CBone() {}

CObject3d* CBone::Create() { return GMemNew<CBone>(gmem, __FILE__, __LINE__, __func__); }

void CBone::Copy(CObject3d& target, CWorld* world) const {
  CObject3d::Copy(target, world);
  if (CBone* bone = dynamic_cast<CBone*>(&target)) {
    // The target is not in the list of this bone's skeleton, so keeping the pointer would make
    // IsBound answer true for a bone nobody bound.
    bone->m_pSkeleton = nullptr;
    bone->m_mPreSkin = m_mPreSkin;
  }
}

void CBone::Instance(CObject3d& target) const {
  CObject3d::Instance(target);
  if (CBone* bone = dynamic_cast<CBone*>(&target)) {
    bone->m_pSkeleton = nullptr;
    bone->m_mPreSkin = m_mPreSkin;
  }
}

void CBone::CalculateSkinMatrix(GMatrix& out) const { out = m_mPreSkin * GetWorldMatrix(); }

SerializeResult CBone::Save(ArchiveStream& stream) const {
  Archive* archive = stream.GetOwner();
  archive->SaveBaseInterface(static_cast<const CObject3d*>(this), ClassId::CObject3d);
  stream << m_mPreSkin;
  archive->SaveObject(m_pSkeleton, ClassId::CSkeleton);
  return SerializeResult{ClassId::CBone, 0, nullptr};
}

SerializeResult CBone::Load(ArchiveStream& stream, unsigned int) {
  Archive* archive = stream.GetOwner();
  archive->LoadInterface(static_cast<CObject3d*>(this), ClassId::CObject3d, Archive::eINTERFACE_BASE);
  stream >> m_mPreSkin;
  // The skeleton record is read because Save wrote it, but the result stays local and m_pSkeleton
  // is left as it was.
  CSkeleton* recorded = nullptr;
  archive->LoadObject(recorded, ClassId::CSkeleton);
  return SerializeResult{ClassId::CBone, 0, nullptr};
}

}  // namespace ORV
