// CKD_BikeEffects: one bike's share of the car effects. At race set-up it
// takes its emitters from the effect table (rear-wheel smoke, sand, dirt
// and grass per wheel, the two exhaust outlets, bike and rider fall dust,
// front and rear spray, two spark emitters) and notes each emitter's base
// rate, direction and speed. Every frame it switches them on and off from
// the bike's wheel contacts, speed and crash state: smoke needs a second
// of sustained sliding, sprays fade with distance, sparks fly where the
// bike scrapes, dust where it falls in sand, and the exhaust puffs for nine
// updates after a backfire.
//
// The bike's state comes in through SKD_EffectFrame, so the rules can be
// driven by the graphics component or by a scripted test alike.
#pragma once

#include <cstdint>

#include "orv/GMatrix.h"
#include "orv/GVector.h"

class CKD_CarEffectTable;

namespace ORV {
class CPointEmitter;
}

// One wheel as the effects read it.
struct SKD_EffectWheel {
  bool m_bTouching = false;
  int32_t m_iSurface = -1;
  ORV::GMatrix m_mContact{ORV::IdentityFlag};  // contact frame, contact point as translation
  float m_fSide = 0.0f;
  float m_fSkid = 0.0f;
};

struct SKD_EffectFrame {
  float m_fDt = 0.0f;
  bool m_bParticlesOn = true;  // the graphics settings' particle switch
  bool m_bShowEffects = true;  // detail level 0 or 1, not hidden, in view
  bool m_bHoldsEffectSlot = true;
  bool m_bWet = false;
  bool m_bResumed = false;  // first update after a pause
  float m_fSpeed = 0.0f;    // m/s
  uint32_t m_uStateBits = 0;
  float m_fDistanceKey = 0.0f;
  SKD_EffectWheel m_aWheels[2];  // front, rear
  ORV::GMatrix m_mBike{ORV::IdentityFlag};
  ORV::GVector3 m_vVelocity{0, 0, 0};
  unsigned m_uContacts = 0;
  ORV::GVector3 m_avContact[2] = {{0, 0, 0}, {0, 0, 0}};
  int32_t m_aiContactSurface[2] = {-1, -1};
  bool m_bRiderContact = false;
  int32_t m_iRiderSurface = -1;
  ORV::GVector3 m_vRiderContact{0, 0, 0};
  ORV::GVector3 m_vRiderDirection{0, 0, 0};
  bool m_bBackfire = false;
  bool m_bVisible = true;
  unsigned m_uExhausts = 0;  // at most 2
  ORV::GMatrix m_amExhaustLocal[2] = {ORV::GMatrix(ORV::IdentityFlag), ORV::GMatrix(ORV::IdentityFlag)};
};

class CKD_BikeEffects {
 public:
  enum eSlot {
    kSmokeRear = 0,
    kSandFront, kSandRear,
    kDirtFront, kDirtRear,
    kGrassFront, kGrassRear,
    kExhaust0, kExhaust1,
    kFall0, kFall1, kFallRider,
    kSprayFront, kSprayRear,
    kSparks0, kSparks1,
    kSlots
  };

  CKD_BikeEffects() = default;

  // Takes the emitters in set-up order; a kind without a free emitter
  // leaves its slot empty.
  void Take(CKD_CarEffectTable& table);
  // Empties every slot (teardown); the emitters stay with their systems.
  void Clear();
  void Update(const SKD_EffectFrame& frame);

  ORV::CPointEmitter* GetEmitter(int slot) const { return slot >= 0 && slot < kSlots ? m_aSlots[slot].m_pEmitter : nullptr; }
  bool IsOn(int slot) const;
  // Whether this frame emitted wheel-surface effects (the bike then owns
  // its effect slot).
  bool EmittedSurfaceEffects() const { return m_bEmitted; }
  // The exhaust's heat source of this frame: false when there is none.
  bool GetHeatSource(ORV::GVector3& position, float& strength) const;
  int32_t GetBackfireCountdown() const { return m_iBackfire; }

 private:
  struct SSlot {
    ORV::CPointEmitter* m_pEmitter = nullptr;
    int32_t m_iKind = -1;
    float m_fBaseRate = 0.0f;
    ORV::GVector3 m_vBaseDirection{0, 0, 0};
    float m_fBaseVelocity = 0.0f;
    float m_fRate = 0.0f;
    float m_fBuildUp = 0.0f, m_fCoolDown = 0.0f, m_fHold = 0.0f;
    float m_fAlphaRamp = 0.0f;
    float m_fLastAlphaTarget = 0.0f;
    bool m_bRising = false;
    ORV::GVector3 m_vOffset{0, 0, 0};
  };

  void Off(int slot);
  void RunSurface(const SKD_EffectFrame& f, int slot, int type, int wheel, float h, float g);
  void RunSparks(const SKD_EffectFrame& f, float h);
  void RunFall(const SKD_EffectFrame& f, float h);
  void RunExhaust(const SKD_EffectFrame& f, bool show);
  void SetMatrix(int slot, const ORV::GMatrix& m);

  SSlot m_aSlots[kSlots];
  CKD_CarEffectTable* m_pTable = nullptr;
  int32_t m_iBackfire = -1;
  bool m_bEmitted = false;
  bool m_bHeat = false;
  ORV::GVector3 m_vHeat{0, 0, 0};
  float m_fHeat = 0.0f;
};
