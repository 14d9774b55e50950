// CKD_SceneAnimatedObject: a scene model with named animations. Each
// animation of its list gets an animator of its own that drives the
// targets of one world animator (the object's animator key); a small play
// queue runs them one after the other, and random picks go through the
// list without repeating until it is exhausted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gamelib/scene/CKD_SceneStaticObject.h"

namespace ORV {
class CAnimator;
}

class CKD_SceneAnimatedObject : public CKD_SceneStaticObject {
 public:
  enum { kModeIdle = 8 };
  struct SAnimation {
    std::string logical, physical, file, group;
    bool hasPhysical = false, hasFile = false, hasGroup = false;
    bool played = false;
    ORV::CAnimator* animator = nullptr;  // one reference
  };

  CKD_SceneAnimatedObject();
  ~CKD_SceneAnimatedObject() override;

  bool Attach(ORV::CWorld* world) override;
  void Detach() override;
  // Animators for the entries whose animation the world holds (or loads).
  virtual void BindAnimations(ORV::CWorld* world);

  void SetAnimatorKey(const char* key);
  void AddAnimation(const char* logical, const char* physical, const char* file, const char* group);
  unsigned GetAnimationCount() const { return static_cast<unsigned>(m_animations.size()); }
  const SAnimation& GetAnimationEntry(unsigned i) const { return m_animations[i]; }
  const char* GetPhysicalName(const char* logical) const;
  ORV::CAnimator* FindAnimator(const char* logical) const;
  std::string GetAnimationName(unsigned index) const;
  void ClearPlayed();
  // An unplayed entry (of the group when one is given), drawn at random;
  // -1 when none is left (unless resetWhenExhausted without a group).
  int32_t PickRandom(bool resetWhenExhausted, const char* group);
  void PlayByIndex(unsigned index, uint32_t playArg);
  void PlayByName(const char* logical, uint32_t playArg);
  void Stop();
  void UpdateAnimation(float dt);
  ORV::CAnimator* GetCurrentAnimator() const { return m_queue.empty() ? nullptr : m_queue.front(); }
  unsigned GetQueued() const { return static_cast<unsigned>(m_queue.size()); }
  unsigned GetBoundAnimators() const { return static_cast<unsigned>(m_animators.size()); }

  // The seed every animated object draws from (the clock's at start).
  static int32_t& SharedSeed();

 private:
  void ReleaseAnimators();
  void Enqueue(ORV::CAnimator* animator, uint32_t playArg);

  std::vector<SAnimation> m_animations;
  std::vector<ORV::CAnimator*> m_animators;  // one reference each
  std::string m_animatorKey;
  bool m_hasKey = false;
  std::vector<ORV::CAnimator*> m_queue;  // one reference each
  int32_t m_mode = kModeIdle;
  std::string m_group;
};
