// The play component's fall decision, damage, retirement and riding events.
#include "gamelib/vehicles/vehicle/CKD_PlayComponent.h"

#include <cmath>

#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/physics/IKD_RaceVehicle.h"
#include "gamelib/vehicles/ai/IKD_TrackGuide.h"
#include "libs/physics/PhysicsMath.h"

using ORV::GVector3;
using Physics::Vehicle;

namespace play_component {

// Bits 0 to 26, one per vehicle slot. Init clears these in the vehicle masks and leaves the top
// five bits as they were.
constexpr uint32_t kLow27 = (1u << 27) - 1u;
constexpr uint16_t kBit10 = 0x0400;
constexpr float kTwoPi = 6.2831853f;

// Adds x to an accumulator kept within its limit; true when at the limit.
bool Accumulate(float& value, float x, float limit) {
  // Adds first and clamps afterwards, so reaching the limit exactly already counts as full: 95
  // plus 10 with a limit of 100 stores 100 and answers true. There is no lower bound.
  value += x;
  if (value >= limit) {
    value = limit;
    return true;
  }
  return false;
}

}  // namespace play_component

using namespace play_component;

SKD_Thresholds SKD_Thresholds::FromConfig(const CDB_GameConfig& c) {
  SKD_Thresholds t;
  t.WheelieThreshold = c.WheelieThreshold;
  t.StoppieThreshold = c.StoppieThreshold;
  t.PowerSlideThreshold = c.PowerSlideThreshold;
  t.LeadingThreshold = c.LeadingThreshold;
  t.DraftingThreshold = c.DraftingThreshold;
  t.OvertakeValid = c.OvertakeValid;
  t.HeadToHead_seconds = c.HeadToHead_seconds;
  return t;
}

// Null without an owner, so callers test the result before touching the bike.
CKD_PhysicsComponent* CKD_PlayComponent::OwnerPhysics() const {
  return m_pOwner ? m_pOwner->GetPhysicsComponent() : nullptr;
}

// Keeps the two pointers without copying what they point to, so both structs must outlive their
// use here. m_pStats must be set before the call.
void CKD_PlayComponent::Init(const SKD_DamageSettings* settings, const SKD_Thresholds* thresholds) {
  m_pDamageSettings = settings;
  m_pThresholds = thresholds;
  // Clears the four low event bits; the four high ones survive a restart.
  m_cEventFlags &= 0xF0;
  m_fRetireTimer = 0.0f;
  m_fWheelieTime = m_fStoppieTime = m_fSlideTime = m_fDriftAngle = 0.0f;
  m_uVehicleMask &= ~kLow27;
  m_uOvertakeMask &= ~kLow27;
  m_pStats->Clear();
  // The fixed part of each crash's split between engine, brakes and dampers. ApplyCrashDamage
  // deals out the remainder at random.
  m_fMinDamageShares = settings ? settings->EngineDamageMinFraction + settings->BrakeDamageMinFraction +
                                      settings->DamperDamageMinFraction
                                : 0.0f;
  // The last touches of a run are forgotten.
  const ORV::GVector3 zero(0.0f, 0.0f, 0.0f);
  m_oGroundContact = SKD_PlayContact();
  m_oGroundContact.m_vPoint = m_oGroundContact.m_vVector = m_oGroundContact.m_vNormal = zero;
  for (SKD_PlayContact& c : m_aBikeHits) {
    c = SKD_PlayContact();
    c.m_vPoint = c.m_vVector = c.m_vNormal = zero;
  }
  m_fHitImpulse = 0.0f;
  // 255 in m_cHitOther stands for no other bike, the same value a scene hit stores.
  m_cHitSide = m_cHitOther = 255;
  m_cHitFlags = 0;
  m_uCollisionFlags = 0;
  m_fCollisionIntensity = 0.0f;
  m_fHitCosine = m_fHitDiffSpeed = m_fHitSideSpeed = 0.0f;
  // Opens the latches again, so that the first ground contact and the first hit with each bike are
  // recorded anew.
  m_bGroundLatch = 0;
  m_uBikeHitLatch = 0;
  m_afRecordTimes[0] = m_afRecordTimes[1] = SKD_RaceStats::kNoTime;
  const CKD_PhysicsComponent* p = OwnerPhysics();
  // Comes after the stats are cleared, which would otherwise wipe the starting damage. The answer
  // of AddDamage's parts is dropped, so a full part does not start a retirement here.
  if (p && p->IsHuman() && m_pChallenge && m_pChallenge->m_fStartDamage > 0.0f) AddDamage(m_pChallenge->m_fStartDamage);
}

