/*
 * Binds a list of named animations to one animator of a world and plays them through a small
 * queue. Attach binds the model through the base class, then gives each entry whose animation is
 * found an animator of its own, named after the entry. Plays put these animators on the queue;
 * UpdateAnimation advances the front one and moves on when it ends. The played marks set on the
 * way steer PickRandom. Entry, bound list and queue hold separate references to an animator.
 */
#include "gamelib/scene/CKD_SceneAnimatedObject.h"

#include <cstring>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorManager.h"
#include "engine/scene/World.h"
#include "gamelib/scene/SceneSeed.h"
#include "libs/physics/PhysicsMath.h"
#include "orv/Hash.h"

namespace {

ORV::CAnimation* SceneFindAnimation(ORV::CWorld* world, uint64_t hash) {
  ORV::CWorldAnimationList& list = world->GetAnimationManager();
  for (unsigned i = 0; i < list.GetSize(); ++i) {
    ORV::Object* o = list.GetAt(i);
    if (o && o->GetClassId() == ORV::ClassId::CAnimation && static_cast<ORV::CAnimation*>(o)->GetNameHash() == hash)
      return static_cast<ORV::CAnimation*>(o);
  }
  return nullptr;
}

ORV::CAnimator* SceneFindAnimator(ORV::CWorld* world, uint64_t hash) {
  ORV::CWorldAnimatorList& list = world->GetAnimatorManager();
  for (unsigned i = 0; i < list.GetSize(); ++i) {
    ORV::Object* o = list.GetAt(i);
    if (o && o->GetClassId() == ORV::ClassId::CAnimator &&
        static_cast<ORV::CAnimator*>(o)->GetId().GetNameHash() == hash)
      return static_cast<ORV::CAnimator*>(o);
  }
  return nullptr;
}

}  // namespace

int32_t& CKD_SceneAnimatedObject::SharedSeed() {
  static int32_t seed = SceneSeedFromClock();
  return seed;
}

CKD_SceneAnimatedObject::CKD_SceneAnimatedObject() { m_queue.reserve(8); }

CKD_SceneAnimatedObject::~CKD_SceneAnimatedObject() { ReleaseAnimators(); }

// Gives back all three kinds of reference and empties each holder, so the destructor finds nothing
// left to release after a Detach.
void CKD_SceneAnimatedObject::ReleaseAnimators() {
  for (SAnimation& a : m_animations)
    if (a.animator) {
      a.animator->Release();
      a.animator = nullptr;
    }
  for (ORV::CAnimator* a : m_animators) a->Release();
  m_animators.clear();
  for (ORV::CAnimator* a : m_queue) a->Release();
  m_queue.clear();
}

bool CKD_SceneAnimatedObject::Attach(ORV::CWorld* world) {
  // The base goes first because it may load the model file, and the animator and animations looked
  // up next may come with it. The result tells of the model alone; an entry that stays unbound
  // does not change it.
  const bool bound = CKD_SceneStaticObject::Attach(world);
  if (world) BindAnimations(world);
  ApplyVisibility();
  return bound;
}

void CKD_SceneAnimatedObject::Detach() {
  ReleaseAnimators();
  CKD_SceneStaticObject::Detach();
}

void CKD_SceneAnimatedObject::BindAnimations(ORV::CWorld* world) {
  if (!world || m_animations.empty() || !m_hasKey) return;
  ORV::CAnimator* source = SceneFindAnimator(world, ORV::Hash64(m_animatorKey.c_str()));
  if (!source) return;
  for (SAnimation& a : m_animations) {
    // Entries bound earlier are skipped, so attaching again adds only what is still missing.
    if (a.animator || !a.hasPhysical) continue;
    const uint64_t hash = ORV::Hash64(a.physical.c_str());
    ORV::CAnimation* animation = SceneFindAnimation(world, hash);
    if (!animation && a.hasFile && LoadFileIntoWorld(a.file.c_str(), world, false))
      animation = SceneFindAnimation(world, hash);
    if (!animation) continue;
    ORV::CAnimator* animator = ORV::CAnimatorManager::Create();
    if (!animator) continue;
    animator->AddAnimation(animation, 1.0f);
    animator->SetAnimTime(0, 0.0f);
    // PlayByName looks animators up by the hash of this id, so it has to be the logical name, not
    // the physical one.
    ORV::CObjectId id;
    id.SetName(ORV::TString<char>(a.logical.c_str()));
    animator->SetId(id);
    // Targets are copied slot by slot, so the counts have to agree. When they differ the animator
    // is still kept, without these targets.
    if (animator->GetTargetsNumber() == source->GetTargetsNumber())
      for (unsigned i = 0; i < source->GetTargetsNumber(); ++i) animator->SetTarget(i, source->GetTarget(i));
    a.animator = animator;  // the creation reference
    animator->AddRef();
    m_animators.push_back(animator);
  }
}

