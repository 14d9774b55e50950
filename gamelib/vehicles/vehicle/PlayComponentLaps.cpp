// The play component's laps, race distance, sectors and snapshot.
#include <cstring>

#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_PlayComponent.h"
#include "gamelib/vehicles/physics/IKD_RaceVehicle.h"
#include "gamelib/vehicles/ai/IKD_TrackFollower.h"
#include "orv/LittleEndian.h"

using Physics::Vehicle;

namespace play_laps {

// Counts a rider's line crossings into a present lap and a highest lap, and works out from them
// the distance still to ride, the sector figures and the checks near the finish. UpdateLapCount
// compares the follower's previous and present distance to the line, starting from the count
// ResetLap gives. ComputeRaceDistance keeps its answer, which StoreFinalDistance copies into the
// statistics. The position watch and the moving check arm m_bFinishCheck, which UpdateFinishCheck
// turns into the approach flags. SaveState and LoadState carry this state at fixed byte offsets,
// with the statistics block left to SKD_RaceStats.
constexpr uint16_t kNoLapCounting = 0x0080;  // drive-flag bit 7

using namespace ORV::le;

}  // namespace play_laps

using namespace play_laps;

// A lap of zero or more sets both counts as given; a negative one asks for the start value, worked
// out from where the bike stands.
void CKD_PlayComponent::ResetLap(int lap) {
  if (lap >= 0) {
    m_sLap = m_sMaxLap = static_cast<int16_t>(lap);
    return;
  }
  const IKD_TrackFollower* f = m_pOwner ? m_pOwner->GetTrackFollower() : nullptr;
  const CKD_PhysicsComponent* p = OwnerPhysics();
  // Less than half a spline to go means the bike stands behind the line. With a length of 4000, 30
  // to go starts the count at -1, so the first crossing brings it to 0; 3970 to go is just past
  // the line and starts at 0.
  const bool before = f && f->GetDistanceToLine() < 0.5f * f->GetSplineLength();
  const bool counted = !p || !(p->m_wFlags & kNoLapCounting);
  m_sLap = m_sMaxLap = (before && counted && !m_bRunningStart) ? -1 : 0;
}

// Returns true in the step where a new highest lap above zero is reached and counts.
bool CKD_PlayComponent::UpdateLapCount() {
  if (m_pOwner && m_pOwner->IsControlSuspended()) {
    // A bike in its recovery after a crash keeps the laps it rode; only the
    // race before its start (or after its end) sets the count back.
    const CKD_PhysicsComponent* q = OwnerPhysics();
    if (q && q->m_State.m_fRecoveryTime > 0.0f) return false;
    ResetLap(-1);
    return false;
  }
  IKD_TrackFollower* f = m_pOwner ? m_pOwner->GetTrackFollower() : nullptr;
  CKD_PhysicsComponent* p = OwnerPhysics();
  if (!f || !p || !m_pOwner->IsRacing()) return false;
  // A running start drops a pending forced crossing, so its laps come from real ones.
  if (m_bRunningStart) m_bForceCrossing = 0;
  const float s = f->GetDistanceToLine(), L = f->GetSplineLength();
  // The distance to the line falls while riding and jumps up by nearly L at the line. With L 4000,
  // going from 5 to 3990 gives -3985, below -3200, and adds a lap; a plain step from 500 to 490
  // gives 10 and meets neither test.
  const float d = f->GetPreviousDistanceToLine() - s;
  const bool forced = m_bForceCrossing != 0;
  bool result = false;
  if ((d >= -L && d < -0.8f * L && !f->IsHeldBack()) || forced) {
    ++m_sLap;
    f->ResetLapMarker();
    // A back crossing lowers m_sLap but not m_sMaxLap, so riding over the same line again stops
    // here and brings no second event or result.
    if (m_sLap > m_sMaxLap) {
      m_sMaxLap = m_sLap;
      if (m_sMaxLap > 0) {
        const uint16_t apart = Vehicle::kNotRacing3 | Vehicle::kNotRacing6;
        const bool firstOfRunning = m_bRunningStart && m_sMaxLap == 1;
        m_cSector = m_cFirstSector;
        m_cStatusFlags |= 0x01;
        result = true;
        if (!(p->m_wFlags & apart)) {
          CountChallengeFinish(m_sMaxLap == m_iNumLaps);
          // A running start begins at 0 instead of -1, so its count runs one ahead: m_sMaxLap 1 is
          // sent as 0.
          p->SendEvent(CKD_PhysicsComponent::kEventLaps, m_sMaxLap - (m_bRunningStart ? 1 : 0));
        } else if (!forced && !firstOfRunning &&
                   !((p->m_wFlags & Vehicle::kNotRacing3) && !(p->m_wFlags & Vehicle::kNotRacing6))) {
          // A bike out of the counting completes no lap.
          m_cStatusFlags &= static_cast<uint8_t>(~0x01);
          // Reached when kNotRacing6 is set, on an unforced crossing that is not the first of a
          // running start. With kNotRacing3 alone the result stays true, though no event is sent.
          result = false;
        }
      }
    }
    m_bForceCrossing = 0;
  } else if (d > 0.5f * L && d <= L && (!f->IsOnReferenceSpline() || f->FollowsRemoteRider())) {
    // A replica set back over the line by its owner's correction (a late
    // state, a respawn) gives the crossing back: its next crossing is the
    // same line again, not a lap its owner rode.
    --m_sLap;
    f->OnBackCrossing();
  }
  return result;
}