bool CKD_PlayComponent::AddEngineDamage(float x) {
  if (!m_pDamageSettings) return false;
  const SKD_DamageSettings& s = *m_pDamageSettings;
  const bool full = Accumulate(m_pStats->m_fEngineDamage, x, s.VehicleMaxDamage);
  // Worked out from the total each time, so repeated damage does not compound. With a maximum of
  // 100, TorqueMaxDamage 0.3 and damage 50, the multiplier is 1 - 0.3 * 0.5 = 0.85.
  // VehicleMaxDamage must not be zero.
  if (CKD_PhysicsComponent* p = OwnerPhysics())
    p->m_Engine.m_fPowerMultiplier = 1.0f - s.TorqueMaxDamage * m_pStats->m_fEngineDamage / s.VehicleMaxDamage;
  return full;
}

bool CKD_PlayComponent::AddDamperDamage(float x) {
  if (!m_pDamageSettings) return false;
  const SKD_DamageSettings& s = *m_pDamageSettings;
  const bool full = Accumulate(m_pStats->m_fDamperDamage, x, s.VehicleMaxDamage);
  // Same formula as for the engine, applied to handling; the stat grows even when there is no bike
  // to weaken.
  if (CKD_PhysicsComponent* p = OwnerPhysics())
    p->m_State.m_fHandlingCondition = 1.0f - s.DamperMaxDamage * m_pStats->m_fDamperDamage / s.VehicleMaxDamage;
  return full;
}

bool CKD_PlayComponent::AddBrakeDamage(float x) {
  if (!m_pDamageSettings) return false;
  const SKD_DamageSettings& s = *m_pDamageSettings;
  const bool full = Accumulate(m_pStats->m_fBrakeDamage, x, s.VehicleMaxDamage);
  if (CKD_PhysicsComponent* p = OwnerPhysics())
    p->m_State.m_fBrakeCondition = 1.0f - s.BrakeMaxDamage * m_pStats->m_fBrakeDamage / s.VehicleMaxDamage;
  return full;
}

// Each of the three parts takes the whole of x. The splitting into shares is done in
// ApplyCrashDamage, which calls the three methods itself.
void CKD_PlayComponent::AddDamage(float x) {
  AddEngineDamage(x);
  AddDamperDamage(x);
  AddBrakeDamage(x);
}

void CKD_PlayComponent::GetCrashDamage(float v, float& rider, float& vehicle) const {
  rider = vehicle = 0.0f;
  if (!m_pDamageSettings) return;
  const SKD_DamageSettings& s = *m_pDamageSettings;
  const CKD_PhysicsComponent* p = OwnerPhysics();
  // Reads the skid state of the moment, so DecideFall asks for the damage before it calls
  // StartCrash. Without a bike the low-side values apply.
  const bool high = p && p->SkidState() == Vehicle::kSkidHighSide;
  // The base grows linearly with speed: v = 20, a multiplier of 0.05 and a base of 10 give (1 + 1)
  // * 10 = 20.
  rider = (1.0f + v * s.DriverDamageSpeedMultiplier) * (high ? s.HighSideBaseDriverDamage : s.LowSideBaseDriverDamage);
  vehicle =
      (1.0f + v * s.VehicleDamageSpeedMultiplier) * (high ? s.HighSideBaseVehicleDamage : s.LowSideBaseVehicleDamage);
}

void CKD_PlayComponent::StartRetirement(int32_t reason) {
  // The first reason stands: a later call neither changes it nor restarts the countdown.
  if (IsRetiring()) return;
  m_fRetireTimer = 0.0f;
  m_pStats->m_iRetireReason = reason;
  m_pStats->m_cFlags |= SKD_RaceStats::kFlagRetiring;
}

bool CKD_PlayComponent::DamageSuppressed(const CKD_PhysicsComponent& p) const {
  return IsRetiring() || (m_pOwner && m_pOwner->IsControlSuspended()) ||
         (p.m_wFlags & (Vehicle::kNotRacing6 | Vehicle::kFinished | Vehicle::kOutOfRace | kBit10));
}