void CKD_SceneAnimatedObject::SetAnimatorKey(const char* key) {
  if (key) m_animatorKey = key, m_hasKey = true;
}

void CKD_SceneAnimatedObject::AddAnimation(const char* logical, const char* physical, const char* file,
                                           const char* group) {
  SAnimation a;
  a.logical = logical ? logical : "";
  if (physical) a.physical = physical, a.hasPhysical = true;
  if (file) a.file = file, a.hasFile = true;
  if (group) a.group = group, a.hasGroup = true;
  m_animations.push_back(std::move(a));
}

const char* CKD_SceneAnimatedObject::GetPhysicalName(const char* logical) const {
  if (!logical) return nullptr;
  for (const SAnimation& a : m_animations)
    if (a.logical == logical) return a.hasPhysical ? a.physical.c_str() : nullptr;
  return nullptr;
}

ORV::CAnimator* CKD_SceneAnimatedObject::FindAnimator(const char* logical) const {
  if (m_animators.empty() || !logical) return nullptr;
  for (const SAnimation& a : m_animations)
    if (a.logical == logical) return a.animator;
  return nullptr;
}

std::string CKD_SceneAnimatedObject::GetAnimationName(unsigned index) const {
  return index < m_animations.size() ? m_animations[index].logical : std::string();
}

void CKD_SceneAnimatedObject::ClearPlayed() {
  for (SAnimation& a : m_animations) a.played = false;
}

// Picks without marking: the played flag is set by the play methods, so two picks with no play
// between them can return the same entry.
int32_t CKD_SceneAnimatedObject::PickRandom(bool resetWhenExhausted, const char* group) {
  const int32_t n = static_cast<int32_t>(m_animations.size());
  if (n == 0) return -1;
  const float x = ::Ran0(SharedSeed());
  // Rounds to the nearest index: with five entries a draw of 0.3 gives 1.2 + 0.5 = 1.7, cut to 1.
  const int32_t candidate = static_cast<int32_t>(x * static_cast<float>(n - 1) + 0.5f);
  auto matches = [&](const SAnimation& a) { return !a.played && (!group || (a.hasGroup && a.group == group)); };
  if (candidate >= 0 && candidate < n && matches(m_animations[candidate])) return candidate;
  for (int32_t i = 0; i < n; ++i)
    if (matches(m_animations[i])) return i;
  if (resetWhenExhausted) {
    ClearPlayed();
    // Without a group the drawn index is free again once the marks are gone. With a group it may
    // lie outside it, so this call gives -1 and the next one finds the group's entries free.
    if (!group) return candidate;
  }
  return -1;
}

void CKD_SceneAnimatedObject::Enqueue(ORV::CAnimator* animator, uint32_t playArg) {
  animator->AddRef();
  m_queue.push_back(animator);
  m_queue.front()->Play(playArg);
}

void CKD_SceneAnimatedObject::PlayByIndex(unsigned index, uint32_t playArg) {
  // The index counts bound animators, which can be fewer than the entries, so the entry to mark is
  // found by its pointer.
  if (index < m_animators.size()) {
    Enqueue(m_animators[index], playArg);
    // The play marks the entry whose animator it is.
    for (SAnimation& a : m_animations)
      if (a.animator == m_animators[index]) a.played = true;
  }
  m_group.clear();
}

void CKD_SceneAnimatedObject::PlayByName(const char* logical, uint32_t playArg) {
  if (!logical || !GetPhysicalName(logical)) return;
  const uint64_t hash = ORV::Hash64(logical);
  for (ORV::CAnimator* a : m_animators)
    if (a->GetId().GetNameHash() == hash) {
      Enqueue(a, playArg);
      for (SAnimation& e : m_animations)
        if (e.animator == a) e.played = true;
      break;
    }
  m_group.clear();
}

void CKD_SceneAnimatedObject::Stop() {
  if (!m_queue.empty()) {
    m_queue.front()->Stop();
    for (ORV::CAnimator* a : m_queue) a->Release();
    m_queue.clear();
  }
  ClearPlayed();
  m_mode = kModeIdle;
  m_group.clear();
}

void CKD_SceneAnimatedObject::UpdateAnimation(float dt) {
  if (!m_queue.empty()) {
    ORV::CAnimator* current = m_queue.front();
    // True is taken as still playing. Time left over when an animator ends is not passed on: the
    // next one starts here and first advances on the following call.
    if (current->Update(dt)) return;
    m_queue.erase(m_queue.begin());
    current->Release();
    if (!m_queue.empty()) {
      m_queue.front()->Play();
      return;
    }
  }
  if (m_mode == kModeIdle) ClearPlayed();
}
