/*
 * Drives a bike's particle emitters from a snapshot of its motion, wheels and contacts. Take must
 * come first: it acquires an emitter for each slot and records its original rate, direction and
 * velocity, which later updates scale. Update then runs the surface, fall, spark and exhaust
 * effects that suit the frame, each of which places its emitters and switches them on or off.
 * Timers kept in the slots and the backfire counter carry state from one update to the next, while
 * the emitted and heat flags are rebuilt every time.
 */
#include "gamelib/racerender/effects/CKD_BikeEffects.h"

#include <cmath>

#include "engine/anim/ParticleSystem.h"
#include "engine/anim/PointEmitter.h"
#include "gamelib/racerender/effects/CKD_CarEffectTable.h"
#include "gamelib/racerender/effects/ORV_LocalParticleAffector.h"

namespace {

enum { kTypeSmoke = 0, kTypeSand = 2, kTypeDirt = 3, kTypeGrass = 4, kTypeSpray = 5 };

// Smoke falls to the default because RunSurface has its own rule for it. RunSurface also lets sand
// past this test, so that its rate can fade out on other surfaces.
bool EffectSurfaceSuits(int type, int32_t s) {
  switch (type) {
    case kTypeSand:
    case kTypeDirt: return s == 2;
    case kTypeGrass: return s == 1 || s == 19;
    case kTypeSpray: return s == 0 || s == 3 || s == 10 || s == 17 || s == 18;
    default: return false;
  }
}

// The three masked bits are compared as one field, so a state with all three set does not count as
// a crash.
bool IsCrashState(uint32_t bits) { return (bits & 0xE00) == 0xA00; }

// A zero vector has no direction and would divide by zero, so the caller says what to use instead.
ORV::GVector3 EffectNormalised(const ORV::GVector3& v, const ORV::GVector3& fallback) {
  const float l2 = v.Length2();
  return l2 > 0.0f ? v / std::sqrt(l2) : fallback;
}

}  // namespace

void CKD_BikeEffects::Take(CKD_CarEffectTable& table) {
  Clear();
  m_pTable = &table;
  static const int32_t kKinds[kSlots] = {CarEffects::kSmoke,      CarEffects::kSand,      CarEffects::kSand,
                                         CarEffects::kDirt,       CarEffects::kDirt,      CarEffects::kGrass,
                                         CarEffects::kGrass,      CarEffects::kExhaust,   CarEffects::kExhaust,
                                         CarEffects::kFall,       CarEffects::kFall,      CarEffects::kFallRider,
                                         CarEffects::kSprayFront, CarEffects::kSprayRear, CarEffects::kSparks,
                                         CarEffects::kSparks};
  for (int i = 0; i < kSlots; ++i) {
    SSlot& s = m_aSlots[i];
    // The kind is stored even if no emitter is acquired; such a slot is passed over by the Run
    // methods.
    s.m_iKind = kKinds[i];
    s.m_pEmitter = table.AcquireEmitter(kKinds[i]);
    if (!s.m_pEmitter) continue;
    const float period = s.m_pEmitter->GetEmissionRate();
    // The emitter's rate is really the time between particles, so it is inverted here: 0.02
    // becomes 50. RunSurface works with the inverted form and inverts it again when it writes to
    // the emitter.
    s.m_fBaseRate = period > 0.0f ? 1.0f / period : 0.0f;
    // Direction and velocity are saved now because the updates overwrite the emitter's velocity.
    s.m_vBaseDirection = s.m_pEmitter->GetEmissionParams().m_vDirection;
    s.m_fBaseVelocity = s.m_pEmitter->GetEmissionParams().m_fVelocity;
  }
}

void CKD_BikeEffects::Clear() {
  for (SSlot& s : m_aSlots) s = SSlot();
  m_pTable = nullptr;
  // A value of -1 means that no backfire is running; 0 still counts as running.
  m_iBackfire = -1;
  m_bEmitted = m_bHeat = false;
}

bool CKD_BikeEffects::IsOn(int slot) const {
  const ORV::CPointEmitter* e = GetEmitter(slot);
  return e && e->IsEnabled();
}