// r is the rider's damage, v the vehicle's. forced skips the DamageSuppressed test, but not the
// aid bits or kNoCrash.
void CKD_PlayComponent::ApplyCrashDamage(float r, float v, bool forced) {
  CKD_PhysicsComponent* p = OwnerPhysics();
  if (!p || !m_pDamageSettings) return;
  const SKD_DamageSettings& s = *m_pDamageSettings;
  if (!forced && DamageSuppressed(*p)) return;
  const float limit = p->IsHuman() ? s.HumanMaxDamage : m_fAIMaxDamage;
  const uint32_t aids = p->m_Realism.m_uDamageFlags;
  // Bit 0 enables rider injury. Rider damage is not summed over crashes: a single crash must
  // exceed the limit, and then its value is stored.
  if ((aids & 1u) && p->IsHuman() && limit < r) {
    StartRetirement(SKD_RaceStats::kRetireInjury);
    m_pStats->m_fRiderDamage = r;
  }
  // Bit 1 enables vehicle damage. The injury above has been handled by now, so it can retire a
  // rider whose bike is exempt.
  if (!(aids & 2u) || (p->m_wFlags & Vehicle::kNoCrash)) return;
  int32_t& seed = p->m_State.m_iRandomSeed;
  // The small addend keeps the sum of the weights above zero for the division below. The draws
  // advance the bike's own seed, so their number and order affect later random results.
  const float w1 = Ran0(seed) + 0.001f;
  const float w2 = Ran0(seed) + 0.001f;
  const float w3 = Ran0(seed) + 0.001f;
  // Scales the weights so that the three shares add up to 1. With minimum shares of 0.1 each and
  // weights 0.5, 0.25 and 0.25, k is 0.7 and the shares are 0.45, 0.275 and 0.275.
  const float k = (1.0f - m_fMinDamageShares) / (w1 + w2 + w3);
  // Whole steps of five: a reduction value of 14 takes 2 points off.
  const int reduction = p->m_pVehicleEntry ? p->m_pVehicleEntry->m_uDamageReduction / 5 : 0;
  float vr = v - static_cast<float>(reduction);
  if (vr < 0.0f) vr = 0.0f;
  // The three results are stored before they are combined; calling the methods inside the || would
  // skip the remaining parts once one was full.
  const bool e = AddEngineDamage(vr * (w1 * k + s.EngineDamageMinFraction));
  const bool d = AddDamperDamage(vr * (w3 * k + s.DamperDamageMinFraction));
  const bool b = AddBrakeDamage(vr * (w2 * k + s.BrakeDamageMinFraction));
  // Online, a full part stays at its limit and the rider goes on. After an injury in the same
  // crash this call changes nothing, as the first reason stands.
  if ((e || d || b) && !m_oRace.m_bOnline) StartRetirement(SKD_RaceStats::kRetireMechanical);
}

// Wears the dampers alone, in proportion to speed times dt, that is to the distance covered off
// the track. Speeds below 1 cost nothing.
void CKD_PlayComponent::AddOutOfTrackDamage(float speed, float dt) {
  CKD_PhysicsComponent* p = OwnerPhysics();
  if (!p || !m_pDamageSettings || speed < 1.0f) return;
  if (!(p->m_Realism.m_uDamageFlags & 2u) || DamageSuppressed(*p) || (p->m_wFlags & Vehicle::kNoCrash)) return;
  const SKD_DamageSettings& s = *m_pDamageSettings;
  if (AddDamperDamage(speed * dt * s.OutOfTrackBaseDamage * s.OutOfTrackDamageMult) && !m_oRace.m_bOnline)
    StartRetirement(SKD_RaceStats::kRetireMechanical);
}

