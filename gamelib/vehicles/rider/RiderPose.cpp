// The rider's pose update: from the bike's state, the race state and the
// pilot it chooses what the rider shows — the start stance, the win and
// lose gestures, stopping with a foot down, walking the bike back, the
// burnouts, wheelies and stoppies, looking back, and otherwise the blend of
// lean and tuck — and the throttle, brake and gear overlays.
#include <cmath>

#include "gamelib/vehicles/rider/CKD_AnimationSet.h"
#include "gamelib/vehicles/ai/CKD_SampledSpline.h"
#include "gamelib/vehicles/rider/CKD_RiderComponent.h"
#include "gamelib/vehicles/rider/CKD_SkelAnimPlayer.h"
#include "gamelib/vehicles/rider/IKD_RiderResources.h"
#include "gamelib/vehicles/rider/SKD_RiderAnimParams.h"

namespace {

float PoseClamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// Moves value towards target by the fraction rate * dt. With rate 5 and dt 0.02 a value of 0
// heading for 1 becomes 0.1. A fraction above 1 lands on the target instead of overshooting, and a
// dt of 0 changes nothing.
void CKD_RiderComponent::Smooth(float& value, float target, float rate, float dt) const {
  const float k = rate * dt;
  value = k > 1.0f ? target : (1.0f - k) * value + k * target;
}

// Reads m_oIn, m_uAnimLevel and m_aiLeanIds, so these must be set before the call, as ResetForRace
// does. It also overrides the speed, lean and stop state that ReinitAnimationState took from the
// inputs.
void CKD_RiderComponent::ResetPose() {
  m_iFallAnimState = 16;
  m_oCurrent = SRequest();
  m_oTarget = SRequest();
  m_fTransitionElapsed = 0.0f;
  m_bQuickTransition = false;
  m_iStopState = 0;
  m_iEpisode = 0;
  m_iGesture = m_iNextGesture = 0;
  m_fGesturePause = m_fLookBackPause = m_fLookBackDuration = 0.0f;
  m_iLookBackId = -1;
  m_uLegOutSide = 0;
  m_fLegOutWeight = m_fLegOutTimer = 0.0f;
  m_fThrottle = m_fRearBrake = m_fFrontBrake = m_fGearChange = m_fDownshift = 0.0f;
  m_fSpeed = m_fElevation = m_fLean = m_fHeadWeight = m_fPitchWeight = 0.0f;
  m_fBurnoutTimer = m_fStopTimer = m_fFinishTimer = 0.0f;
  m_iFinishState = 1;
  // 100 lies outside the 0 to 1 range of a real blend and marks "no history": UpdatePose then
  // takes the next blend as it is instead of smoothing towards it.
  m_fElevationBlend = 100.0f;
  // Same offset as the gear in UpdatePose, so the first UpdateOverlays in an unchanged gear sees
  // no gear change.
  m_cLastGear = static_cast<int8_t>(m_oIn.m_iGear - 1);
  m_iOverlayId = -1;
  m_fOverlayElapsed = 0.0f;
  if (m_uAnimLevel < 3) {
    const int16_t ids[3] = {m_aiLeanIds[0], -1, -1};
    const float params[5] = {0, 0, 0, 0, 0};
    PlayAnimation(1, ids, params, 0.0f, 0);
  }
}

// Seeds the smoothed values with the present inputs, so that the pose does not glide in from stale
// ones. A maximum lean of 0 gives a lean of 0 rather than a division by zero.
void CKD_RiderComponent::ReinitAnimationState() {
  const SKD_RiderAnimParams& p = SKD_RiderAnimParams::Instance();
  m_iStopState = m_oIn.m_fSpeed <= p.Max_Vel_Stop ? 2 : 0;
  if (m_iFallState == kFallRiding) m_iFallAnimState = 16;
  m_oCurrent = SRequest();
  m_fSpeed = m_oIn.m_fSpeed;
  m_fElevation = m_oIn.m_fBodyPosition;
  m_fElevationBlend = 100.0f;
  m_fLean = m_oIn.m_fMaxLean != 0.0f ? m_oIn.m_fLean / m_oIn.m_fMaxLean : 0.0f;
  m_fThrottle = m_oIn.m_fThrottle;
  m_fPitchWeight = m_oIn.m_fPitch;
  m_fBurnoutTimer = m_fStopTimer = 0.0f;
  m_cLastGear = static_cast<int8_t>(m_oIn.m_iGear - 1);
}

// The order matters: the inputs are read before the code that uses m_oIn, the parameters are
// loaded before the transition time and lean ids are taken from them, and ResetPose comes last
// because it plays the first of those lean ids.
void CKD_RiderComponent::ResetForRace() {
  m_bVisible = true;
  m_bAngerPermission = false;
  m_bViewEnabled = false;
  SetViewEnabled(true, 0, false);
  m_iFallPoseMode = 0;
  if (m_pHost) m_pHost->ReadInputs(m_oIn);
  ResetFall();
  ReinitAnimationState();
  m_fPreStart = m_fStartDelay;
  m_bHuman = (m_oIn.m_uPhysicsFlags & 1) != 0;
  m_iStance = m_bHuman ? 4 : 5;
  m_iStanceRelease = m_bHuman ? 6 : 7;
  SKD_RiderAnimParams& params = SKD_RiderAnimParams::Instance();
  if (!params.m_bLoaded) LoadAnimationParams("Data\\AnimationParams.xml");
  m_fTransitionTime = params.Blending_Time_To_Different_Anim;
  static const int16_t kLean[4] = {0, 1, 60, 61};
  for (int i = 0; i < 4; ++i) m_aiLeanIds[i] = params.Alternative(kLean[i], m_iAnimationStyle);
  if (!SKD_RiderAnimTable::Instance().m_bReady) PrepareAnimations();
  m_vBoxMin = ORV::GVector3(-1, 0, -1);
  m_vBoxMax = ORV::GVector3(1, 1, 1);
  ResetPose();
}

// Fills the table shared through SKD_RiderAnimTable::Instance(), so the picks made here hold for
// the riders using it. ResetForRace skips this call while m_bReady is set.
void CKD_RiderComponent::PrepareAnimations() {
  SKD_RiderAnimTable& table = SKD_RiderAnimTable::Instance();
  CKD_AnimationSet* set = m_pResources ? &m_pResources->GetAnimationSet() : nullptr;
  if (set) set->UnloadAll();
  table.m_bReady = true;
  table.m_bFallToggle = false;
  table.m_fFallStamp = -1e9f;
  table.m_iNextShakeOff = 25;
  table.m_iWheelie = static_cast<int16_t>(22 + (NextRandom() > 0.5f ? 0 : 1));
  // The remainder keeps the pick within four consecutive ids: a draw of 0.5 gives 2 and so 54,
  // while a draw of 0.9 gives 4, which wraps to 0 and so 52.
  table.m_iWin = static_cast<int16_t>(52 + static_cast<int>(5.0f * NextRandom()) % 4);
  table.m_iLose = static_cast<int16_t>(56 + static_cast<int>(5.0f * NextRandom()) % 4);
  for (int i = 0; i < 3; ++i)
    table.m_aiFinales[i] = static_cast<int16_t>(38 + 2 * i + static_cast<int>(3.0f * NextRandom()) % 2);
  int waiting = 68 + static_cast<int>(5.0f * NextRandom()) % 4;
  table.m_iWaiting = static_cast<int16_t>(waiting > 71 ? 71 : waiting);
  if (set) {
    const int16_t loads[] = {table.m_iWheelie, table.m_iWin, table.m_iLose, table.m_aiFinales[0],
                             table.m_aiFinales[1], table.m_aiFinales[2], table.m_iWaiting};
    for (int16_t id : loads) set->Get(id, 0, m_pResources);
  }
  // Runs after the picks have been requested from the set, so that Find can see them. An id
  // without an animation keeps a null pointer and a duration of 0.
  for (int id = 0; id < SKD_RiderAnimTable::kIds; ++id) {
    table.m_apAnims[id] = set ? set->Find(id, 0) : nullptr;
    table.m_afDurations[id] = table.m_apAnims[id] ? table.m_apAnims[id]->GetDuration() : 0.0f;
  }
}

// Works in two steps: the conditions first choose m_iStopState, then the switch plays it and may
// move it on. States: 0 riding, 1 going into the stance, 2 standing, 3 leaving the stance, 4
// walking back, 5 around a burnout, 6 spinning. Returns true when it has posed the rider; on false
// UpdatePose must pose him by other means.
bool CKD_RiderComponent::UpdateStop(float speed, int gear, float lean, float dt) {
  const SKD_RiderAnimParams& p = SKD_RiderAnimParams::Instance();
  const SKD_RiderAnimBlock& block = p.Block(m_bHuman);
  if (m_iStopState == 0 && speed > 8.33f) return false;
  const bool burnoutHeld = (m_oIn.m_uStateFlags & 0x40) != 0;
  auto enterSpin = [&](bool fresh) {
    m_iStopState = 6;
    m_fStopTimer = 0.0f;
    m_bQuickTransition = true;
    // A fresh spin refills the timer to 0.8; a continued one runs it down. What is left delays the
    // change to standing or riding off, since both wait for the timer to fall below zero.
    m_fBurnoutTimer = fresh ? 0.8f : m_fBurnoutTimer - dt;
  };
  if (m_oIn.m_fBurnoutSpin > 0.0f) {
    enterSpin(!burnoutHeld);
  } else if (burnoutHeld) {
    if (std::fabs(m_fLean) > 0.1f || m_fBurnoutTimer > 0.0f) {
      enterSpin(false);
    } else {
      m_iStopState = 5;
      m_fBurnoutTimer = 0.0f;
      // Gives state 5 a tail: the value is renewed while the flag is held, and after release the
      // branch below keeps state 5 until 0.4 has been counted down.
      m_fStopTimer = 0.4f;
      m_bQuickTransition = true;
    }
  } else if (m_fStopTimer > 0.0f) {
    m_iStopState = 5;
    m_fBurnoutTimer = 0.0f;
    m_fStopTimer -= dt;
    m_bQuickTransition = true;
  } else if ((gear >= 1 || speed > 5.556f) && speed > p.Max_Vel_Stop && m_iStopState != 0) {
    // Riding off: both timers must drop below zero before the stance is released. State 0 is
    // excluded above, otherwise a rider already under way would be sent back into the release.
    m_fBurnoutTimer -= dt;
    m_fStopTimer -= dt;
    if (m_fBurnoutTimer < 0.0f && m_fStopTimer < 0.0f) m_iStopState = 3;
  } else if (gear > 1 || m_iStopState == 1 || m_iStopState == 2) {
    m_fBurnoutTimer -= dt;
    m_fStopTimer -= dt;
  } else {
    m_fBurnoutTimer -= dt;
    m_fStopTimer -= dt;
    if (m_fBurnoutTimer < 0.0f && m_fStopTimer < 0.0f && speed < 0.1f) {
      // The bike has practically stopped, so the lean is cleared and the next state follows from
      // the last one. Riding or a release goes through state 1, which plays the stance to its end;
      // walking back or state 5 goes straight to standing.
      m_fLean = 0.0f;
      if (m_iStopState == 4 || m_iStopState == 5) {
        m_iStopState = 2;
      } else if (m_iStopState == 6) {
        m_iStopState = (m_oCurrent.ids[0] == 15 || m_oCurrent.ids[0] == 17) ? 1 : 2;
      } else if (m_iStopState == 0 || m_iStopState == 3) {
        m_iStopState = 1;
      }
    }
  }

  const float zero[5] = {0, 0, 0, 0, 0};
  auto play = [&](int mode, int id, float p0, float increment, uint32_t flags) {
    const int16_t ids[3] = {static_cast<int16_t>(id), -1, -1};
    float params[5] = {p0, 0, 0, 0, 0};
    return PlayAnimation(mode, ids, params, increment, flags);
  };
  (void)zero;
  const bool reversing = gear < 0;
  switch (m_iStopState) {
    case 0:
      if (speed <= p.Max_Vel_Stop) m_iStopState = 2;
      return false;
    case 1:
      // PlayAnimation's result serves as the end signal: the state moves on to standing once it
      // returns true.
      if (play(2, m_iStance, 1.0f, dt, 4 | (dt > 0.0f ? 256u : 0u))) m_iStopState = 2;
      return true;
    case 2:
      if (!reversing) {
        play(1, m_iStance, 0.98f, dt, 4);
        if (m_uAnimLevel == 0 && m_uBlendQuality == 0 && m_fHeadWeight > 0.0f) {
          // Fades the head overlay by a fixed 0.1 per call, whatever dt is: from 1.0 it is gone
          // after about ten updates. While it is shown, m_bHeadShown keeps UpdatePose from adding
          // the ordinary overlays.
          m_fHeadWeight -= 0.1f;
          if (m_fHeadWeight < 0.0f) m_fHeadWeight = 0.0f;
          const int16_t ids[3] = {21, -1, -1};
          float params[8] = {m_fHeadWeight, 0, 0, 0, 0, 0, 0, 0};
          AddOverlays(ids, 1, params, dt, 5);
          m_bHeadShown = true;
        }
        return true;
      }
      // The bike starts to reverse while standing: the head weight starts from 0 and the walk is
      // played in this same update.
      m_iStopState = 4;
      m_fHeadWeight = 0.0f;
      [[fallthrough]];
    case 4: {
      // The steps follow the bike's speed: at 1.5 the animation advances by dt times the
      // amplifier, at 0.75 by half of that.
      play(2, 20, 1.0f, dt * speed / 1.5f * p.Vel_Animation_Amplify_ReverseWalk, 2);
      if (m_uAnimLevel == 0 && m_uBlendQuality == 0) {
        // Keeps nine tenths of the old weight per call and so settles near speed / 1.5, at most 1.
        // At speed 1.5 it goes 0.1, 0.19, 0.271 and so on.
        m_fHeadWeight = std::fmin(1.0f, speed / 1.5f * 0.1f + 0.9f * m_fHeadWeight);
        const int16_t ids[3] = {21, -1, -1};
        float params[8] = {m_fHeadWeight, 0, 0, 0, 0, 0, 0, 0};
        AddOverlays(ids, 1, params, dt, 5);
        m_bHeadShown = true;
      }
      if (!reversing) m_iStopState = 2;
      return true;
    }
    case 3:
      // Slowed down again before the release was over: back to standing. False is returned, so the
      // riding code poses this one update.
      if (speed <= p.Max_Vel_Stop) {
        m_iStopState = 2;
        return false;
      }
      if (play(2, m_iStanceRelease, 1.0f, dt * m_fTempo, 4)) m_iStopState = 0;
      return true;
    case 5: {
      const ORV::CAnimation* first = m_pPlayer ? m_pPlayer->Slots().m_poSingle : nullptr;
      const SKD_RiderAnimTable& table = SKD_RiderAnimTable::Instance();
      // The id on show is found by comparing the player's single animation with the table's
      // pointers; it stays -1 when there is none. A current request for 10 or 11 takes precedence,
      // so that a transition under way is carried on.
      int shown = -1;
      for (int id = 0; id < SKD_RiderAnimTable::kIds && first; ++id)
        if (table.At(id) == first) {
          shown = id;
          break;
        }
      if (m_oCurrent.ids[0] >= 0 && (m_oCurrent.ids[0] == 10 || m_oCurrent.ids[0] == 11)) shown = m_oCurrent.ids[0];
      // Stances 4 and 5 lead into their own transitions 10 and 11; when one of those ends, the
      // loop 12 takes over in the same update. Animation 13 needs both bits of 0x60, and bit 0x40
      // alone gives 12.
      if (shown == 4 || shown == 5) {
        play(2, shown == 4 ? 10 : 11, 1.0f, dt, 4);
      } else if (shown == 10 || shown == 11) {
        if (play(2, shown, 1.0f, dt, 4)) play(2, 12, 1.0f, dt, 2);
      } else if ((m_oIn.m_uStateFlags & 0x60) == 0x60) {
        play(2, 13, 1.0f, dt * p.Burnout_Vel_Animation_Amplify, 2);
      } else if ((m_oIn.m_uStateFlags & 0x40) || shown == 12) {
        play(2, 12, 1.0f, dt, 2);
      } else {
        play(2, m_oCurrent.ids[0] >= 0 ? m_oCurrent.ids[0] : 12, 1.0f, dt, 2);
      }
      return true;
    }
    case 6:
    default: {
      Smooth(m_fLean, lean, block.Steering_Damper, dt);
      // Up to 0.6 the lean is a position within animation 14 or 15: a lean of -0.3 plays 15 at
      // 0.5. From 0.6 on, 16 or 17 runs on with time instead.
      if (std::fabs(m_fLean) >= 0.6f) {
        play(2, m_fLean < 0.0f ? 17 : 16, 1.0f, dt * p.Burnout_360_Vel_Animation_Amplify, 2);
      } else {
        play(1, m_fLean < 0.0f ? 15 : 14, std::fabs(m_fLean) / 0.6f, dt, 4);
      }
      return true;
    }
  }
}

// Tries the poses in order of precedence: thrown off, waiting for the race, the start countdown,
// the finish gesture, stopping, wheelie, stoppie, look-back, gesture, then lean and tuck. The
// first that applies poses the rider, and the later ones, with their timers, do not run in that
// update.
void CKD_RiderComponent::UpdatePose(float dt) {
  // Kept so that the end of this method can put the limbs back if AccumulateConstraints does not
  // run in between.
  for (int i = 0; i < kLimbs; ++i) m_aSavedLimbs[i] = m_aLimbs[i];
  m_bConstraintsComputed = false;
  m_bHeadShown = false;
  const SKD_RiderAnimParams& p = SKD_RiderAnimParams::Instance();
  const bool active = m_uAnimLevel < 3 && m_pPlayer && m_pHost;
  if (active) {
    m_bQuickTransition = false;
    m_pHost->ReadInputs(m_oIn);
    const SKD_RiderAnimBlock& block = p.Block(m_bHuman);
    float lean = m_oIn.m_fMaxLean != 0.0f ? m_oIn.m_fLean / m_oIn.m_fMaxLean : 0.0f;
    if (m_oIn.m_iRaceState == 3 || (m_oIn.m_uPhysicsFlags & 0x100)) {
      // Leaves out the first 0.2 of lean and stretches the rest over the full range, so there is
      // no jump at the edge: 0.2 gives 0, 0.6 gives 0.5, 1 stays 1, and the sign is kept.
      const float a = std::fabs(lean);
      lean = a < 0.2f ? 0.0f : std::copysign((a - 0.2f) / 0.8f, lean);
    }
    lean = PoseClamp(lean * block.Steering_Amplify, -1.0f, 1.0f);
    // A forced update must move the smoothed values even when no time has passed; Smooth would do
    // nothing with a dt of 0.
    if (m_bForceUpdate && dt <= 0.01f) dt = 0.01f;
    Smooth(m_fSpeed, m_oIn.m_fSpeed, block.Steering_Damper, dt);
    // The inputs count gears from one higher: an m_iGear of 0 becomes -1, which the stop and
    // overlay code treats as reversing.
    const int gear = m_oIn.m_iGear - 1;
    UpdateLegOut(lean, dt);
    const float pitch = m_oIn.m_fPitch;
    // Called while another pose covers the lean and tuck, so that their blend resumes from the
    // present inputs and not from values smoothed before the interruption.
    auto restart = [&] {
      m_fElevation = m_oIn.m_fBodyPosition;
      m_fElevationBlend = 100.0f;
      m_fLean = lean;
      m_fPitchWeight = pitch;
    };
    auto play = [&](int mode, int id, float p0, float increment, uint32_t flags) {
      const int16_t ids[3] = {static_cast<int16_t>(id), -1, -1};
      const float params[5] = {p0, 0, 0, 0, 0};
      return PlayAnimation(mode, ids, params, increment, flags);
    };
    const SKD_RiderAnimTable& table = SKD_RiderAnimTable::Instance();
    bool posed = false;
    if (m_iFallState == kFallThrown) {
      UpdateFallAnimation(dt);
      posed = true;
    } else if (m_oIn.m_iRaceState == 1 || m_oIn.m_iRaceState == 2 || m_oIn.m_iRaceState == 9) {
      const bool waiting = m_bHuman && m_oIn.m_iRaceState != 9 && !(m_oIn.m_uPhysicsFlags & 0x2000);
      play(2, waiting ? table.m_iWaiting : m_iStance, 1.0f, dt, 4);
      posed = true;
    } else if ((m_oIn.m_iRaceState == 5 || m_oIn.m_iRaceState == 6) && m_fPreStart >= 0.0f &&
               m_oIn.m_fSpeed < p.Max_Vel_Stop) {
      // State 2 lets UpdateStop play the release of the stance once the bike pulls away.
      m_iStopState = 2;
      m_fPreStart -= dt;
      if (m_fPreStart > 0.0f) {
        play(1, m_iStance, 0.99f, dt, 0);
      } else {
        // Held at 0, not below, because the branch needs m_fPreStart >= 0: animation 31 stays on
        // until the bike reaches Max_Vel_Stop or the race state changes.
        m_fPreStart = 0.0f;
        play(1, 31, 0.01f, dt, 256);
      }
      posed = true;
    } else {
      // Decided once, as m_iFinishState leaves 1: 2 means no gesture, 3 the win, 4 the lose
      // gesture. First place counts as a win only against other vehicles. The gesture itself waits
      // until the finish timer has passed its minimum.
      if (m_iFinishState == 1 && m_oIn.m_bFinished) {
        m_fFinishTimer += dt;
        m_iFinishState = 2;
        if (!m_oIn.m_bNoFinishAnimation) {
          if (m_oIn.m_bChallenge) {
            if (m_bHuman) m_iFinishState = 3;
          } else if (m_oIn.m_iPlace == 1) {
            if (m_oIn.m_iVehicles > 1) m_iFinishState = 3;
          } else if (m_oIn.m_fBehindLeader < p.Max_DiffTime_From_First_For_AnimLose ||
                     m_oIn.m_iPlace == m_oIn.m_iVehicles || m_oIn.m_iPlace >= 4) {
            m_iFinishState = 4;
          }
          if (m_iFinishState > 2) m_iEpisode = 3;
        }
      } else if (m_iFinishState > 2) {
        m_fFinishTimer += dt;
      }
      if (m_iEpisode == 3 && m_fFinishTimer > p.Min_TimeElapsed_When_Finish_Before_Anim_WinOrLose) {
        const bool done =
            play(2, m_iFinishState == 3 ? table.m_iWin : table.m_iLose, 1.0f, dt * p.Amplify_Vel_Anim_WinLose, 4);
        m_fLookBackPause = m_fGesturePause = 0.0f;
        // The gesture ends when played out or when the lean or a raised front wheel needs the
        // rider. State 2 keeps it from starting again before ResetPose.
        if (done || std::fabs(lean) > p.Lean_Limit || pitch > 0.3f) {
          m_iEpisode = 0;
          m_iFinishState = 2;
          restart();
        }
        posed = true;
      }
    }
    if (!posed) {
      bool stopped = false;
      // UpdateStop gets the smoothed speed, not the raw one. With a pitch of -0.5 or lower it is
      // not called at all, so its state and timers stand still during a steep stoppie.
      if (pitch > -0.5f && UpdateStop(m_fSpeed, gear, lean, dt)) {
        m_fElevation = 0.0f;
        m_fPitchWeight = 0.0f;
        m_fElevationBlend = 100.0f;
        m_fLookBackPause = 0.0f;
        stopped = true;
      }
      if (!stopped) {
        // Starts at a pitch above 0.2 but lasts until the smoothed weight is down to 0.1, so the
        // pose eases out instead of breaking off as the wheel comes down. The stoppie below does
        // the same with -0.3 and -0.1.
        if (pitch > 0.2f || m_fPitchWeight > 0.1f) {
          Smooth(m_fPitchWeight, pitch * p.Wheelie_Amplify, p.Wheelie_Damper, dt);
          play(1, table.m_iWheelie, PoseClamp(m_fPitchWeight, 0.0f, 1.0f), dt, 4);
          m_fElevation = m_fLean = 0.0f;
          m_fElevationBlend = 100.0f;
          m_fLookBackPause = m_fGesturePause = 0.0f;
        } else if (pitch < -0.3f || m_fPitchWeight < -0.1f) {
          Smooth(m_fPitchWeight, pitch, p.Wheelie_Damper, dt);
          play(1, 3, PoseClamp(-m_fPitchWeight, 0.0f, 1.0f), dt, 4);
          m_fElevation = m_fLean = 0.0f;
          m_fElevationBlend = 100.0f;
          m_fLookBackPause = m_fGesturePause = 0.0f;
        } else if (LookBack(lean, dt)) {
          restart();
        } else if (Gesture(lean, dt)) {
          restart();
        } else {
          // Lean and tuck.
          m_fTransitionTime = p.Blending_Time_To_Different_Anim;
          if (m_iLookBackId >= 0) {
            // A look-back has ended: the pause before the next starts now.
            m_iLookBackId = -1;
            m_fLookBackPause = 0.0f;
            m_fLookBackDuration = 0.0f;
          }
          // Both pauses grow only in this branch, so time spent in other poses does not count
          // towards the next look-back or gesture.
          m_fLookBackPause += dt;
          m_fGesturePause += dt;
          const float damper =
              (m_bHuman && m_oIn.m_bRidingHelp) ? p.Elevation_Damper_With_Help : block.Elevation_Damper;
          Smooth(m_fElevation, m_oIn.m_fBodyPosition, damper, dt);
          int16_t elevationId;
          float amount, reduction;
          if (m_fElevation > 0.01f) {
            elevationId = 3;
            amount = m_fElevation;
            reduction = block.Max_Elevation_Reduction_When_Merging;
          } else if (m_fElevation < -0.01f) {
            elevationId = 2;
            amount = -m_fElevation;
            reduction = block.Min_Elevation_Reduction_When_Merging;
          } else {
            // Close to the middle the side shown last is kept, at a weight of 0.01, so that small
            // changes around zero do not swap animations 2 and 3 back and forth. The lean below
            // does likewise with its two ids.
            amount = 0.01f;
            reduction = 0.3f;
            elevationId = m_iLastElevationId == 2 ? 2 : 3;
            m_fElevation = elevationId == 2 ? -0.01f : 0.01f;
          }
          Smooth(m_fLean, lean, block.Steering_Damper, dt);
          // A low tuck uses the second pair of lean animations, with a scale of its own for the
          // weight.
          const bool low = m_fElevation < p.Limit_Under_Start_Anim_Lean_Velocity;
          const int16_t negative = low ? m_aiLeanIds[2] : m_aiLeanIds[0];
          const int16_t positive = low ? m_aiLeanIds[3] : m_aiLeanIds[1];
          const float scale = low ? p.Vel_Animation_Amplify_Lean_Velocity : 1.0f;
          int16_t leanId;
          float leanWeight;
          // The weight sinks gradually once the leg is in again, so a leg put out soon afterwards
          // starts from what is left rather than from 0.
          if (!m_uLegOutSide) m_fLegOutWeight = std::fmax(0.0f, m_fLegOutWeight - dt * block.Vel_Anim_Prepare_Curve);
          if (m_uLegOutSide) {
            // A leg out before the curve, in place of the lean.
            m_fLegOutWeight = std::fmin(1.0f, m_fLegOutWeight + dt * block.Vel_Anim_Prepare_Curve);
            leanId = m_uLegOutSide == 1 ? 63 : 62;
            leanWeight = m_fLegOutWeight;
          } else if (m_fLean >= 0.01f) {
            leanId = positive;
            leanWeight = m_fLean * scale;
          } else if (m_fLean <= -0.01f) {
            leanId = negative;
            leanWeight = -m_fLean * scale;
          } else {
            leanWeight = 0.01f;
            leanId = m_iLastLeanId == negative ? negative : positive;
            m_fLean = leanId == negative ? -0.01f : 0.01f;
          }
          leanWeight = PoseClamp(leanWeight, 0.0f, 1.0f);
          amount = PoseClamp(amount, 0.0f, 1.0f);
          // Leaning takes away from the tuck: with amount 0.8, reduction 0.5 and lean weight 0.6
          // the blend is 0.8 - 0.3 = 0.5. The clamp keeps a strong lean from driving it below 0.
          const float blend = PoseClamp(amount - reduction * leanWeight, 0.0f, 1.0f);
          if (m_fElevationBlend == 100.0f)
            m_fElevationBlend = blend;
          else
            Smooth(m_fElevationBlend, blend, block.Merge_Elevation_Steering_Damper, dt);
          m_iLastElevationId = elevationId;
          m_iLastLeanId = leanId;
          const int16_t ids[3] = {leanId, elevationId, -1};
          const float params[5] = {leanWeight, amount, m_fElevationBlend, 0, 0};
          PlayAnimation(4, ids, params, dt, 0);
        }
      }
      if (m_uBlendQuality == 0 && !m_bHeadShown) UpdateOverlays(dt, gear, false);
    }
    m_bForceUpdate = false;
  }
  // No constraint weights were worked out in this update: the copies from the top go back, so
  // hands and feet keep their previous hold.
  if (!m_bConstraintsComputed)
    for (int i = 0; i < kLimbs; ++i) m_aLimbs[i] = m_aSavedLimbs[i];
  // Queued once at a time: FinishPose clears m_bPoseQueued, and until then further updates only
  // change what it will pose.
  if (active && IsAnimated() && !m_bPoseQueued) {
    m_bPoseQueued = true;
    m_pHost->QueueFinishPose(*this);
  }
}

// Smooths each control on its own and sets a flag bit for those to be shown. The hand and foot
// overlays also need the limb to be active, which AccumulateConstraints sets when an animation
// constrains it.
void CKD_RiderComponent::UpdateOverlays(float dt, int gear, bool) {
  const SKD_RiderAnimBlock& block = SKD_RiderAnimParams::Instance().Block(m_bHuman);
  uint32_t flags = 256;
  Smooth(m_fThrottle, gear < 0 ? 0.0f : m_oIn.m_fThrottle, block.Throttle_Damper, dt);
  if (m_fThrottle < 0.01f) m_fThrottle = 0.01f;
  const bool leftHand = m_aLimbs[1].active;
  const bool rightHand = m_aLimbs[0].active;
  const bool rightFoot = m_aLimbs[2].active;
  // The floor of 0 matters for long updates: a damper of 10 with dt 0.2 would otherwise give -1
  // and flip the weight's sign.
  const float decayGear = std::fmax(0.0f, 1.0f - block.ChangeGear_Damper * dt);
  if (gear == m_cLastGear || gear < 0) {
    if (m_fDownshift > 0.01f && leftHand) {
      m_fDownshift *= decayGear;
      flags |= 8192;
    }
    if (m_fGearChange > 0.01f) {
      m_fGearChange *= decayGear;
      flags |= 4096;
    }
  } else {
    // A shift down with the left hand active raises both weights; a shift up clears the downshift
    // and raises only the gear change.
    if (gear < m_cLastGear && leftHand) {
      Smooth(m_fDownshift, 1.0f, block.ChangeGear_Damper, dt);
      flags |= 8192;
    } else {
      m_fDownshift = 0.0f;
    }
    Smooth(m_fGearChange, 1.0f, block.ChangeGear_Damper, dt);
    flags |= 4096;
    // The new gear is accepted only when the weight has reached 1; until then the next update
    // still sees a shift and goes on raising it.
    if (m_fGearChange >= 1.0f) m_cLastGear = static_cast<int8_t>(gear);
  }
  if (m_oIn.m_fFrontBrake > 0.1f && rightHand) {
    Smooth(m_fFrontBrake, m_oIn.m_fFrontBrake, block.FrontBrake_Damper, dt);
    flags |= 1024;
  } else if (m_fFrontBrake > 0.01f && rightHand) {
    // Brake released: the weight fades out and its overlay stays flagged until 0.01 is reached, so
    // the fingers do not snap back. The rear brake below works the same way with the right foot.
    m_fFrontBrake *= std::fmax(0.0f, 1.0f - block.FrontBrake_Damper * dt);
    flags |= 1024;
  }
  if (m_oIn.m_fRearBrake > 0.1f && rightFoot) {
    Smooth(m_fRearBrake, m_oIn.m_fRearBrake, block.RearBrake_Damper, dt);
    flags |= 2048;
  } else if (m_fRearBrake > 0.01f && rightFoot) {
    m_fRearBrake *= std::fmax(0.0f, 1.0f - block.RearBrake_Damper * dt);
    flags |= 2048;
  }
  // Scaled so that a rate of 35 gives full weight: 17.5 gives 0.5 and -70 is cut to -1. The sign
  // picks animation 29 or 30, the size becomes the weight.
  float rate = m_oIn.m_fLeanRate / 35.0f;
  rate = PoseClamp(rate, -1.0f, 1.0f);
  int16_t ids[3] = {-1, -1, -1};
  if (std::fabs(rate) > 0.01f) {
    ids[2] = rate > 0.0f ? 29 : 30;
    flags |= 512;
  }
  // Entries 2 to 7 stand in the same order as the flag bits 256 to 8192, so a new overlay has to
  // keep the two in step.
  const float params[8] = {0, 0, m_fThrottle, std::fabs(rate), m_fFrontBrake, m_fRearBrake, m_fGearChange, m_fDownshift};
  AddOverlays(ids, flags, params, dt, 5);
}

bool CKD_RiderComponent::LookBack(float lean, float dt) {
  const SKD_RiderAnimParams& p = SKD_RiderAnimParams::Instance();
  // The human rider looking round on his own (free look) is not held to
  // the pauses.
  const bool freeLook = m_bHuman && m_oIn.m_bFreeLook && !(m_oIn.m_uPhysicsFlags & 0x8) &&
                        !(m_oIn.m_uPhysicsFlags & 0x2000);
  if (!(std::fabs(lean) < p.Lean_Limit) || !(m_oIn.m_iPilotState == 15 || freeLook)) return false;
  // The pause is not reset while he looks back, so this test keeps passing until the duration runs
  // out. UpdatePose then clears both in its lean and tuck branch.
  if (!freeLook && !(m_fLookBackDuration < p.Max_Duration_LookBack && m_fLookBackPause > p.Minimum_Time_Before_New_LookBack))
    return false;
  // The side is picked at the start and kept, even if the rider behind changes sides, until
  // UpdatePose sets the id back to -1.
  if (m_iLookBackId < 0) m_iLookBackId = m_oIn.m_bBehindIsCloser ? 19 : 18;
  m_fLookBackDuration += dt;
  const int16_t ids[3] = {m_iLookBackId, -1, -1};
  const float params[5] = {1.0f, 0, 0, 0, 0};
  PlayAnimation(2, ids, params, dt * p.LookBack_Animation_Amplify * m_fTempo, 4);
  m_fGesturePause = 0.0f;
  return true;
}

// An episode (m_iEpisode 2) runs over many updates: a shake-off first, then the angry gesture if
// one is waiting in m_iNextGesture. Returns true while it poses the rider.
bool CKD_RiderComponent::Gesture(float lean, float dt) {
  const SKD_RiderAnimParams& p = SKD_RiderAnimParams::Instance();
  SKD_RiderAnimTable& table = SKD_RiderAnimTable::Instance();
  const bool withinLean = std::fabs(lean) < p.Lean_Limit;
  auto play = [&](int id, float amplify) {
    const int16_t ids[3] = {static_cast<int16_t>(id), -1, -1};
    const float params[5] = {1.0f, 0, 0, 0, 0};
    return PlayAnimation(2, ids, params, dt * amplify * m_fTempo, 5);
  };
  // Angry at once: the human rider touched.
  if (m_oIn.m_bTouched && m_bHuman && m_iEpisode != 2 && withinLean && m_fGesturePause > p.Time_Before_New_Anim_Scroll) {
    m_iEpisode = 2;
    // With m_iGesture already set, the shake-off is skipped and animation 28 starts in this
    // update.
    m_iGesture = m_iNextGesture = 2;
    m_fGesturePause = 0.0f;
  }
  const bool considered = (m_oIn.m_uPlayFlags & 2) || ((m_oIn.m_uPlayFlags & 4) && m_oIn.m_fTouchSpeedDiff > 1.5f) ||
                          (!m_bHuman && m_bAngerTarget);
  if (m_iEpisode != 2) {
    if (!considered || !withinLean || m_fGesturePause <= p.Time_Before_New_Anim_Scroll) return false;
    // A new episode: a shake-off, and an angry gesture after it when the
    // one who touched is behind.
    m_iEpisode = 2;
    m_fTransitionTime = 0.1f;
    m_bAngerTarget = false;
    m_iGesture = m_iNextGesture = 0;
    if (m_oIn.m_bTouchBehind) m_iNextGesture = m_oIn.m_bBehindIsCloser ? 1 : 2;
  }
  // Leaning into a curve breaks the episode off, and the rider returns to lean and tuck.
  if (!withinLean) {
    m_iEpisode = 0;
    return false;
  }
  // Held at 0 throughout the episode, so the full pause has to pass after its end before another
  // can begin.
  m_fGesturePause = 0.0f;
  if (m_iGesture == 1 || m_iGesture == 2) {
    if (play(m_iGesture == 1 ? 27 : 28, p.Amplify_Vel_Anim_Angry)) m_iEpisode = 0;
    return true;
  }
  // A shake-off already running is continued. Otherwise the next one comes from the shared table,
  // which then switches between 25 and 26 so that the same one is not used twice running.
  int id = m_oCurrent.ids[0];
  if (id != 25 && id != 26) {
    id = table.m_iNextShakeOff;
    table.m_iNextShakeOff = static_cast<int16_t>(id == 25 ? 26 : 25);
  }
  if (play(id, p.Amplify_Vel_Anim_Scroll_Collision)) {
    if (m_iNextGesture != 0) {
      m_iGesture = m_iNextGesture;
      m_iNextGesture = 0;
    } else {
      m_iEpisode = 0;
    }
  }
  return true;
}

// Only sets m_uLegOutSide; UpdatePose turns it into a weight and an animation. A leg goes out when
// braking nearly upright towards a near curve, at the earliest 1 second after the last, and comes
// in once the bike leans far enough or the guard value rises.
void CKD_RiderComponent::UpdateLegOut(float lean, float dt) {
  const SKD_RiderAnimParams& p = SKD_RiderAnimParams::Instance();
  if (m_uLegOutSide) {
    if (std::fabs(lean) > p.Upper_Limit_For_Fora_Gamba || m_oIn.m_fLegOutGuard > 0.1f) m_uLegOutSide = 0;
    return;
  }
  m_fLegOutTimer += dt;
  const bool braking = m_oIn.m_fFrontBrake > 0.001f || m_oIn.m_fRearBrake > 0.001f;
  const CKD_SampledSpline* spline = m_oIn.m_pSpline;
  const CKD_SplineInfo* here = m_oIn.m_pSplineSample;
  if (!braking || !(std::fabs(lean) < p.Upper_Limit_For_Fora_Gamba) || !(m_oIn.m_fLegOutGuard < 0.1f) ||
      m_fLegOutTimer <= 1.0f || !spline || !here || spline->IndexOf(here) < 0)
    return;
  // Up to 80 samples ahead, 8 at a time, for the first sample of the curve.
  for (int step = 1; step <= 10; ++step) {
    const CKD_SplineInfo* ahead = spline->GetRelativeSample(here, 8 * step);
    if (!ahead) break;  // the end of an open spline
    const float c = ahead->m_fCurvature;
    if (!(std::fabs(c) > p.Min_Inv_Radius_For_Gamba_Fora)) continue;
    // The distance to the end shrinks along the line: 100 here and 60 ahead make 40. Across the
    // seam of a closed line the difference is negative: 5 - 395 = -390, and a length of 400 makes
    // it 10.
    float distance = here->m_fDistanceToEnd - ahead->m_fDistanceToEnd;
    if (distance < 0.0f && spline->IsClosed()) distance += spline->GetLength();
    if (distance < p.Max_Dist_From_Curve_For_Fora_Gamba) {
      m_uLegOutSide = c > 0.0f ? 1 : 2;
      m_fLegOutTimer = 0.0f;
    }
    // The first sharp sample settles it, near or not: a curve still too far off is looked at again
    // in the next update.
    break;
  }
}
