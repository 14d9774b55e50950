// ORV::CSkeleton: the ordered list of bones of one skinned model; a bone's
// place in the list is the bone index stored in the skinned vertices. The
// skeleton holds a reference on each bone and binds it (the bone keeps a
// plain pointer back). Every frame the animated model asks it for the
// skin-matrix palette: per bone, its pre-skin matrix times its world
// matrix, refreshing world matrices that went stale since the animators
// last moved the hierarchy.
#pragma once

#include <cstdint>

#include "engine/anim/Bone.h"
#include "orv/ArchiveCollections.h"
#include "orv/GMatrix.h"
#include "orv/GrowableArray.h"
#include "orv/Object.h"
#include "orv/OrvExport.h"

namespace ORV {

class ORV_API CSkeleton : public Object {
 public:
  CSkeleton();
  ~CSkeleton() override;
  unsigned GetClassId() const override { return ClassId::CSkeleton; }
  void Dump() const override {}
  using Object::Copy;
  using Object::Instance;

  // Appends the bone (one reference) and binds it; answers its index, or
  // the bone count when the bone is null or memory runs out.
  unsigned int AddBone(CBone* bone);
  unsigned int AddBone(CBone* bone, const GMatrix& preSkin);
  // False (nothing changed) when the skeleton does not list the bone.
  bool RemoveBone(CBone* bone);
  unsigned int GetBonesNumber() const { return m_apBones.size(); }
  CBone* GetBone(unsigned int i) const { return i < m_apBones.size() ? m_apBones[i] : nullptr; }
  const CGrowableArray<CBone*>& GetBones() const { return m_apBones; }

  // Bone i's skin matrix into palette[first + i]; bones past the end of
  // the palette are left out.
  void CompileSkinMatrixPalette(CGrowableArray<GMatrix>& palette, unsigned int first) const;

  // Record: the object part, then the bones as object records; every
  // loaded bone gains a reference and is bound to this skeleton.
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);
  // The memory-image walk (the layout is told beside the walk).
  unsigned Serialize(GArchive& archive) override;

 private:
  void ReleaseBones();

  CGrowableArray<CBone*> m_apBones;
};

template <>
struct ArchiveClassIdOf<CSkeleton> {
  static constexpr uint32_t value = ClassId::CSkeleton;
};

}  // namespace ORV