void CKD_BikeEffects::Off(int slot) {
  if (ORV::CPointEmitter* e = m_aSlots[slot].m_pEmitter) e->SetEnabled(false);
}

void CKD_BikeEffects::SetMatrix(int slot, const ORV::GMatrix& m) {
  ORV::CPointEmitter* e = m_aSlots[slot].m_pEmitter;
  if (!e) return;
  e->SetWorldMatrix(m);
  if (!m_pTable) return;
  ORV::ORV_SmokeAffector* a = m_pTable->GetAffector(m_aSlots[slot].m_iKind);
  // The map flag serves as the type check for this cast. The matrix is stored per emitter, since
  // the affector is looked up by kind and two slots can share a kind.
  if (a && a->GetEmitterMapFlag() == 1) static_cast<ORV::ORV_LocalParticleAffector*>(a)->SetEmitterMatrix(e, m);
}

bool CKD_BikeEffects::GetHeatSource(ORV::GVector3& position, float& strength) const {
  if (!m_bHeat) return false;
  position = m_vHeat;
  strength = m_fHeat;
  return true;
}

void CKD_BikeEffects::Update(const SKD_EffectFrame& f) {
  m_bEmitted = false;
  m_bHeat = false;
  // This path leaves RunExhaust out, so a running backfire countdown stands still until particles
  // are on again.
  if (!f.m_bParticlesOn) {
    for (int i = 0; i < kSlots; ++i) Off(i);
    return;
  }
  if (!f.m_bShowEffects) {
    for (int i = 0; i < kSlots; ++i)
      if (i != kExhaust0 && i != kExhaust1) Off(i);
    // The exhaust still runs when effects are not shown: it switches its emitters off and lets the
    // backfire countdown go on.
    RunExhaust(f, false);
    return;
  }
  // h is the speed as a share of 30, and g is the skid needed before a wheel counts as sliding. g
  // falls from 0.7 at rest to 0.3 at 30 and above; at 15 both are 0.5.
  const float h = f.m_fSpeed <= 30.0f ? f.m_fSpeed / 30.0f : 1.0f;
  const float g = 0.7f * (1.0f - h) + 0.3f * h;
  if (!f.m_bWet) {
    RunSurface(f, kSmokeRear, kTypeSmoke, 1, h, g);
    RunSurface(f, kSandFront, kTypeSand, 0, h, g);
    RunSurface(f, kSandRear, kTypeSand, 1, h, g);
    RunSurface(f, kGrassFront, kTypeGrass, 0, h, g);
    RunSurface(f, kGrassRear, kTypeGrass, 1, h, g);
    RunSurface(f, kDirtFront, kTypeDirt, 0, h, g);
    RunSurface(f, kDirtRear, kTypeDirt, 1, h, g);
    RunFall(f, h);
    RunSparks(f, h);
  } else {
    RunSurface(f, kDirtFront, kTypeDirt, 0, h, g);
    RunSurface(f, kDirtRear, kTypeDirt, 1, h, g);
    RunSurface(f, kSprayFront, kTypeSpray, 0, h, g);
    RunSurface(f, kSprayRear, kTypeSpray, 1, h, g);
  }
  RunExhaust(f, true);
}

