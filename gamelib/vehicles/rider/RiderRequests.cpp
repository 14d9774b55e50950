// The rider's animation requests: poses, one-shot and looping plays, blends
// of two or three poses, the cross-fades between requests, and the
// additive overlays.
#include "gamelib/vehicles/rider/CKD_AnimationSet.h"
#include "gamelib/vehicles/rider/CKD_RiderComponent.h"
#include "gamelib/vehicles/rider/CKD_SkelAnimPlayer.h"

namespace {

// Compares what plays, not how far or how strongly: the params are left out, so a request that
// only moves them still counts as the same animations.
bool SameRiderAnimations(const CKD_RiderComponent::SRequest& a, const CKD_RiderComponent::SRequest& b) {
  return a.mode == b.mode && a.ids[0] == b.ids[0] && a.ids[1] == b.ids[1] && a.ids[2] == b.ids[2];
}

// The params are compared exactly, with no tolerance, so the smallest change in one makes a
// different request.
bool SameRiderRequest(const CKD_RiderComponent::SRequest& a, const CKD_RiderComponent::SRequest& b) {
  if (!SameRiderAnimations(a, b)) return false;
  for (int i = 0; i < 5; ++i)
    if (a.params[i] != b.params[i]) return false;
  return true;
}

float RiderClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

// PlayAnimation calls this before anything else, so the constraints of its poses do not pile up on
// those of the call before.
void CKD_RiderComponent::ClearLimbConstraints() {
  for (SLimb& l : m_aLimbs) {
    l.active = false;
    l.point = l.ground = l.height = 0.0f;
  }
}

// Makes one clip the only pose in the slots. The time is in seconds; normalised is the same
// instant as a fraction of the clip.
void CKD_RiderComponent::WriteSingle(int id, float time, float normalised, bool constraints) {
  const SKD_RiderAnimTable& table = SKD_RiderAnimTable::Instance();
  // Stored before the player check, so the clock used by Advance keeps running with no player
  // attached.
  m_fSingleTime = time;
  if (!m_pPlayer) return;
  m_pPlayer->ClearSlots();
  m_pPlayer->Slots().m_poSingle = table.At(id);
  m_pPlayer->Slots().m_fSingleTime = time;
  if (constraints && IsAnimated()) AccumulateConstraints(table.At(id), 1.0f, normalised);
}

// Moves the clock m_fSingleTime and writes the resulting pose. Mode 2 runs up to stop, any other
// mode down to it; stop arrives as a fraction, so 0.5 of a 2 second clip ends at 1.0. There, end
// decides: 2 starts over silently, 3 starts over and returns true, 4 holds and returns true, 5
// goes to time 0 and returns true, and other values hold and return false.
bool CKD_RiderComponent::Advance(int mode, int id, float stop, float increment, int end, bool isNew) {
  const float duration = SKD_RiderAnimTable::Instance().Duration(id);
  stop *= duration;
  float t = m_fSingleTime;
  bool result = false;
  if (mode == 2) {
    if (isNew) {
      t = 0.0f;
    } else if (t + increment <= stop) {
      t += increment;
    } else {
      // The overshoot is dropped: with the stop at 1.0, time 0.9 and increment 0.2 give 1.0, not
      // 1.1.
      t = stop;
      if (end == 2) {
        t = 0.0f;
      } else if (end == 3 || end == 5) {
        t = 0.0f;
        result = true;
      } else if (end == 4) {
        result = true;
      }
    }
  } else {
    if (isNew) {
      t = duration;
    } else if (t - increment >= stop) {
      t -= increment;
    } else {
      t = stop;
      if (end == 2) {
        t = duration;
      } else if (end == 3) {
        t = duration;
        result = true;
      } else if (end == 4) {
        result = true;
      } else if (end == 5) {
        // Unlike 3, this jumps to time 0 and not to the full duration where a backward run begins.
        t = 0.0f;
        result = true;
      }
    }
  }
  WriteSingle(id, t, duration > 0.0f ? t / duration : 0.0f, true);
  return result;
}

// The low byte of flags is the end behaviour for modes 2 and 3; bit 256 has a pose written even if
// it is unchanged. The result is true only when Advance reports an end, so a call spent fading
// returns false.
bool CKD_RiderComponent::PlayAnimation(int mode, const int16_t ids[3], const float params[5], float increment,
                                       uint32_t flags) {
  ClearLimbConstraints();
  if (m_bForceUpdate)
    flags |= 256;
  else if (m_oIn.m_bRacePaused)
    return false;
  SRequest request;
  request.mode = mode;
  for (int i = 0; i < 3; ++i) request.ids[i] = ids ? ids[i] : static_cast<int16_t>(-1);
  for (int i = 0; i < 5; ++i) request.params[i] = params ? params[i] : 0.0f;
  const SKD_RiderAnimTable& table = SKD_RiderAnimTable::Instance();

  // Nothing playing yet, or no fade time: the request applies at once.
  const bool fades = m_oCurrent.ids[0] >= 0 && m_fTransitionTime > 0.0f;
  // Only a change in the first two ids starts a fade; a new mode, new params or a new third id
  // alone applies directly.
  if (m_uBlendQuality < 2 && fades &&
      (m_fTransitionElapsed > 0.0f || request.ids[0] != m_oCurrent.ids[0] || request.ids[1] != m_oCurrent.ids[1])) {
    if (m_fTransitionElapsed <= 0.0f) {
      m_oTarget = request;
    } else if (!SameRiderRequest(request, m_oTarget)) {
      if (SameRiderAnimations(request, m_oTarget)) {
        // The animations faded to, at moved parameters (a lean or a tuck
        // changes every frame): the fade goes on towards them. Restarting
        // it would keep it from ever ending while they move.
        m_oTarget = request;
      } else if (m_bQuickTransition || m_fTransitionElapsed < 0.1f) {
        // The new request is dropped for this call, so the caller has to repeat it until the fade
        // is old enough to be redirected.
        request = m_oTarget;  // the fade goes on
      } else {
        m_oCurrent = m_oTarget;
        m_oTarget = request;
        m_fTransitionElapsed = 0.0f;
      }
    }
    m_fTransitionElapsed += increment;
    // With a fade time of 0.25 and an increment of 0.1, two calls blend at shares 0.4 and 0.8; the
    // third reaches 0.3 and ends the fade. The target then takes the direct path below, with 256
    // set so that the unchanged test cannot skip it.
    if (m_fTransitionElapsed > m_fTransitionTime) {
      if (m_pPlayer) m_pPlayer->ClearSlots();
      m_fTransitionElapsed = 0.0f;
      request = m_oTarget;
      flags |= 256;
    } else {
      const float share = m_fTransitionTime > 0.0f ? RiderClamp01(m_fTransitionElapsed / m_fTransitionTime) : 1.0f;
      if (!IsAnimated() || !m_pPlayer) return false;
      // Both poses in the blend slots: what plays now, then what comes.
      auto timeOf = [&table](const SRequest& r, int k, float single) {
        // Played clips use the shared clock, which stands still during a fade because Advance is
        // not called.
        if (r.mode == 2 || r.mode == 3) return single;
        return r.params[k] * table.Duration(r.ids[k]);
      };
      auto normalOf = [&table](const SRequest& r, int k, float single) {
        if (r.mode == 2 || r.mode == 3) {
          const float d = table.Duration(r.ids[k]);
          return d > 0.0f ? single / d : 0.0f;
        }
        return r.params[k];
      };
      ORV::SkelAnimSlots& slots = m_pPlayer->Slots();
      m_pPlayer->ClearSlots();
      float times[ORV::SkelAnimSlots::kSlots] = {};
      int n = 0;
      auto put = [&](const SRequest& r, int k, float weight) {
        if (n >= ORV::SkelAnimSlots::kSlots || r.ids[k] < 0) return;
        slots.m_apoSlots[n] = table.At(r.ids[k]);
        slots.m_afSlotWeights[n] = weight;
        times[n] = timeOf(r, k, m_fSingleTime);
        AccumulateConstraints(table.At(r.ids[k]), weight, normalOf(r, k, m_fSingleTime));
        ++n;
      };
      const bool currentTwo = m_oCurrent.mode >= 4;
      const bool targetTwo = m_oTarget.mode >= 4;
      // This case fills three slots where the general one would need four: only one current pose
      // fades out, the first if the target also plays it, otherwise the second. Going from 10 and
      // 11 to 11 and 12 keeps 11.
      if (targetTwo && currentTwo && m_uBlendQuality == 1) {
        put(m_oTarget, 0, 1.0f);
        put(m_oTarget, 1, m_oTarget.params[2]);
        const int keep = (m_oCurrent.ids[0] == m_oTarget.ids[0] || m_oCurrent.ids[0] == m_oTarget.ids[1]) ? 0 : 1;
        put(m_oCurrent, keep, 1.0f - share);
      } else if (targetTwo && !currentTwo) {
        put(m_oTarget, 0, 1.0f);
        put(m_oTarget, 1, m_oTarget.params[2]);
        put(m_oCurrent, 0, 1.0f - share);
      } else {
        put(m_oCurrent, 0, 1.0f);
        if (currentTwo) put(m_oCurrent, 1, m_oCurrent.params[2]);
        put(m_oTarget, 0, share);
        if (targetTwo) put(m_oTarget, 1, share * m_oTarget.params[2]);
      }
      // The first argument is the index of the last filled slot, not the number of slots.
      if (n) m_pPlayer->SetSlotTimes(n - 1, times);
      return false;
    }
  }

  // High values of m_uBlendQuality mean less blending: a blend shrinks to its second pose at that
  // pose's own time. This comes before the comparisons below, so they see the reduced request.
  if (m_uBlendQuality >= 2 && (request.mode == 4 || request.mode == 5)) {
    request.mode = 1;
    request.ids[0] = request.ids[1];
    request.params[0] = request.params[1];
  }
  // Both tests need the old m_oCurrent and must stay ahead of the assignment.
  const bool isNew = request.ids[0] != m_oCurrent.ids[0] || request.mode != m_oCurrent.mode;
  const bool same = SameRiderRequest(request, m_oCurrent);
  m_oCurrent = request;
  m_fTransitionElapsed = 0.0f;
  // A request without a clip still becomes current, so the next one applies at once instead of
  // fading from nothing.
  if (request.ids[0] < 0) return false;
  const int end = static_cast<int>(flags & 0xFF);
  switch (request.mode) {
    case 2:
    case 3:
      return Advance(request.mode, request.ids[0], request.params[0], increment, end, isNew);
    default:
      break;
  }
  if (same && !(flags & 256)) return false;
  if (request.mode == 1) {
    WriteSingle(request.ids[0], request.params[0] * table.Duration(request.ids[0]), request.params[0], true);
    return false;
  }
  // Params hold one clip fraction per pose, then the weights of the later poses: mode 4 has its
  // weight at index 2, mode 5 at 3 and 4.
  if ((request.mode == 4 || request.mode == 5) && IsAnimated() && m_pPlayer) {
    const int count = request.mode == 4 ? 2 : 3;
    ORV::SkelAnimSlots& slots = m_pPlayer->Slots();
    m_pPlayer->ClearSlots();
    float times[3] = {};
    for (int k = 0; k < count; ++k) {
      slots.m_apoSlots[k] = table.At(request.ids[k]);
      times[k] = request.params[k] * table.Duration(request.ids[k]);
    }
    if (request.mode == 4) {
      slots.m_afSlotWeights[1] = request.params[2];
      AccumulateConstraints(table.At(request.ids[0]), 1.0f, request.params[0]);
      AccumulateConstraints(table.At(request.ids[1]), request.params[2], request.params[1]);
    } else {
      slots.m_afSlotWeights[1] = request.params[3];
      slots.m_afSlotWeights[2] = request.params[4];
      AccumulateConstraints(table.At(request.ids[0]), 1.0f, request.params[0]);
      AccumulateConstraints(table.At(request.ids[1]), request.params[3], request.params[1]);
      AccumulateConstraints(table.At(request.ids[2]), request.params[4], request.params[2]);
    }
    m_pPlayer->SetSlotTimes(count - 1, times);
  }
  return false;
}

// The overlay list is rebuilt on each call, so an overlay lasts only while its caller keeps asking
// for it.
bool CKD_RiderComponent::AddOverlays(const int16_t ids[3], uint32_t flags, const float params[8], float dt,
                                     int endBehaviour) {
  if (!IsAnimated() || !m_pPlayer || !params) return false;
  const SKD_RiderAnimTable& table = SKD_RiderAnimTable::Instance();
  m_pPlayer->ClearOverlays();
  struct SOverlayBit {
    uint32_t bit;
    int id;
    int param;
  };
  // Each row pairs a flag with a clip and the param that gives its position as a fraction. Bit 256
  // selects clip 9 here and is unrelated to the force bit of PlayAnimation.
  const SOverlayBit bits[] = {
      {256, 9, 2}, {512, ids ? ids[2] : -1, 3}, {1024, 65, 4}, {2048, 66, 5}, {4096, 8, 6}, {8192, 67, 7},
  };
  for (const SOverlayBit& b : bits)
    if ((flags & b.bit) && b.id >= 0) m_pPlayer->AddOverlay(table.At(b.id), params[b.param] * table.Duration(b.id));
  const int low = static_cast<int>(flags & 0xFF);
  const int16_t id0 = ids ? ids[0] : static_cast<int16_t>(-1);
  bool result = false;
  if (low == 1 && id0 >= 0) {
    m_pPlayer->AddOverlay(table.At(id0), params[0] * table.Duration(id0));
    m_iOverlayId = id0;
  } else if (low == 2 && id0 >= 0) {
    const float stop = params[0] * table.Duration(id0);
    // Only a different clip restarts the clock, and it shows time 0 first; dt counts from the next
    // call.
    if (id0 != m_iOverlayId) {
      m_iOverlayId = id0;
      m_fOverlayElapsed = 0.0f;
    } else {
      m_fOverlayElapsed += dt;
    }
    if (m_fOverlayElapsed >= stop) {
      m_fOverlayElapsed = stop;
      // The codes match those of Advance: 4 holds and reports, 2 loops silently, 3 and 5 restart
      // and report, others hold without reporting.
      if (endBehaviour == 4) {
        result = true;
      } else if (endBehaviour == 2 || endBehaviour == 3 || endBehaviour == 5) {
        m_fOverlayElapsed = 0.0f;
        result = endBehaviour != 2;
      }
    }
    m_pPlayer->AddOverlay(table.At(id0), m_fOverlayElapsed);
  }
  return result;
}