void CKD_PlayComponent::UpdateRetirement(float dt) {
  CKD_PhysicsComponent* p = OwnerPhysics();
  if (!p || !IsRetiring() || (p->m_wFlags & Vehicle::kOutOfRace)) return;
  // Counts down from 0, so a human leaves the race after about 7.5 s and other riders after about
  // 1 s.
  m_fRetireTimer -= dt;
  const float end = p->IsHuman() ? -7.5f : -1.0f;
  if (m_fRetireTimer > end) return;
  m_fRetireTimer = 0.0f;
  // Also closes this method through the test at its top, so the event below is sent once per
  // retirement.
  p->m_wFlags |= Vehicle::kOutOfRace;
  p->m_Engine.SetEngineOff(true);
  if (m_oRace.m_bPlayerEntry && m_pChallenge) m_pStats->m_cChallengeRetired = SKD_RaceStats::kChallengeRetired;
  const bool injured = m_pDamageSettings && m_pStats->m_fRiderDamage > m_pDamageSettings->HumanMaxDamage;
  // A running start leads to the pit box even for an injured rider; otherwise an injury rules the
  // pit box out.
  const bool pitBox = m_bRunningStart || (m_oRace.m_bPitBoxOnRetire && !injured);
  p->SendEvent(pitBox ? CKD_PhysicsComponent::kEventToPitBox : CKD_PhysicsComponent::kEventOutOfRace, m_iVehicleIndex);
}

void CKD_PlayComponent::RepairDamage() {
  m_fRetireTimer = 0.0f;
  // StartRetirement does nothing while the retiring flag is set, so it must go before the bike can
  // retire again.
  m_pStats->m_cFlags &= static_cast<uint8_t>(~(SKD_RaceStats::kFlagRetiring | SKD_RaceStats::kFlagFinishApproach));
  m_pStats->m_iRetireReason = SKD_RaceStats::kRetireNone;
  m_pStats->m_fRiderDamage = m_pStats->m_fEngineDamage = m_pStats->m_fBrakeDamage = m_pStats->m_fDamperDamage = 0.0f;
  CKD_PhysicsComponent* p = OwnerPhysics();
  if (!p) return;
  p->m_wFlags &= static_cast<uint16_t>(~Vehicle::kOutOfRace);
  p->m_Engine.SetEngineOff(false);
  // The damage stats were zeroed directly, without the Add methods, so the conditions derived from
  // them have to be restored here too.
  p->m_Engine.m_fPowerMultiplier = 1.0f;
  p->m_State.m_fBrakeCondition = p->m_State.m_fHandlingCondition = 1.0f;
  p->m_State.m_fDistance = 0.0f;
  p->Front().ResetGrip();
  p->Rear().ResetGrip();
}

void CKD_PlayComponent::StartWobble(CKD_PhysicsComponent& p) {
  // With bit 10 set no random number is drawn, and the frequency is 1.2 times the base, positive.
  const float u = (p.m_wFlags & kBit10) ? 1.0f : Ran0(p.m_State.m_iRandomSeed);
  p.SetDisturbance(Vehicle::kWobble, Vehicle::kPhaseStarting);
  // One draw sets both size and sign: u = 0.75 gives 1.1 times the base frequency, u = 0.25 gives
  // 0.9 times, negated. The factor 2 pi turns cycles into radians.
  float f = kTwoPi * p.m_Params.fWobbleFrequency * (1.0f + 0.2f * (2.0f * u - 1.0f));
  if (!(u > 0.5f)) f = -f;
  p.m_State.m_fDisturbFrequency = f;
  p.m_State.m_fDisturbDuration = -1.0f;
  p.m_State.m_fDisturbTime = 0.0f;
  p.m_State.m_fDisturbIntensity = 0.3f * p.m_Params.fWobbleIntens;
}

