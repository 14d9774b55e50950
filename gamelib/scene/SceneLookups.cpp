/*
 * Searches a world's manager lists by name hash or class, and flips the hidden flag on single
 * objects, trees or whole figures. Each search is linear, accepts a null world and returns null
 * when nothing matches; it adds no reference, so the result is borrowed. The two tree functions
 * share one walker, and ShowCharacter runs the showing one on each node of a figure.
 */
#include "gamelib/scene/SceneLookups.h"

#include <vector>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/Object3d.h"
#include "engine/scene/World.h"
#include "gamelib/vehicles/rider/Character3D.h"
#include "orv/Hash.h"

namespace SceneLook {

ORV::CObject3d* FindObject(const ORV::CWorld* world, const char* name) {
  if (!world || !name) return nullptr;
  const uint64_t hash = ORV::Hash64(name);
  const ORV::CObjects3dManager& objects = world->GetObjects3dManager();
  for (unsigned i = 0; i < objects.GetSize(); ++i) {
    ORV::CObject3d* o = objects.GetAt(i);
    // When several objects share a name, the first in list order wins.
    if (o && o->GetId().GetNameHash() == hash) return o;
  }
  return nullptr;
}

const ORV::ITexture* FindTexture(const ORV::CWorld* world, const std::string& name) {
  if (!world || name.empty()) return nullptr;
  const uint64_t hash = ORV::Hash64(name.c_str());
  const ORV::CTextureManager& textures = world->GetTextureManager();
  for (unsigned i = 0; i < textures.GetSize(); ++i)
    if (textures.GetAt(i) && textures.GetAt(i)->GetId().GetNameHash() == hash) return textures.GetAt(i);
  return nullptr;
}

ORV::CAnimator* FindAnimatorById(const ORV::CWorld* world, uint64_t hash) {
  if (!world) return nullptr;
  const ORV::CWorldAnimatorList& list = world->GetAnimatorManager();
  for (unsigned i = 0; i < list.GetSize(); ++i) {
    ORV::Object* o = list.GetAt(i);
    // The list hands out plain ORV::Object pointers, so the class id must match before the cast to
    // CAnimator is valid.
    if (o && o->GetClassId() == ORV::ClassId::CAnimator &&
        static_cast<ORV::CAnimator*>(o)->GetId().GetNameHash() == hash)
      return static_cast<ORV::CAnimator*>(o);
  }
  return nullptr;
}

ORV::CAnimation* FindAnimationById(const ORV::CWorld* world, uint64_t hash) {
  if (!world) return nullptr;
  const ORV::CWorldAnimationList& list = world->GetAnimationManager();
  for (unsigned i = 0; i < list.GetSize(); ++i) {
    ORV::Object* o = list.GetAt(i);
    if (o && o->GetClassId() == ORV::ClassId::CAnimation && static_cast<ORV::CAnimation*>(o)->GetNameHash() == hash)
      return static_cast<ORV::CAnimation*>(o);
  }
  return nullptr;
}

ORV::CAnimator* FirstAnimator(const ORV::CWorld* world) {
  if (!world) return nullptr;
  const ORV::CWorldAnimatorList& list = world->GetAnimatorManager();
  for (unsigned i = 0; i < list.GetSize(); ++i) {
    ORV::Object* o = list.GetAt(i);
    if (o && o->GetClassId() == ORV::ClassId::CAnimator) return static_cast<ORV::CAnimator*>(o);
  }
  return nullptr;
}

namespace {

template <class Visit>
void SceneLookWalkTree(ORV::CObject3d* root, Visit visit) {
  if (!root) return;
  // An explicit stack replaces recursion, so a deep tree cannot exhaust the call stack. A node is
  // visited before its children are pushed, and siblings come out last to first.
  std::vector<ORV::CObject3d*> stack{root};
  while (!stack.empty()) {
    ORV::CObject3d* node = stack.back();
    stack.pop_back();
    visit(node);
    for (unsigned i = 0; i < node->GetChildren().size(); ++i)
      if (node->GetChildren()[i]) stack.push_back(node->GetChildren()[i]);
  }
}

}  // namespace

void ShowObjectTree(ORV::CObject3d* root) {
  SceneLookWalkTree(root, [](ORV::CObject3d* n) { n->SetFlags(0, ~ORV::CObject3d::FLAG_HIDDEN); });
}

void ShowCharacter(const GCharacter3D::Character3D& character) {
  // A node that also hangs below another one is shown more than once, which changes nothing; the
  // walker ignores a null node.
  for (unsigned i = 0; i < character.GetNodeCount(); ++i)
    ShowObjectTree(character.GetNodeById(static_cast<int32_t>(i)));
}

void HideObjectTree(ORV::CObject3d* root) {
  SceneLookWalkTree(root, [](ORV::CObject3d* n) { n->SetFlags(ORV::CObject3d::FLAG_HIDDEN, ~0u); });
}

// Goes through the manager's own list and does not descend into children, unlike the tree
// functions.
void SetAllHidden(const ORV::CObjects3dManager& objects, bool hidden) {
  for (unsigned i = 0; i < objects.GetSize(); ++i)
    if (ORV::CObject3d* o = objects.GetAt(i))
      o->SetFlags(hidden ? ORV::CObject3d::FLAG_HIDDEN : 0u, hidden ? ~0u : ~ORV::CObject3d::FLAG_HIDDEN);
}

std::string AppendTwoDigitNumber(const std::string& name, int32_t number, bool underscore) {
  // A value of -1 becomes 4294967295 here and so takes the first branch below.
  const uint32_t n = static_cast<uint32_t>(number);
  std::string out = name;
  if (n >= 10) {
    if (underscore) out += '_';
    out += std::to_string(n);
  } else {
    // Zero lands here too: ("Suit", 0, no) gives Suit00.
    out += underscore ? "_0" : "0";
    out += static_cast<char>('0' + n);
  }
  return out;
}

}  // namespace SceneLook
