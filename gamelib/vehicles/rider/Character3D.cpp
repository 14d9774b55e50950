/*
 * Groups scene nodes under integer ids with one animator that moves them, and holds a counted
 * reference to each. Load fills both from a world by name hash; SetAnimation then replaces
 * whatever the animator plays. A reference animator gives the order the targets should have, and
 * since it is applied only inside SetAnimator or by calling RetargetAnimator, it has to be set
 * before the animator is. Null nodes can be stored, so loops over the map test for them.
 */
#include "gamelib/vehicles/rider/Character3D.h"

#include <utility>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/scene/Object3d.h"
#include "engine/scene/Objects3dManager.h"
#include "engine/scene/World.h"
#include "orv/ClassIds.h"
#include "orv/Hash.h"

namespace GCharacter3D {

Character3D::Character3D() : m_mMatrix(ORV::IdentityFlag) {}

Character3D::Character3D(const Character3D& other) : m_mMatrix(ORV::IdentityFlag) { CopyFrom(other); }

Character3D& Character3D::operator=(const Character3D& other) {
  if (this != &other) {
    // Take the other's references before dropping ours: a character may
    // be assigned a copy of itself.
    Character3D keep(other);
    // CopyFrom only adds or replaces by id, so without this, nodes whose ids the other lacks would
    // stay behind.
    ReleaseResources();
    CopyFrom(keep);
  }
  return *this;
}

Character3D::~Character3D() { ReleaseResources(); }

void Character3D::CopyFrom(const Character3D& other) {
  for (const auto& [id, node] : other.m_oNodes) AddNode(node, id);
  // The new reference is taken before the old one is dropped, so an animator both characters share
  // cannot die in between.
  if (other.m_pAnimator) other.m_pAnimator->AddRef();
  if (m_pAnimator) m_pAnimator->Release();
  m_pAnimator = other.m_pAnimator;
  if (other.m_pReference) other.m_pReference->AddRef();
  if (m_pReference) m_pReference->Release();
  m_pReference = other.m_pReference;
  m_mMatrix = other.m_mMatrix;
}

void Character3D::ReleaseResources() {
  if (m_pAnimator) m_pAnimator->Release();
  m_pAnimator = nullptr;
  if (m_pReference) m_pReference->Release();
  m_pReference = nullptr;
  for (auto& [id, node] : m_oNodes)
    if (node) node->Release();
  m_oNodes.clear();
  m_mMatrix = ORV::GMatrix(ORV::IdentityFlag);
}

bool Character3D::AddNodes(const char* const* names, unsigned count, const ORV::CObjects3dManager& objects) {
  bool all = true;
  for (unsigned n = 0; names && n < count; ++n) {
    ORV::CObject3d* found = nullptr;
    if (names[n]) {
      const uint64_t hash = ORV::Hash64(names[n]);
      for (unsigned i = 0; i < objects.GetSize() && !found; ++i)
        if (objects.GetAt(i) && objects.GetAt(i)->GetId().GetNameHash() == hash) found = objects.GetAt(i);
    }
    if (!found) {
      all = false;
      continue;
    }
    // The id is the current node count, so a name that is not found uses none up: if the second of
    // three names is missing in an empty character, the third gets id 1, not 2. Ids match name
    // positions only when the result is true.
    AddNode(found, static_cast<int32_t>(m_oNodes.size()));
  }
  return all;
}

void Character3D::AddNode(ORV::CObject3d* node, int32_t id) {
  if (node) node->AddRef();
  // emplace leaves an existing entry alone, so a taken id is handled below: the old node is
  // released and the new one stored. Adding the same node again under its id leaves its count
  // unchanged.
  auto [it, inserted] = m_oNodes.emplace(id, node);
  if (!inserted) {
    if (it->second) it->second->Release();
    it->second = node;
  }
}

bool Character3D::Load(const char* const* names, unsigned count, ORV::CWorld* world, const char* animatorName) {
  if (!world) return false;
  const bool nodes = AddNodes(names, count, world->GetObjects3dManager());
  // The old animator goes before the search, so a failed search leaves the character with none,
  // while the nodes already added stay. A false result can also mean that only some node was
  // missing and the animator is set.
  if (m_pAnimator) m_pAnimator->Release();
  m_pAnimator = nullptr;
  const uint64_t hash = animatorName ? ORV::Hash64(animatorName) : 0;
  ORV::CWorldAnimatorList& animators = world->GetAnimatorManager();
  ORV::CAnimator* found = nullptr;
  for (unsigned i = 0; animatorName && i < animators.GetSize() && !found; ++i) {
    ORV::Object* o = animators.GetAt(i);
    if (o && o->GetClassId() == ORV::ClassId::CAnimator &&
        static_cast<ORV::CAnimator*>(o)->GetId().GetNameHash() == hash)
      found = static_cast<ORV::CAnimator*>(o);
  }
  if (!found) return false;
  SetAnimator(found);
  return nodes;
}

void Character3D::SetAnimation(ORV::CAnimation* animation) {
  if (!m_pAnimator) return;
  if (m_pAnimator->GetAnimationsNumber()) m_pAnimator->RemoveAllAnimation();
  if (animation) m_pAnimator->InsertAnimation(0, animation, 1.0f);
}

void Character3D::SetAnimator(ORV::CAnimator* animator) {
  if (animator) animator->AddRef();
  if (m_pAnimator) m_pAnimator->Release();
  m_pAnimator = animator;
  // The new animator is put in reference order at once; without a reference this does nothing.
  RetargetAnimator(m_pReference);
}

void Character3D::SetReferenceAnimator(ORV::CAnimator* animator) {
  if (animator) animator->AddRef();
  if (m_pReference) m_pReference->Release();
  m_pReference = animator;
}

// Reorders the targets by swapping, so none is lost. With own targets A, B, C and reference C, A,
// B, index 0 swaps with 2 to give C, B, A, then index 1 swaps with 2 to give C, A, B. A wanted
// name the animator lacks leaves its index as it is, and a null target counts as hash 0.
void Character3D::RetargetAnimator(const ORV::CAnimator* reference) {
  if (!reference || !m_pAnimator) return;
  const unsigned own = m_pAnimator->GetTargetsNumber();
  // The reference's surplus targets have no place here: only the indices
  // both animators have are ordered.
  const unsigned shared = reference->GetTargetsNumber() < own ? reference->GetTargetsNumber() : own;
  auto idOf = [](const ORV::CObject3d* o) { return o ? o->GetId().GetNameHash() : 0; };
  for (unsigned a = 0; a < shared; ++a) {
    const uint64_t wanted = idOf(reference->GetTarget(a));
    if (idOf(m_pAnimator->GetTarget(a)) == wanted) continue;
    for (unsigned j = 0; j < own; ++j) {
      if (idOf(m_pAnimator->GetTarget(j)) != wanted) continue;
      ORV::CObject3d* first = m_pAnimator->GetTarget(a);
      ORV::CObject3d* second = m_pAnimator->GetTarget(j);
      // Both keep a reference while they change places.
      if (first) first->AddRef();
      if (second) second->AddRef();
      m_pAnimator->SetTarget(a, second);
      m_pAnimator->SetTarget(j, first);
      if (first) first->Release();
      if (second) second->Release();
    }
  }
}

void Character3D::SetTransform(const ORV::GMatrix& matrix) {
  m_mMatrix = matrix;
  // Every node gets the same local matrix, replacing its own. Nodes added later are not given it
  // until the next call.
  for (auto& [id, node] : m_oNodes)
    if (node) node->SetLocalMatrix(matrix);
}

ORV::CObject3d* Character3D::FindNode(const char* name) const {
  if (!name) return nullptr;
  const uint64_t hash = ORV::Hash64(name);
  for (const auto& [id, node] : m_oNodes)
    if (node && node->GetId().GetNameHash() == hash) return node;
  return nullptr;
}

// The returned node carries no extra reference, so a caller that keeps it beyond the character's
// hold must add one.
ORV::CObject3d* Character3D::GetNodeById(int32_t id) const {
  auto it = m_oNodes.find(id);
  return it == m_oNodes.end() ? nullptr : it->second;
}

void Character3D::ShowAllNodes() {
  for (auto& [id, node] : m_oNodes)
    if (node) node->SetFlags(0, ~ORV::CObject3d::FLAG_HIDDEN);
}

}  // namespace GCharacter3D
