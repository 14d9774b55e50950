// ORV::CKD_SkelAnimPlayer: the animator that poses a rider's skeleton. The
// game does not edit its list of animations directly: it fills the slot
// record (one single animation, eight weighted blend slots, eight additive
// overlays) and RebuildAnimationList turns the record into the engine
// animator's list and evaluates it. The animations are borrowed; the
// targets are the rider model's bones, bound by the owner.
#pragma once

#include "engine/anim/Animator.h"

namespace ORV {

class CAnimation;

struct SkelAnimSlots {
  enum { kSlots = 8 };
  SkelAnimSlots();

  bool m_bSlotMode;  // false: the single animation plays; true: the blend slots
  CAnimation* m_poSingle;
  float m_fSingleTime;
  CAnimation* m_apoSlots[kSlots];
  CAnimation* m_apoOverlays[kSlots];
  float m_afSlotTimes[kSlots];
  float m_afOverlayTimes[kSlots];
  float m_afSlotWeights[kSlots];
};

class CKD_SkelAnimPlayer : public CAnimator {
 public:
  enum { kMaxTargets = 256 };

  CKD_SkelAnimPlayer() = default;
  ~CKD_SkelAnimPlayer() override = default;

  // Blend slots only: empty, time 0, weight 1; back to single mode. The
  // overlays and the single animation stay.
  void ClearSlots();
  // times[0 .. last] into the slot times 0 .. last (last is capped at 7);
  // switches to slot mode.
  void SetSlotTimes(int last, const float* times);
  // Into the first free overlay slot; false (nothing changed) when all
  // eight are taken or the animation is null.
  bool AddOverlay(CAnimation* animation, float time);
  void ClearOverlays();
  // Makes the engine list what the record plays and evaluates it, so that
  // an animation dropped from the record stops at once. A list that
  // already holds the record's animations in order keeps its entries and
  // takes the record's times and weights.
  void RebuildAnimationList();

  // The object target index i drives. Kept here as well, since the engine
  // animator only has as many targets as its animations address; binds
  // beyond that take effect when an animation raises the count.
  void BindTarget(unsigned i, CObject3d* object);
  CObject3d* GetBoundTarget(unsigned i) const { return i < kMaxTargets ? m_apBound[i] : nullptr; }

  SkelAnimSlots& Slots() { return m_oSlots; }
  const SkelAnimSlots& Slots() const { return m_oSlots; }

 private:
  void ApplyBoundTargets();

  SkelAnimSlots m_oSlots;
  CObject3d* m_apBound[kMaxTargets] = {};
  unsigned m_uBound = 0;
};

}  // namespace ORV