// Works out a particle rate from speed and skid, then either starts the emitter at the wheel's
// contact or stops it. The slot remembers the last rate, the sliding time and the smoke's fade, so
// the result depends on earlier updates as well as on this frame.
void CKD_BikeEffects::RunSurface(const SKD_EffectFrame& f, int slot, int type, int wheel, float h, float g) {
  SSlot& s = m_aSlots[slot];
  ORV::CPointEmitter* e = s.m_pEmitter;
  if (!e) return;
  if (!f.m_bHoldsEffectSlot) {
    e->SetEnabled(false);
    return;
  }
  const SKD_EffectWheel& w = f.m_aWheels[wheel];
  const float v = f.m_fSpeed;
  const bool hasF = v > 4.0f;
  // Runs from 0 at speed 4 to 1 at 40, for example 0.5 at 22. It is negative below 4, where hasF
  // keeps it from being used.
  const float fac = v > 40.0f ? 1.0f : (v - 4.0f) / 36.0f;
  const bool hasD = w.m_fSkid > g && g < 1.0f;
  // The skid beyond the threshold, as a share of what is left up to 1: with g at 0.3, a skid of
  // 0.65 gives 0.5.
  const float d = hasD ? (w.m_fSkid - g) / (1.0f - g) : 0.0f;
  const float base = s.m_fBaseRate;
  float rate = 0.0f;
  float alphaTarget = 0.0f;
  bool ok = false;
  if (type == kTypeSmoke) {
    const bool state = (f.m_uStateBits & 0xE00) == 0x600 || (f.m_uStateBits & 0x60) > 0x20;
    ok = w.m_bTouching && w.m_fSkid > g && state && w.m_iSurface != 1 && w.m_iSurface != 2;
    if (ok) {
      // Speed supplies up to 80 percent of the range above 5 and skid the other 20. With a base of
      // 55, h at 1 and d at 0.5, the rate is 45 plus 5.
      rate = 5.0f + 0.8f * h * (base - 5.0f);
      if (hasD) {
        rate += 0.2f * d * (base - 5.0f);
        alphaTarget = base * d + 5.0f * (1.0f - d);
      }
      if (rate > 0.001f) {
        s.m_fBuildUp += f.m_fDt;
        if (s.m_fBuildUp <= 1.0f) ok = false;  // a second of sliding first
      }
    }
  } else {
    ok = w.m_bTouching && (type == kTypeSand || EffectSurfaceSuits(type, w.m_iSurface));
    if (ok && (type != kTypeSand || w.m_iSurface == 2)) {
      // The speed and skid parts add up, so the rate can reach twice the base. With a base of 45
      // and both shares at 0.5, each part gives 25.
      if (hasF) rate = (1.0f - fac) * 5.0f + base * fac;
      if (hasD) rate += base * d + 5.0f * (1.0f - d);
    } else {
      // Sand on another surface fades by a fifth per update, whatever the frame time. Once the
      // rate is no more than 1 it is stored as 0, so the next update stops the emitter.
      rate = 0.8f * s.m_fRate;
    }
  }
  const ORV::GMatrix& placement = w.m_mContact;
  const bool wasOn = e->IsEnabled();
  // wasOn is read before this, so offNow still notices an emitter that the resume switched off.
  if (f.m_bResumed && wasOn) e->SetEnabled(false);
  bool offNow = false;
  if (rate <= 0.001f || !ok) {
    e->SetEnabled(false);
    offNow = wasOn;
    // The last rate survives until the hold runs out, so sand can pick up its fade after a short
    // loss of contact.
    if (s.m_fHold > 0.0f) {
      s.m_fHold -= f.m_fDt;
    } else {
      s.m_fRate = 0.0f;
      e->SetEmissionRate(0.0f);
    }
  } else {
    m_bEmitted = true;
    s.m_fRate = rate > 1.0f ? rate : 0.0f;
    if (type == kTypeSmoke) {
      // Only the trend of the target matters, and an unchanged target keeps the earlier trend. The
      // ramp gains 1 per second and loses 2, within 0 to 2, so a full fade in takes two seconds
      // and a fade out one.
      const bool rising = alphaTarget > s.m_fLastAlphaTarget || (alphaTarget == s.m_fLastAlphaTarget && s.m_bRising);
      s.m_fAlphaRamp += rising ? f.m_fDt : -2.0f * f.m_fDt;
      s.m_fAlphaRamp = s.m_fAlphaRamp < 0.0f ? 0.0f : (s.m_fAlphaRamp > 2.0f ? 2.0f : s.m_fAlphaRamp);
      s.m_bRising = rising;
      s.m_fLastAlphaTarget = alphaTarget;
      ORV::ORV_SmokeAffector* a = m_pTable ? m_pTable->GetAffector(s.m_iKind) : nullptr;
      const float baseAlpha =
          a ? static_cast<float>(static_cast<int>(255.0f * a->GetParams().m_vColourBirth.w))
            : static_cast<float>(e->GetEmissionParams().m_oStartColor.GetAlpha());
      const float alpha = baseAlpha * s.m_fAlphaRamp / 2.0f;
      e->GetEmissionParams().m_oStartColor.GetAlpha() =
          static_cast<uint8_t>(alpha < 0.0f ? 0.0f : (alpha > 255.0f ? 255.0f : alpha));
    }
    SetMatrix(slot, placement);
    ORV::GVector3 dir = s.m_vBaseDirection;
    // Mirroring z lets one base direction serve both sides of the wheel.
    if (w.m_fSide < 0.0f) dir.z = -dir.z;
    dir = EffectNormalised(dir, ORV::GVector3(0, 0, 0));
    float speed = v;
    // The particle speed follows the bike between half the base velocity and all of it: with a
    // base of 10, speeds of 3, 7 and 20 give 5, 7 and 10.
    if (speed < s.m_fBaseVelocity * 0.5f) speed = s.m_fBaseVelocity * 0.5f;
    if (speed > s.m_fBaseVelocity) speed = s.m_fBaseVelocity;
    e->SetVelocity(dir * speed);
    e->SetEnabled(true);
    e->SetEmissionRate(1.0f / rate);
    s.m_fHold = w.m_fSide == 0.0f ? 0.5f : 1.0f;
  }
  if (e->IsEnabled()) {
    // The sliding time is forgotten only after more than three seconds off, so smoke returns
    // without a new delay after a short break. The count starts in the update that switches the
    // emitter off.
    s.m_fCoolDown = 0.0f;
  } else if (s.m_fBuildUp > 0.0f && (s.m_fCoolDown > 0.0f || offNow)) {
    s.m_fCoolDown += f.m_fDt;
    if (s.m_fCoolDown > 3.0f) s.m_fBuildUp = s.m_fCoolDown = 0.0f;
  }
  if (type == kTypeDirt || type == kTypeGrass || type == kTypeSpray) {
    // SetMatrix above runs only while emitting; this keeps the affector's matrix current when the
    // emitter is off as well.
    if (m_pTable) {
      ORV::ORV_SmokeAffector* a = m_pTable->GetAffector(s.m_iKind);
      if (a && a->GetEmitterMapFlag() == 1) static_cast<ORV::ORV_LocalParticleAffector*>(a)->SetEmitterMatrix(e, placement);
    }
    float k = f.m_fDistanceKey;
    k = k < 60.0f ? 60.0f : (k > 1000.0f ? 1000.0f : k);
    // Opacity falls linearly with the distance key: 255 up to 60, 127 at 530 and 0 from 1000.
    e->GetEmissionParams().m_oStartColor.GetAlpha() = static_cast<uint8_t>((1.0f - (k - 60.0f) / 940.0f) * 255.0f);
  }
}

