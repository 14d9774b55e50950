// Remote vehicles: a received state is applied at the step it belongs to,
// merged into what this peer simulated for that step, and the bike is
// simulated again up to the present; falls are replicated from the owner's
// states and the drawn bike follows through its smoother.
#include "gamelib/race/CNetOnlineRaceMng.h"
#include "gamelib/race/CRaceOnline.h"
#include "gamelib/race/NetRaceLog.h"
#include "gamelib/race/RaceTiming.h"
#include "gamelib/vehicles/ai/CKD_AIPilot.h"
#include "gamelib/vehicles/physics/CKD_ObstacleManager.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"

namespace {

// Copies into the simulated record exactly the fields the codecs carry.
void NetMergeCarried(const SNetVehicleState& in, SNetVehicleState& out) {
  out.FallCountdown = in.FallCountdown;
  out.D23 = in.D23;
  out.D26 = in.D26;
  out.D8 = in.D8;
  out.D31 = in.D31;
  out.D30 = in.D30;
  out.StateBits7 = in.StateBits7;
  out.StateBit15 = in.StateBit15;
  out.StateBit16 = in.StateBit16;
  out.StateBit17 = in.StateBit17;
  out.StateBit18 = in.StateBit18;
  out.StateBit19 = in.StateBit19;
  out.D3 = in.D3;
  out.FallState = in.FallState;
  out.StateBits12 = in.StateBits12;
  out.StateBit14 = in.StateBit14;
  out.PosX = in.PosX, out.PosY = in.PosY, out.PosZ = in.PosZ;
  out.EulerX = in.EulerX, out.EulerY = in.EulerY, out.EulerZ = in.EulerZ;
  out.MomentumX = in.MomentumX, out.MomentumY = in.MomentumY, out.MomentumZ = in.MomentumZ;
  out.SpinX = in.SpinX, out.SpinY = in.SpinY, out.SpinZ = in.SpinZ;
  out.EngineSpeed = in.EngineSpeed;
  out.EngineA = in.EngineA;
  out.Gear = in.Gear;
  out.EngineFlags = in.EngineFlags;
  out.Wheel[0].W6 = in.Wheel[0].W6;
  out.Wheel[0].W7 = in.Wheel[0].W7;
  out.Wheel[0].W5 = in.Wheel[0].W5;
  out.Wheel[0].W2 = in.Wheel[0].W2;
  out.Wheel[0].W3 = in.Wheel[0].W3;
  // The codecs carry no W5 or W7 for the second wheel, so both keep the values this peer
  // simulated.
  out.Wheel[1].W6 = in.Wheel[1].W6;
  out.Wheel[1].W2 = in.Wheel[1].W2;
  out.Wheel[1].W3 = in.Wheel[1].W3;
  out.PlayFlag = in.PlayFlag;
  out.SpareFlag = in.SpareFlag;
  out.Controls = in.Controls;
}

}  // namespace

// The two counters use different units: m_fTimer runs down by dt, while m_fSettle loses one per
// call. With m_fSettle at 3, the third call clears DOWN and RESPAWNING together, and
// ApplyReceivedStates takes states for that bike again. A bike that is DOWN with m_fSettle at zero
// stays down.
void CNetOnlineRaceMng::StepEntryTimers(float dt) {
  for (int32_t i = 0; i < m_iCount; ++i) {
    CNetRemoteObject& e = m_aoEntries[i];
    if (e.m_fTimer > 0.000001f) e.m_fTimer -= dt;
    if ((e.m_uFlags & CNetRemoteObject::DOWN) && e.m_fSettle > 0.0f) {
      e.m_fSettle -= 1.0f;
      if (e.m_fSettle <= 0.0f) e.ResetFlags(CNetRemoteObject::DOWN | CNetRemoteObject::RESPAWNING);
    }
  }
}

void CNetOnlineRaceMng::ApplyReceivedStates() {
  if (!m_pRace) return;
  const uint32_t f = StepCount();
  const float h = GetRaceTiming().m_fStep;
  CKD_VehicleManager* vm = m_pRace->GetVehicleManager();
  for (int32_t i = 0; i < m_iCount; ++i) {
    if (!m_abNewState[i] || i == m_iLocal) continue;
    CNetRemoteObject& e = m_aoEntries[i];
    // States that arrive while the bike is respawning are consumed unused, so none is left waiting
    // when the flag clears.
    if (e.m_uFlags & CNetRemoteObject::RESPAWNING) {
      m_abNewState[i] = false;
      continue;
    }
    const uint32_t a = m_auLastReceived[i];
    // The new-state mark stays set, so the state is tried again on a later call. With f at 100 and
    // a at 103 it waits until the count reaches 103.
    if (f < a) continue;  // a step this peer has yet to simulate
    m_abNewState[i] = false;
    const SNetVehicleState& simulated = m_pSimulated[i].m_aoRecords[a % kRing];
    // Steps that lie kRing apart share a slot, so the number stored in the record has to be
    // compared, not just the index. A mismatch means there is nothing to merge into, and the state
    // is given up.
    if (simulated.FrameNumber == kNoFrame || simulated.FrameNumber != m_aoReceived[i].FrameNumber) {
      NetRaceLog("Invalid frame counter in simulated data queue for frame:%u hash: %u", a, a % kRing);
      continue;
    }
    // Working on a copy leaves the stored record as it was simulated and supplies the fields that
    // the codecs leave out.
    SNetVehicleState merged = simulated;
    NetMergeCarried(m_aoReceived[i], merged);
    if (!e.m_pVehicle) continue;
    UnpackVehicleState(*e.m_pVehicle, h, merged, vm ? vm->GetObstacleManager() : nullptr);
    if (a < f) Resimulate(i, a, f);
    // The smoothing decision.
    CKD_PhysicsComponent* p = e.m_pVehicle->Physics();
    CNetRemoteObject* me = GetEntry(m_iLocal);
    CKD_PhysicsComponent* mine = me && me->m_pVehicle ? me->m_pVehicle->Physics() : nullptr;
    if (p && mine) {
      // Both distances use the position after resimulation, so they measure the correction as it
      // stands at the present step.
      const float toDrawn = (p->m_Body.m_vPosition - e.m_oSmoother.GetPosition()).Length();
      const float toLocal = (p->m_Body.m_vPosition - mine->m_Body.m_vPosition).Length();
      // Resimulate has switched the smoother off, so it has to be decided again here. A bike 30
      // from its drawn position and 500 from the local bike stays unsmoothed, because the second
      // limit is 400.
      e.m_oSmoother.SetActive(toDrawn <= 100.0f && toLocal <= 400.0f && !(e.m_uFlags & CNetRemoteObject::DOWN));
    }
  }
}

