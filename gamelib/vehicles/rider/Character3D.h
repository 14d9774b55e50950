// GCharacter3D::Character3D: a light handle on an animated figure of a
// scene (umbrella girls, pit crew, team manager, podium riders): its models
// keyed by small integer ids, one world matrix that places them all, and
// the engine animator that moves them. An optional reference animator
// fixes the target order that animations were built for; the own animator
// is reordered to follow it. Characters are values: a copy shares the
// nodes and animators and holds its own references.
#pragma once

#include <cstdint>
#include <map>

#include "orv/GMatrix.h"

namespace ORV {
class CAnimation;
class CAnimator;
class CObject3d;
class CObjects3dManager;
class CWorld;
}  // namespace ORV

namespace GCharacter3D {

class Character3D {
 public:
  Character3D();
  Character3D(const Character3D& other);
  Character3D& operator=(const Character3D& other);
  virtual ~Character3D();

  void CopyFrom(const Character3D& other);
  // Every reference goes; the matrix is identity again.
  void ReleaseResources();

  // The objects named, in order, under ids counting on from the nodes
  // already held; false when a name is missing (the others are kept).
  virtual bool AddNodes(const char* const* names, unsigned count, const ORV::CObjects3dManager& objects);
  void AddNode(ORV::CObject3d* node, int32_t id);
  // The nodes from the world's objects and the animator named from its
  // animators: false without a world, without that animator or with a
  // node missing.
  virtual bool Load(const char* const* names, unsigned count, ORV::CWorld* world, const char* animatorName);
  // Null removes every animation; otherwise it plays alone at full weight.
  virtual void SetAnimation(ORV::CAnimation* animation);
  void SetAnimator(ORV::CAnimator* animator);
  void SetReferenceAnimator(ORV::CAnimator* animator);
  // Orders the own animator's targets as the reference's, wherever both
  // hold the same objects; nothing past the own last target is touched.
  void RetargetAnimator(const ORV::CAnimator* reference);
  void SetTransform(const ORV::GMatrix& matrix);

  ORV::CObject3d* FindNode(const char* name) const;
  ORV::CObject3d* GetNodeById(int32_t id) const;
  void ShowAllNodes();

  unsigned GetNodeCount() const { return static_cast<unsigned>(m_oNodes.size()); }
  const ORV::GMatrix& GetMatrix() const { return m_mMatrix; }
  ORV::CAnimator* GetAnimator() const { return m_pAnimator; }
  ORV::CAnimator* GetReferenceAnimator() const { return m_pReference; }

 protected:
  std::map<int32_t, ORV::CObject3d*> m_oNodes;
  ORV::GMatrix m_mMatrix;
  ORV::CAnimator* m_pAnimator = nullptr;
  ORV::CAnimator* m_pReference = nullptr;
};

}  // namespace GCharacter3D