// Bit 4 of kind marks a bike hit. a is the angle of a scene hit or the cosine of a bike hit, b the
// speed that is judged and that scales the damage, c the side speed. forced skips the thresholds,
// not the state tests that come first.
void CKD_PlayComponent::DecideFall(int kind, float a, float b, float c, bool forced, bool otherFallen,
                                   bool otherHuman) {
  CKD_PhysicsComponent* p = OwnerPhysics();
  if (!p || !m_pDamageSettings) return;
  if (p->m_wFlags & (Vehicle::kNotRacing6 | Vehicle::kOutOfRace | kBit10)) return;
  // A bike already down, or still counting crash steps, cannot fall a second time.
  if (p->SkidState() == Vehicle::kSkidCrashed || p->m_State.m_nCrashSteps != 0) return;
  // While control is suspended, a forced fall crashes the bike without event, damage or fall
  // count, and other hits are ignored.
  if (m_pOwner && m_pOwner->IsControlSuspended()) {
    if (forced) {
      m_cStatusFlags &= static_cast<uint8_t>(~0x02);
      p->StartCrash();
    }
    return;
  }
  const SKD_DamageSettings& s = *m_pDamageSettings;
  if (!forced) {
    bool falls;
    // The first matching case decides. A scene hit needs both a small a and a high speed; against
    // a fallen bike speed alone counts. At or above BikeCollisionAngle, an AI rider hit by another
    // AI rider stays up, and the rest are judged by side speed.
    if (!(kind & 4))
      falls = a < s.SceneCollisionAngle && b > s.HiAngleCollisionSpeed;
    else if (otherFallen)
      falls = b > s.BikeVsFallenBikeSpeedThreshold;
    else if (a < s.BikeCollisionAngle)
      falls = b > s.BikeBikeCollisionDiffSpeed;
    else if (p->IsAI() && !otherHuman)
      falls = false;
    else {
      falls = c > s.BikeBikeCollisionSideSpeed;
      // A human who withstands the side hit gets a wobble instead of a fall.
      if (!falls && p->IsHuman()) StartWobble(*p);
    }
    if (!falls) return;
  }
  const bool noCrash = (p->m_wFlags & Vehicle::kNoCrash) != 0;
  // Goes out before StartCrash; the wall scene test expects it as the first event.
  if (!noCrash) p->SendEvent(CKD_PhysicsComponent::kEventFall, m_iVehicleIndex);
  // After the finish the bike still goes down, but without damage and without adding to the falls.
  if (p->m_wFlags & Vehicle::kFinished) {
    p->StartCrash();
    return;
  }
  float rider, vehicle;
  GetCrashDamage(b, rider, vehicle);
  ApplyCrashDamage(rider, vehicle, false);
  m_cStatusFlags &= static_cast<uint8_t>(~0x02);
  if (!noCrash) {
    p->StartCrash();
    if (m_pStats->m_cFalls < 255) ++m_pStats->m_cFalls;
  }
}

// As the fall is forced, the speed serves for the damage and the other numbers are not compared
// with anything.
void CKD_PlayComponent::OnFallRequest(float speed) { DecideFall(2, 1.0f, speed, 0.0f, true, false, false); }

void CKD_PlayComponent::OnBorderCrash() {
  m_cHitFlags |= kHitWall;
  // The physics already judged the hit (the bike met the border strongly
  // pitched): it falls as a head-on hit at the high-angle speed would.
  const float speed = m_pDamageSettings ? m_pDamageSettings->HiAngleCollisionSpeed : 0.0f;
  DecideFall(2, 0.0f, speed, 0.0f, true, false, false);
}

void CKD_PlayComponent::RecordGroundContact(const GVector3& point, const GVector3& lever, const GVector3& normal,
                                            int terrain, float impulse) {
  // The first contact wins; later ones are dropped until the latch is cleared.
  if (m_bGroundLatch) return;
  m_bGroundLatch = 1;
  SKD_PlayContact& r = m_oGroundContact;
  r.m_vPoint = point;
  r.m_vVector = lever;
  r.m_vNormal = normal;
  r.m_fImpulse = impulse;
  r.m_iTerrain = terrain;
  r.m_iKind = 1;
  r.m_iCode = 0;
}

void CKD_PlayComponent::RecordBikeHit(const GVector3& velocity, const GVector3& normal, const GVector3& point,
                                      int other, float impulse) {
  // Guards both the shift and the array index below.
  if (other < 0 || other >= kMaxVehicles) return;
  const uint32_t bit = 1u << other;
  if (m_uBikeHitLatch & bit) return;
  m_uBikeHitLatch |= bit;
  SKD_PlayContact& r = m_aBikeHits[other];
  r.m_vPoint = point;
  r.m_vVector = velocity;
  r.m_vNormal = normal;
  r.m_fImpulse = impulse;
  // For a bike hit this field holds the other bike's index, not a terrain.
  r.m_iTerrain = other;
  r.m_iKind = 2;
  r.m_iCode = 21;
}

void CKD_PlayComponent::RegisterSceneHit(float impulse, bool positiveSide, float angle, float speed) {
  m_fHitImpulse = impulse;
  // 255 is -1 in an unsigned byte, matching how RegisterBikeHit stores a negative side.
  m_cHitSide = positiveSide ? 1 : 255;
  m_cHitOther = 255;
  m_cHitFlags |= kHitScene;
  RecordCollision(kCollisionWall, impulse, m_cHitSide, m_cHitOther);
  DecideFall(2, angle, speed, 0.0f, false, false, false);
}