void CKD_BikeEffects::RunSparks(const SKD_EffectFrame& f, float h) {
  // Both spark slots use the first one's base velocity.
  const float baseVelocity = m_aSlots[kSparks0].m_fBaseVelocity;
  for (int i = 0; i < 2; ++i) {
    SSlot& s = m_aSlots[kSparks0 + i];
    ORV::CPointEmitter* e = s.m_pEmitter;
    if (!e) continue;
    const ORV::GVector3& bikePos = f.m_mBike.GetTranslation();
    ORV::GMatrix m = f.m_mBike;
    const int32_t surface = f.m_uContacts > static_cast<unsigned>(i) ? f.m_aiContactSurface[i] : -1;
    const bool placed = f.m_uContacts > static_cast<unsigned>(i) && h > 0.1f &&
                        (surface == 0 || surface == 3 || surface == 14 || surface == 17 || surface == 18);
    if (placed) {
      m.SetTranslation(f.m_avContact[i]);
      // The offset is remembered so that, without a usable contact, the emitter is kept at the
      // same distance from the bike.
      s.m_vOffset = f.m_avContact[i] - bikePos;
    } else {
      m.SetTranslation(bikePos + s.m_vOffset);
    }
    SetMatrix(kSparks0 + i, m);
    if (!placed) {
      e->SetEnabled(false);
      continue;
    }
    e->SetEmissionRate(1.0f / (200.0f * (1.0f - h) + 100.0f * h));
    ORV::GVector3 away = EffectNormalised(-f.m_vVelocity, -f.m_mBike.GetZAxis()) * baseVelocity;
    // The direction is in world space while m carries the bike's rotation, so it is turned into
    // the emitter's own frame. RunFall needs no such step because its matrices have no rotation.
    away.InvTransformVectON(m);
    e->SetVelocity(away);
    e->SetEnabled(true);
  }
}

