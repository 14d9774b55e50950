#include "gamelib/vehicles/rider/CKD_SkelAnimPlayer.h"

#include "engine/anim/Animation.h"

namespace ORV {

SkelAnimSlots::SkelAnimSlots() : m_bSlotMode(false), m_poSingle(nullptr), m_fSingleTime(0.0f) {
  for (int i = 0; i < kSlots; ++i) {
    m_apoSlots[i] = nullptr;
    m_apoOverlays[i] = nullptr;
    m_afSlotTimes[i] = 0.0f;
    m_afOverlayTimes[i] = 0.0f;
    m_afSlotWeights[i] = 1.0f;
  }
}

void CKD_SkelAnimPlayer::ClearSlots() {
  for (int i = 0; i < SkelAnimSlots::kSlots; ++i) {
    m_oSlots.m_apoSlots[i] = nullptr;
    m_oSlots.m_afSlotTimes[i] = 0.0f;
    m_oSlots.m_afSlotWeights[i] = 1.0f;
  }
  m_oSlots.m_bSlotMode = false;
}

void CKD_SkelAnimPlayer::SetSlotTimes(int last, const float* times) {
  if (last >= SkelAnimSlots::kSlots) last = SkelAnimSlots::kSlots - 1;
  for (int i = 0; i <= last && times; ++i) m_oSlots.m_afSlotTimes[i] = times[i];
  m_oSlots.m_bSlotMode = true;
}

bool CKD_SkelAnimPlayer::AddOverlay(CAnimation* animation, float time) {
  if (!animation) return false;
  for (int i = 0; i < SkelAnimSlots::kSlots; ++i) {
    if (m_oSlots.m_apoOverlays[i]) continue;
    m_oSlots.m_apoOverlays[i] = animation;
    m_oSlots.m_afOverlayTimes[i] = time;
    return true;
  }
  return false;
}

void CKD_SkelAnimPlayer::ClearOverlays() {
  for (int i = 0; i < SkelAnimSlots::kSlots; ++i) {
    m_oSlots.m_apoOverlays[i] = nullptr;
    m_oSlots.m_afOverlayTimes[i] = 0.0f;
  }
}

void CKD_SkelAnimPlayer::RebuildAnimationList() {
  // What the record plays, in list order: the single animation or the
  // blend slots, then the overlays (delta animations added on top of the
  // blended pose; the first overlay slot decides whether any play).
  struct SPlayed {
    CAnimation* animation;
    float weight;
    float time;
  };
  SPlayed played[1 + 2 * SkelAnimSlots::kSlots];
  unsigned count = 0;
  auto want = [&played, &count](CAnimation* animation, float weight, float time) {
    if (animation) played[count++] = SPlayed{animation, weight, time};
  };
  if (!m_oSlots.m_bSlotMode) {
    want(m_oSlots.m_poSingle, 1.0f, m_oSlots.m_fSingleTime);
  } else {
    for (int i = 0; i < SkelAnimSlots::kSlots; ++i)
      want(m_oSlots.m_apoSlots[i], m_oSlots.m_afSlotWeights[i], m_oSlots.m_afSlotTimes[i]);
  }
  if (m_oSlots.m_apoOverlays[0]) {
    for (int i = 0; i < SkelAnimSlots::kSlots; ++i) want(m_oSlots.m_apoOverlays[i], 1.0f, m_oSlots.m_afOverlayTimes[i]);
  }
  // The same animations in the same order as listed (the usual frame): only
  // times and weights change, so the list and its references stay. An
  // animation that now addresses more targets than the animator has goes
  // through the insertion, which grows the targets.
  bool same = count == GetAnimationsNumber();
  for (unsigned i = 0; same && i < count; ++i)
    same = GetAnimation(i) == played[i].animation && played[i].animation->GetTargetsNumber() <= GetTargetsNumber();
  if (same) {
    for (unsigned i = 0; i < count; ++i) {
      SetAnimBlendingFactor(i, played[i].weight);
      SetAnimTime(i, played[i].time);
    }
  } else {
    RemoveAllAnimation();
    unsigned next = 0;
    for (unsigned i = 0; i < count; ++i) {
      const unsigned at = InsertAnimation(next, played[i].animation, played[i].weight);
      if (GetAnimation(at) != played[i].animation) continue;  // out of memory: left out
      SetAnimTime(at, played[i].time);
      ++next;
    }
  }
  ApplyBoundTargets();
  if (GetAnimationsNumber()) ManualUpdate();
}

void CKD_SkelAnimPlayer::BindTarget(unsigned i, CObject3d* object) {
  if (i >= kMaxTargets) return;
  m_apBound[i] = object;
  if (i >= m_uBound) m_uBound = i + 1;
  SetTarget(i, object);
}

void CKD_SkelAnimPlayer::ApplyBoundTargets() {
  const unsigned n = m_uBound < GetTargetsNumber() ? m_uBound : GetTargetsNumber();
  for (unsigned i = 0; i < n; ++i)
    if (m_apBound[i] && GetTarget(i) != m_apBound[i]) SetTarget(i, m_apBound[i]);
}

}  // namespace ORV