// Adds the whole laps after this one to the rest of this lap. With 3 laps, m_sLap 0, a track of
// 4000 and 1000 to the line, n is 2 and the result 9000. A bike held back on the reference spline
// gets one lap more, as its next crossing is not counted while it is held. Without a follower the
// last value stands.
float CKD_PlayComponent::ComputeRaceDistance() {
  const IKD_TrackFollower* f = m_pOwner ? m_pOwner->GetTrackFollower() : nullptr;
  if (!f) return m_fDistanceToGo;
  const int n = (f->IsHeldBack() && f->IsOnReferenceSpline()) ? m_iNumLaps - m_sLap : m_iNumLaps - m_sLap - 1;
  m_fDistanceToGo = static_cast<float>(n) * m_fTrackLength + f->GetDistanceToLine();
  return m_fDistanceToGo;
}

bool CKD_PlayComponent::IsFlaggedAndNotReset() const {
  const CKD_PhysicsComponent* p = OwnerPhysics();
  return (m_cStatusFlags & 0x02) && p && !p->m_bRealismApplied;
}

void CKD_PlayComponent::CountChallengeFinish(bool finished) {
  // The count stops at 255, as one more would wrap its byte to 0.
  if (finished && m_iChallengeKind == 2 && m_pStats->m_cChallengeFinishes < 255) ++m_pStats->m_cChallengeFinishes;
}

void CKD_PlayComponent::StoreFinalDistance() {
  const CKD_PhysicsComponent* p = OwnerPhysics();
  // An unfinished bike takes the value ComputeRaceDistance last stored, so that must have run
  // before.
  m_pStats->m_fDistanceLeft = (p && (p->m_wFlags & Vehicle::kFinished)) ? 0.0f : m_fDistanceToGo;
  m_fWheelieTime = m_fStoppieTime = m_fSlideTime = 0.0f;
}

float CKD_PlayComponent::GetRecordTimes(float out[2]) const {
  out[0] = m_afRecordTimes[0];
  out[1] = m_afRecordTimes[1];
  const CKD_PhysicsComponent* p = OwnerPhysics();
  return p ? p->GetLastLapTime() : 0.0f;
}

void CKD_PlayComponent::ResetSectors() {
  m_cSectorsPassed = 0;
  // 255 stands for no sector yet; GetSectorProgress and GetSectorTarget answer 0 for it.
  m_cSector = m_bStartWithoutSector ? 255 : 0;
}