void CKD_BikeEffects::RunFall(const SKD_EffectFrame& f, float h) {
  const float period = 1.0f / (200.0f * (1.0f - h) + 100.0f * h);
  for (int i = 0; i < 2; ++i) {
    ORV::CPointEmitter* e = m_aSlots[kFall0 + i].m_pEmitter;
    if (!e) continue;
    // The contact count is tested first, which keeps the surface array from being read past its
    // valid entries.
    const bool on = f.m_uContacts > static_cast<unsigned>(i) && IsCrashState(f.m_uStateBits) && h > 0.01f &&
                    (f.m_aiContactSurface[i] == 2 || f.m_aiContactSurface[i] == 11);
    if (!on) {
      e->SetEnabled(false);
      continue;
    }
    ORV::GMatrix m(ORV::IdentityFlag);
    m.SetTranslation(f.m_avContact[i]);
    SetMatrix(kFall0 + i, m);
    ORV::GVector3 v = -f.m_vVelocity;
    // A fixed small y replaces the vertical speed, so the vector is never zero and stays shallow
    // when the bike slides fast.
    v.y = 0.1f;
    e->SetVelocity(EffectNormalised(v, ORV::GVector3(0, 1, 0)));
    e->SetEmissionRate(period);
    e->SetEnabled(true);
  }
  if (ORV::CPointEmitter* e = m_aSlots[kFallRider].m_pEmitter) {
    // The rider's emitter needs neither the crash state nor a minimum speed, only a contact on one
    // of the two surfaces.
    const bool on = f.m_bRiderContact && (f.m_iRiderSurface == 2 || f.m_iRiderSurface == 11);
    if (on) {
      ORV::GMatrix m(ORV::IdentityFlag);
      m.SetTranslation(f.m_vRiderContact);
      SetMatrix(kFallRider, m);
      e->SetVelocity(EffectNormalised(-f.m_vRiderDirection, ORV::GVector3(0, 1, 0)));
      e->SetEmissionRate(period);
    }
    e->SetEnabled(on);
  }
}

void CKD_BikeEffects::RunExhaust(const SKD_EffectFrame& f, bool show) {
  const unsigned outlets = f.m_uExhausts < 2 ? f.m_uExhausts : 2;
  // A backfire restarts the countdown unless the bike is hidden.
  if (f.m_bBackfire && f.m_bVisible) m_iBackfire = 8;
  // The counter is tested before it is lowered below, so its last update at 0 still puffs.
  const bool puff = show && m_iBackfire >= 0;
  ORV::GVector3 sum(0, 0, 0);
  unsigned withEmitter = 0;
  for (unsigned i = 0; i < outlets; ++i) {
    const ORV::GMatrix m = f.m_amExhaustLocal[i] * f.m_mBike;
    ORV::CPointEmitter* e = m_aSlots[kExhaust0 + i].m_pEmitter;
    if (!e) continue;
    SetMatrix(kExhaust0 + static_cast<int>(i), m);
    sum += m.GetTranslation();
    // Outlets without an emitter are left out of the sum and the count, so the heat position is
    // the mean of the others.
    ++withEmitter;
    if (puff) {
      e->SetEmissionRate(0.06666667f);
      e->SetVelocity(ORV::GVector3(0, 0, 0));
    }
    e->SetEnabled(puff);
  }
  if (m_iBackfire >= 0) {
    // Ends after the update at which it was below 1: nine updates in all.
    if (m_iBackfire < 1)
      m_iBackfire = -1;
    else
      --m_iBackfire;
  }
  if (show && f.m_fSpeed < 30.0f && f.m_bVisible && withEmitter > 0) {
    m_bHeat = true;
    m_vHeat = sum / static_cast<float>(withEmitter);
    // The strength is constant below 10 and then falls linearly to 0 at 30; at 20 it is 0.002.
    m_fHeat = f.m_fSpeed < 10.0f ? 0.004f : (30.0f - f.m_fSpeed) * 0.004f / 20.0f;
  }
}