void CKD_PlayComponent::RegisterBikeHit(float impulse, float cosine, float diffSpeed, float sideSpeed, int8_t side,
                                        int other, bool otherFallen, bool otherHuman) {
  m_fHitImpulse = impulse;
  m_cHitSide = static_cast<uint8_t>(side);
  m_cHitOther = static_cast<uint8_t>(other);
  m_cHitFlags |= kHitBike;
  RecordCollision(kCollisionVehicle, impulse, m_cHitSide, m_cHitOther);
  m_fHitCosine = cosine;
  m_fHitDiffSpeed = diffSpeed;
  m_fHitSideSpeed = sideSpeed;
  DecideFall(4, cosine, diffSpeed, sideSpeed, false, otherFallen, otherHuman);
}

bool CKD_PlayComponent::CountsRidingStats() const {
  // In a challenge, time counts while measuring and after an odd number of sectors: 1 or 3 passed
  // counts, 0 or 2 does not.
  return !m_pChallenge || (m_bMeasuring && (m_iSectorsPassed & 1));
}

void CKD_PlayComponent::UpdateRidingEvents(float dt, IKD_RaceVehicle* const* vehicles, int count, bool& overtook) {
  overtook = false;
  CKD_PhysicsComponent* p = OwnerPhysics();
  if (!p || !m_pThresholds) return;
  // Returns before the retirement countdown as well, which stands still while control is
  // suspended.
  if ((m_pOwner && m_pOwner->IsControlSuspended()) || (p->m_wFlags & Vehicle::kFinished)) return;
  const SKD_Thresholds& t = *m_pThresholds;
  const uint16_t apart = Vehicle::kNotRacing3 | Vehicle::kNotRacing6;
  IKD_TrackGuide* guide = m_pOwner ? m_pOwner->GetTrackGuide() : nullptr;
  for (int i = 0; i < count && i < kMaxVehicles; ++i) {
    const uint32_t bit = 1u << i;
    if (!(m_uOvertakeMask & bit) || !vehicles || !vehicles[i] || !guide) continue;
    CKD_PhysicsComponent* o = vehicles[i]->GetPhysicsComponent();
    if (!o) continue;
    // The other bike must be behind by more than the margin plus both hull lengths. With
    // OvertakeValid 2 and hulls of 1 each, a distance of -5 gives -1 and counts, while -4 gives 0
    // and does not.
    if (guide->GetDistanceTo(i) + t.OvertakeValid + o->m_fHullFront + p->m_fHullRear >= 0.0f) continue;
    overtook = true;
    // Clearing the bit makes each pending overtake count once. The caller is told even when the
    // flags or a crashed opponent hold back the event.
    m_uOvertakeMask &= ~bit;
    if (!(p->m_wFlags & apart) && !(o->m_wFlags & apart) && o->SkidState() != Vehicle::kSkidCrashed)
      p->SendEvent(CKD_PhysicsComponent::kEventRider, kRiderOvertake);
    if (CKD_PlayComponent* op = vehicles[i]->GetPlayComponent())
      if (op->m_pStats->m_cOvertaken < 255) ++op->m_pStats->m_cOvertaken;
  }
  // A retiring rider can still complete overtakes above, but collects no further riding stats.
  if (IsRetiring()) {
    UpdateRetirement(dt);
    return;
  }
  SKD_RaceStats& st = *m_pStats;
  if (p->m_State.m_fSpeed > st.m_fTopSpeed) st.m_fTopSpeed = p->m_State.m_fSpeed;
  if (p->m_bOffTrack) {
    if (!p->IsHuman()) return;
    // If this starts a retirement, the countdown begins with the next call, as the test above has
    // already passed.
    AddOutOfTrackDamage(p->m_State.m_fSpeed, dt);
  }
  if (!p->IsHuman()) return;
  const bool counted = CountsRidingStats();
  // These flags silence the events; the times go on counting.
  const bool events = !(p->m_wFlags & apart);
  const int skid = p->SkidState();
  if (skid == Vehicle::kSkidPower) {
    if (counted) st.m_fSlideTime += dt;
    if (!m_pChallenge) {
      m_fSlideTime += dt;
      // The flag limits the event to one per slide; leaving the slide clears it and the timer.
      if (m_fSlideTime > t.PowerSlideThreshold && !(m_cEventFlags & kEventSlide)) {
        m_cEventFlags |= kEventSlide;
        if (events) p->SendEvent(CKD_PhysicsComponent::kEventRider, kRiderSlide);
      }
    }
  } else {
    m_cEventFlags &= static_cast<uint8_t>(~kEventSlide);
    m_fSlideTime = 0.0f;
  }
  if (skid == Vehicle::kSkidBurnOut) {
    // Sums the yaw rate into an angle, from which whole turns are counted: 3 rad/s for 5 s is 15
    // rad, or 2 turns. Turning back the other way reduces it.
    m_fDriftAngle += dt * p->m_Body.m_vAngularVelocity.y;
    if (p->m_State.m_fBurnOutTimer > 0.2f) m_cEventFlags |= kEventBurnOut;
    if (counted)
      st.m_sSkidTurns = static_cast<int16_t>(m_sSkidTurnsBase + static_cast<int>(std::fabs(m_fDriftAngle) / kTwoPi));
  } else {
    m_cEventFlags &= static_cast<uint8_t>(~kEventBurnOut);
    m_fDriftAngle = 0.0f;
    // Remembers the turns so far, so the next burnout adds to them: a base of 4 and 2 new turns
    // show 6.
    m_sSkidTurnsBase = st.m_sSkidTurns;
  }
  if (skid == Vehicle::kSkidNone) {
    struct Lift {
      bool on;
      float& time;
      float& stat;
      float threshold;
      uint8_t flag;
      int event;
    };
    // The references let one loop update the timers and stats of both lifts. A wheelie needs the
    // front wheel off the ground and pitch above 0.3, a stoppie the rear wheel and pitch below
    // -0.3.
    Lift lifts[2] = {
        {!p->Front().IsNearGround() && p->m_fPitch > 0.3f, m_fWheelieTime, st.m_fWheelieTime, t.WheelieThreshold,
         kEventWheelie, kRiderWheelie},
        {!p->Rear().IsNearGround() && p->m_fPitch < -0.3f, m_fStoppieTime, st.m_fStoppieTime, t.StoppieThreshold,
         kEventStoppie, kRiderStoppie}};
    for (Lift& l : lifts) {
      if (l.on) {
        if (counted) l.stat += dt;
        if (!m_pChallenge) {
          l.time += dt;
          if (l.time > l.threshold && !(m_cEventFlags & l.flag)) {
            m_cEventFlags |= l.flag;
            if (events) p->SendEvent(CKD_PhysicsComponent::kEventRider, l.event);
          }
        }
      } else {
        // Coming down re-arms the event and restarts the timer for the next lift.
        m_cEventFlags &= static_cast<uint8_t>(~l.flag);
        l.time = 0.0f;
      }
    }
  } else {
    // A lift that ends in any other state (a fall) keeps its flagged time,
    // cut to tenths of a second.
    if (m_cEventFlags & kEventWheelie) st.m_fWheelieTime += std::trunc(m_fWheelieTime * 10.0f) / 10.0f + 1e-6f;
    // 2.37 s is added as 2.3 s plus a millionth.
    if (m_cEventFlags & kEventStoppie) st.m_fStoppieTime += std::trunc(m_fStoppieTime * 10.0f) / 10.0f + 1e-6f;
    // With the flags cleared, the addition above happens once and not on each step of the fall.
    m_cEventFlags &= static_cast<uint8_t>(~(kEventWheelie | kEventStoppie));
    m_fWheelieTime = m_fStoppieTime = 0.0f;
  }
  // Either brake is enough, but the bike must be in gear and moving. CountsRidingStats is not
  // consulted here.
  if (!(p->m_wFlags & (Vehicle::kAI | Vehicle::kFinished)) && m_oRace.m_bRacing &&
      (p->m_fFrontBrake > 0.001f || p->m_fRearBrake > 0.001f) && p->m_Engine.m_cGear >= 1 &&
      p->m_State.m_fSpeed > 0.1f)
    st.m_fBrakingTime += dt;
}