float CKD_PlayComponent::GetSectorProgress() const {
  const IKD_TrackFollower* f = m_pOwner ? m_pOwner->GetTrackFollower() : nullptr;
  if (!m_pfSectorStarts || m_cSector == 255 || !f || m_cSector >= m_cNumSectors) return 0.0f;
  const float L = f->GetSplineLength();
  // The difference is wrapped to half a spline either way. With L 4000, a sector start at 3900 and
  // the bike at 50, x is -3850 and becomes 150. A bike just short of the start stays negative and
  // gets 0.
  float x = f->GetTrackDistance() - m_pfSectorStarts[m_cSector];
  if (x > 0.5f * L)
    x -= L;
  else if (x <= -0.5f * L)
    x += L;
  return x > 0.0f ? x : 0.0f;
}

float CKD_PlayComponent::GetSectorTarget() const {
  if (!m_pChallenge || m_cSector == 255 || !m_pChallenge->m_pEntries) return 0.0f;
  int c;
  if (m_iChallengeKind == 1) {
    // Entries run from the first sector ridden: with 3 sectors and a first sector of 2, sector 0
    // gives -2, then 1.
    c = m_cSector - m_cFirstSector;
    if (c < 0) c += m_cNumSectors;
  } else if (m_iChallengeKind == 2) {
    // Two sectors share an entry: 0 and 1 use the first, 2 and 3 the second. Past the last entry
    // it starts again at 0.
    c = m_cSector / 2;
    if (c >= m_pChallenge->m_iEntryCount) c = 0;
  } else {
    return 0.0f;
  }
  // Read only inside the challenge's entries.
  if (c < 0 || c >= m_pChallenge->m_iEntryCount) return 0.0f;
  return m_pChallenge->m_pEntries[c].m_fTarget;
}

void CKD_PlayComponent::SetGrouped(bool flag) {
  m_bGrouped = flag;
  m_fGroupedTime = flag ? m_fTime : 0.0f;
}

void CKD_PlayComponent::SetPositionWatch(bool flag, int vehicleCount) {
  m_bPositionWatch = flag;
  if (!flag) return;
  m_fWatchStart = m_fTime;
  // With 6 vehicles, position 3 watches 4, but position 4 keeps 4, since 5 is not below 5.
  m_iWatchPosition = m_cPosition + 1 < vehicleCount - 1 ? m_cPosition + 1 : m_cPosition;
}

void CKD_PlayComponent::UpdateControlOverrides(bool finishing, bool onlineHold) {
  CKD_PhysicsComponent* p = OwnerPhysics();
  if (!p) return;
  if ((p->m_Realism.m_uByte6 && finishing) || (m_oRace.m_bOnline && onlineHold)) {
    p->m_cThrottle &= 0x7F;
    // 127 fills the low seven bits and leaves the top bit clear, so reverseRequest below reads
    // false after this override.
    p->m_cFrontBrake = p->m_cRearBrake = 127;
    p->m_cSteer = 0;
  }
  const bool reverseRequest = (p->m_cRearBrake & 0x80) != 0;
  if (m_bBrakeHold && !reverseRequest) {
    if (p->m_State.m_fSpeed < 0.1f) {
      m_bBrakeHold = 0;
    } else {
      p->m_cFrontBrake |= 127;
      p->m_cRearBrake |= 127;
    }
  } else {
    // Reverse gear arms the hold. Once the rear brake's top bit is released, both brakes go full
    // until the speed is under 0.1.
    m_bBrakeHold = p->m_Engine.m_cGear == Physics::Engine::kReverse;
  }
}

void CKD_PlayComponent::NoteMovingAfterFinish(bool finishing) {
  const CKD_PhysicsComponent* p = OwnerPhysics();
  if (finishing && p && p->m_State.m_fSpeed > 0.1f) m_bFinishCheck = 1;
}

