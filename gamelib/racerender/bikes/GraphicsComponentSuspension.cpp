// The bike model's suspension geometry, built once per component and
// handed to the physics' wheels at every race start, so that the physics
// rides on the wheels the model draws.
#include "gamelib/racerender/bikes/CKD_GraphicsComponent.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"

using ORV::CObject3d;
using ORV::GMatrix;
using ORV::GVector3;

namespace {
// Degrees to radians as the rake is converted.
constexpr float kDegToRad = 0.017453292f;
}  // namespace

// A pose recorded in m_aRest wins over the part's current local matrix, which serves only for a
// part with no record; null gives the identity.
GMatrix CKD_GraphicsComponent::RestMatrix(const CObject3d* part) const {
  for (const SRestPose& r : m_aRest)
    if (r.object == part) return r.rest;
  return part ? part->GetLocalMatrix() : GMatrix(ORV::IdentityFlag);
}

void CKD_GraphicsComponent::BuildSuspensionGeometry() {
  const auto place = [this](const CObject3d* part) {
    GVector3 p = part ? RestMatrix(part).GetTranslation() : GVector3(0.0f, 0.0f, 0.0f);
    // Dropping x puts each point in the bike's middle plane.
    p.x = 0.0f;
    return p;
  };
  const CObject3d* handle = m_apParts[CVehicleNames::kHandle];
  for (int32_t w = 0; w < 2; ++w) {
    Physics::WheelGeometry& g = m_aGeometry[w];
    g = Physics::WheelGeometry{};
    g.m_iPosition = w;
    g.m_fRadius = m_aWheels[w].m_fRadius;
    g.m_vPivot = w == kFront ? place(handle) : GVector3(0.0f, 0.0f, 0.0f);
    g.m_vModelCentre = place(m_aWheels[w].m_pSuspension);
    g.m_vCentreOffset = place(m_aWheels[w].m_pRim);
    // With the suspension at (0.1, 0.3, 0.7) and the rim at (0, 0, 0.4), the centre is (0, 0.3,
    // 0.7), the anchor (0, 0.3, 1.1) and m_fGeomValue 0.4.
    g.m_vAnchorOffset = g.m_vModelCentre + g.m_vCentreOffset;
    g.m_fGeomValue = g.m_vCentreOffset.Length();
    // Only the front wheel turns with the handle, so the rear keeps a zero pivot and rake.
    g.m_fRake = (w == kFront && handle) ? RestMatrix(handle).GetZAxis().AxisToEulerDeg().x * kDegToRad : 0.0f;
  }
}

bool CKD_GraphicsComponent::IsWheelGeometryWhole(int32_t wheel) const {
  // The mask keeps the index at 0 or 1.
  const SWheel& w = m_aWheels[wheel & 1];
  return m_bGeometryComputed && w.m_pWheel && w.m_fRadius > 0.0f && w.m_pSuspension && w.m_pRim;
}

void CKD_GraphicsComponent::SetupSuspensionGeometry() {
  if (!m_pModel) return;
  if (!m_bGeometryComputed) {
    BuildSuspensionGeometry();
    // Must be set before the checks below, since IsWheelGeometryWhole refuses both wheels until it
    // is. A wheel lacking a part or a positive radius is passed as null.
    m_bGeometryComputed = true;
  }
  CKD_PhysicsComponent* physics = GetPhysics();
  if (!physics) return;
  physics->SetWheelGeometry(IsWheelGeometryWhole(kFront) ? &m_aGeometry[kFront] : nullptr,
                            IsWheelGeometryWhole(kRear) ? &m_aGeometry[kRear] : nullptr);
}