void CNetOnlineRaceMng::StopSmoothing() {
  for (int32_t i = 0; i < m_iCount; ++i) m_aoEntries[i].m_oSmoother.SetActive(false);
}

// The physics must already hold the state of step "from", and "from" must not lie beyond "to",
// since the difference is unsigned. From 97 to 100 the loop runs steps 97, 98 and 99 and rewrites
// records 98, 99 and 100.
void CNetOnlineRaceMng::Resimulate(int32_t index, uint32_t from, uint32_t to) {
  CNetRemoteObject& e = m_aoEntries[index];
  CKD_PhysicsComponent* b = e.m_pVehicle ? e.m_pVehicle->Physics() : nullptr;
  CKD_VehicleManager* vm = m_pRace ? m_pRace->GetVehicleManager() : nullptr;
  if (!b) return;
  e.m_oSmoother.SetActive(false);
  const SKD_RaceTiming& timing = GetRaceTiming();
  CKD_ObstacleManager* obstacles = vm ? vm->GetObstacleManager() : nullptr;
  // At most one ring of steps: older records have left it.
  if (to - from > static_cast<uint32_t>(kRing)) from = to - kRing;
  for (uint32_t s = from; s < to; ++s) {
    // Counts below one are raised to one, here and for the iterations, which keeps both divisions
    // defined.
    const int substeps = b->m_iSubsteps < 1 ? 1 : b->m_iSubsteps;
    const float length = timing.m_fStep / static_cast<float>(substeps);
    for (int k = 0; k < substeps; ++k) {
      b->UpdateReferencePoint();
      b->BeginStep(length, k == 0);
      b->ApplyControls(length, false);
      const int iterations = b->m_Params.iIterations < 1 ? 1 : b->m_Params.iIterations;
      const float hh = length / static_cast<float>(iterations);
      for (int it = 0; it < iterations; ++it) {
        // Integrate has moved the body by the second iteration, so the wheel frames are renewed
        // before it is called again.
        if (it > 0) b->UpdateWheelFrames();
        b->Integrate(hh, it == 0);
        b->PostIntegrate(hh);
      }
      if (e.m_pVehicle->m_bActive && obstacles) obstacles->UpdateVehicleWheels(length, index);
      b->UpdateReferencePoint();
      b->BeginStep(0.0f, true);
    }
    // Running step s yields the state of step s + 1. Storing it replaces the outdated prediction,
    // so the next received state merges into the corrected course.
    PackVehicleState(*e.m_pVehicle, m_pSimulated[index].m_aoRecords[(s + 1) % kRing], s + 1);
  }
}

// The receivers call this after storing the new state in m_aoReceived but before moving on their
// last accepted frame, which they pass as "previous". A fall or respawn is the change of FallState
// to or from 5 between the two.
void CNetOnlineRaceMng::CheckRespawn(int32_t index, uint32_t previous) {
  // The first state from a bike has no predecessor to compare with, so it triggers neither event.
  if (previous == kNoFrame) return;
  CNetRemoteObject& e = m_aoEntries[index];
  CKD_PhysicsComponent* b = e.m_pVehicle ? e.m_pVehicle->Physics() : nullptr;
  if (!b) return;
  const bool downBefore = m_pSimulated[index].m_aoRecords[previous % kRing].FallState == 5;
  const bool downNow = m_aoReceived[index].FallState == 5;
  if (downNow && !downBefore && !(b->m_wFlags & (CKD_VehicleManager::kDriveInBox | CKD_VehicleManager::kDriveGhost))) {
    CKD_AIPilot* pilot = e.m_pVehicle->GetPilot();
    CKD_VehicleManager* vm = m_pRace ? m_pRace->GetVehicleManager() : nullptr;
    if (pilot && vm) pilot->SetFallStart(vm->GetClock());
    b->SendEvent(CKD_PhysicsComponent::kEventRider, 0);
    b->SendEvent(CKD_PhysicsComponent::kEventFall, 0);
    b->StartCrash();
    // While DOWN is set, ApplyReceivedStates keeps the smoother off.
    e.AddFlags(CNetRemoteObject::DOWN);
  } else if (!downNow && downBefore) {
    NetRaceLog("FORCE RESPAWN");
    // From here ApplyReceivedStates discards this bike's states until StepEntryTimers clears the
    // flag.
    e.AddFlags(CNetRemoteObject::RESPAWNING);
    e.SetSettleMark();
    b->CrashReset();
    b->BeginStep(GetRaceTiming().m_fStep, true);
  }
}