void CKD_PlayComponent::UpdatePositionWatch(float watchWindow, int vehicleCount) {
  if (!m_bPositionWatch) return;
  // Reaching the watched position ends the watch with no result; staying ahead of it for the whole
  // window arms the finish check.
  if (m_cPosition >= m_iWatchPosition) {
    SetPositionWatch(false, vehicleCount);
  } else if (watchWindow + m_fWatchStart < m_fTime) {
    m_bFinishCheck = 1;
    m_iCheckLap = m_sMaxLap;
    SetPositionWatch(false, vehicleCount);
  }
}

void CKD_PlayComponent::UpdateRivalWatch() {
  const IKD_TrackFollower* f = m_pOwner ? m_pOwner->GetTrackFollower() : nullptr;
  const CKD_PhysicsComponent* rival = m_pRival ? m_pRival->GetPhysicsComponent() : nullptr;
  if (!f || !rival) return;
  const float d = f->GetDistanceTo(rival->m_iIndex);
  if (d < -2.0f) m_bRivalBehindWatch = 0;
  if (d > 2.0f) m_bRivalAheadWatch = 0;
}

void CKD_PlayComponent::UpdateFinishCheck() {
  const IKD_TrackFollower* f = m_pOwner ? m_pOwner->GetTrackFollower() : nullptr;
  if (!m_bFinishCheck || !f || f->IsHeldBack()) return;
  // m_sMaxLap equals m_iNumLaps at the finish, so one less is the last lap. After a back crossing
  // m_sLap lies below m_sMaxLap and the check waits.
  if ((m_sMaxLap == m_iNumLaps - 1 || m_sMaxLap > m_iCheckLap) && m_sLap == m_sMaxLap &&
      f->GetDistanceToLine() < 50.0f) {
    m_bFinishApproach = 1;
    m_bFinishCheck = 0;
    m_pStats->m_cFlags |= SKD_RaceStats::kFlagFinishApproach;
  }
}

void CKD_PlayComponent::SaveState(SKD_PlayState& out) const {
  uint8_t* b = out.m_aBytes;
  // Clearing first gives the bytes between the fields a fixed value, so equal states save to equal
  // bytes.
  std::memset(b, 0, SKD_PlayState::kSize);
  b[0] = m_cSector;
  b[1] = m_cSectorsPassed;
  const SKD_ShortcutMemory& cut = m_oShortcut;
  PutF32(b + 4, cut.m_fStartDistance);
  b[8] = m_bMeasuring ? 1 : 0;
  PutF32(b + 12, cut.m_vStart.x);
  // The vector is stored as x, z, y; LoadState has to swap the last two back.
  PutF32(b + 16, cut.m_vStart.z);
  PutF32(b + 20, cut.m_vStart.y);
  PutF32(b + 24, cut.m_fStartTime);
  PutU32(b + 28, static_cast<uint32_t>(cut.m_iWarnedLap));
  b[32] = static_cast<uint8_t>((cut.m_bOpen ? 0x01 : 0) | (cut.m_bWarned ? 0x20 : 0) | (m_bGrouped ? 0x02 : 0) |
                               (m_bRivalAheadWatch ? 0x04 : 0) | (m_bFinishCheck ? 0x08 : 0) |
                               (m_bPositionWatch ? 0x10 : 0) | (m_bRivalBehindWatch ? 0x40 : 0) |
                               (m_bFinishApproach ? 0x80 : 0));
  b[33] = cut.m_bLapMark ? 0x01 : 0;
  PutF32(b + 36, m_fWatchStart);
  PutF32(b + 40, m_fLeftGroupTime);
  PutF32(b + 44, m_fGroupedTime);
  const CKD_PhysicsComponent* rival = m_pRival ? m_pRival->GetPhysicsComponent() : nullptr;
  // 255 stands for no rival.
  b[48] = rival && rival->m_iIndex >= 0 && rival->m_iIndex < 255 ? static_cast<uint8_t>(rival->m_iIndex) : 255;
  b[49] = static_cast<uint8_t>(m_iWatchPosition);
  b[50] = static_cast<uint8_t>(m_iCheckLap);
  uint8_t* w = b + SKD_PlayState::kWords;
  const float times[] = {m_fRetireTimer, m_fWheelieTime, m_fStoppieTime, m_fSlideTime, m_fDriftAngle};
  for (int i = 0; i < 5; ++i) PutF32(w + 4 * i, times[i]);
  PutU32(w + 20, m_uVehicleMask);
  PutU32(w + 24, m_uOvertakeMask);
  w[28] = m_cRaceFlags;
  w[29] = static_cast<uint8_t>(m_cPosition);
  w[30] = m_cStatusFlags;
  PutS16(w + 32, m_sLap);
  PutS16(w + 34, m_sMaxLap);
  PutF32(w + 36, m_fDistanceToGo);
  PutF32(w + 40, m_afRecordTimes[0]);
  PutF32(w + 44, m_afRecordTimes[1]);
  PutF32(w + 48, m_fFinalTime);
  w[52] = m_cEventFlags;
  m_pStats->Write(b + SKD_PlayState::kStats);
}

