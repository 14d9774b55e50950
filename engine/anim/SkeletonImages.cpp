// The memory-image walks of skeletons and bones. A skeleton (20 bytes) is
// the object part and its bone list at 8 (pointers, each bone walked once);
// a loaded skeleton holds one reference on every bone and binds it, and an
// image whose list has a hole is refused (it would be a hole in the
// palette), as the skeleton's record is. A bone (288 bytes) is the scene
// object, its pre-skin matrix at 208 and the skeleton that binds it at 272;
// the loaded bone is bound by the skeleton that lists it, never through its
// own word, so a bone never points at a skeleton that does not hold it.
#include "engine/anim/Bone.h"
#include "engine/anim/Skeleton.h"
#include "orv/GArchive.h"
#include "orv/ImageValues.h"

namespace ORV {

unsigned CSkeleton::Serialize(GArchive& archive) {
  Object::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return 20;
  const bool loading = archive.IsLoading();
  CGrowableArray<CBone*> bones;
  if (!loading) bones = m_apBones;
  archive.PointerArray(8, bones);
  if (!loading || archive.WalkFailed()) return 20;
  for (const CBone* bone : bones)
    if (!bone) {
      archive.FailWalk();
      return 20;
    }
  ReleaseBones();
  m_apBones.swap(bones);
  for (CBone* bone : m_apBones) {
    bone->AddRef();
    bone->Bind(this);
  }
  return 20;
}

unsigned CBone::Serialize(GArchive& archive) {
  CObject3d::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return 288;
  GMatrix preSkin = m_mPreSkin;
  SerializeValue(archive, 208, preSkin);
  CSkeleton* skeleton = archive.IsLoading() ? nullptr : m_pSkeleton;
  archive.Pointer(272, skeleton);
  if (archive.IsLoading() && !archive.WalkFailed()) m_mPreSkin = preSkin;
  return 288;
}

}  // namespace ORV
