#include "gamelib/race/CKD_TelemetryVehicle.h"

#include "gamelib/race/CAbsRace.h"
#include "gamelib/vehicles/ai/CKD_AIManager.h"
#include "gamelib/vehicles/ai/CKD_AIPilot.h"
#include "gamelib/vehicles/ai/CKD_CurveFollower.h"
#include "gamelib/vehicles/ai/CKD_SampledSpline.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"

float CKD_TelemetryVehicle::LapDistance(CKD_Vehicle& vehicle, CKD_AIManager* ai) {
  CKD_AIPilot* pilot = vehicle.GetPilot();
  if (!pilot || !ai) return 0.0f;
  // The racing line's samples count their distance down to its end: the
  // way from the first sample is what the rider has covered of the lap.
  const CKD_SampledSpline& line = ai->RacingSpline();
  const CKD_SplineInfo* first = line.GetSample(0);
  const CKD_SplineInfo* at = pilot->Follower().GetSample();
  if (!first || !at || pilot->Follower().GetSpline() != &line) return 0.0f;
  const float d = first->m_fDistanceToEnd - at->m_fDistanceToEnd;
  return d > 0.0f ? d : 0.0f;
}

void CKD_TelemetryVehicle::GetTelemetryState(SKD_TelemetryVehicleState* out) const {
  if (!out) return;
  *out = SKD_TelemetryVehicleState();
  CKD_VehicleManager* vehicles = m_oRace.GetVehicleManager();
  CKD_Vehicle* v = vehicles ? vehicles->GetVehicle(m_iVehicle) : nullptr;
  const CKD_PhysicsComponent* p = v ? v->Physics() : nullptr;
  if (!p) return;
  out->m_fThrottle = p->m_fThrottle;
  out->m_fBrake1 = p->m_fFrontBrake;
  out->m_fBrake2 = p->m_fRearBrake;
  out->m_fEngineSpeed = p->m_Engine.m_fSpeed;
  // The rear wheel's spin: what the engine turns with a gear in.
  out->m_fSecondSpeed = p->m_aWheels[Physics::Wheel::kRear].m_State.m_fSpin;
  // The physics counts gears from reverse (0), neutral 1, first 2.
  out->m_iGear = p->m_Engine.m_cGear;
  for (int w = 0; w < 2; ++w) {
    out->m_afSuspension[w][0] = p->m_aWheels[w].m_State.m_fCompression;
    out->m_afSuspension[w][1] = p->m_aWheels[w].m_fStaticCompression;
  }
  out->m_fLean = p->m_State.m_fLeanAngle;
  out->m_fSpeed = p->m_State.m_fSpeed;
  out->m_fDriveTorque = p->m_Engine.m_fTorque;
  out->m_fLapDistance = LapDistance(*v, vehicles->GetAIManager());
  out->m_fLapTime = m_oRace.GetCurrentLapTime(m_iVehicle);
}