void CKD_PlayComponent::LoadState(const SKD_PlayState& in, IKD_RaceVehicle* const* vehicles, int count) {
  const uint8_t* b = in.m_aBytes;
  m_cSector = b[0];
  m_cSectorsPassed = b[1];
  SKD_ShortcutMemory& cut = m_oShortcut;
  cut.m_fStartDistance = GetF32(b + 4);
  m_bMeasuring = b[8] & 1;
  cut.m_vStart = ORV::GVector3(GetF32(b + 12), GetF32(b + 20), GetF32(b + 16));
  cut.m_fStartTime = GetF32(b + 24);
  cut.m_iWarnedLap = static_cast<int32_t>(GetU32(b + 28));
  cut.m_bOpen = b[32] & 0x01;
  cut.m_bWarned = (b[32] >> 5) & 1;
  m_bRivalAheadWatch = (b[32] >> 2) & 1;
  m_bFinishCheck = (b[32] >> 3) & 1;
  m_bRivalBehindWatch = (b[32] >> 6) & 1;
  m_bFinishApproach = (b[32] >> 7) & 1;
  cut.m_bLapMark = b[33] & 1;
  m_fLeftGroupTime = GetF32(b + 40);
  const int rival = b[48];
  m_pRival = (vehicles && rival < count && rival < kMaxVehicles) ? vehicles[rival] : nullptr;
  const uint8_t* w = b + SKD_PlayState::kWords;
  float* times[] = {&m_fRetireTimer, &m_fWheelieTime, &m_fStoppieTime, &m_fSlideTime, &m_fDriftAngle};
  // The order must match the times array in SaveState, as nothing in the bytes names the fields.
  for (int i = 0; i < 5; ++i) *times[i] = GetF32(w + 4 * i);
  m_uVehicleMask = GetU32(w + 20);
  m_uOvertakeMask = GetU32(w + 24);
  m_cRaceFlags = w[28];
  m_cPosition = static_cast<int8_t>(w[29]);
  m_cStatusFlags = w[30];
  m_sLap = GetS16(w + 32);
  m_sMaxLap = GetS16(w + 34);
  m_fDistanceToGo = GetF32(w + 36);
  m_afRecordTimes[0] = GetF32(w + 40);
  m_afRecordTimes[1] = GetF32(w + 44);
  m_fFinalTime = GetF32(w + 48);
  m_cEventFlags = w[52];
  m_pStats->Read(b + SKD_PlayState::kStats);
  // The setters run as at the time of saving; the stored values win (the
  // watch start too, so that a snapshot loads back to the same bytes).
  SetGrouped((b[32] >> 1) & 1);
  SetPositionWatch((b[32] >> 4) & 1, count);
  m_fWatchStart = GetF32(b + 36);
  m_fGroupedTime = GetF32(b + 44);
  m_iWatchPosition = b[49];
  m_iCheckLap = b[50];
}
