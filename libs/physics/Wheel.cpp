/*
 * Models one wheel of a bike: tyre grip and wear, suspension travel, the contact frame on the
 * ground and the spin. Setup reads the rake and the compound, so SetGeometry and the compound
 * choice must come before it. In a step, an anchor update builds the wheel axes and the contact
 * velocity, ComputeGroundCompression turns the ground contact into a compression, and the
 * suspension force and integration work from that. The near-ground flag set on the way is shared
 * with the rotation and tyre wear code.
 */
#include "libs/physics/Wheel.h"

#include <cmath>
#include <cstring>

#include "libs/physics/PhysicsMath.h"
#include "libs/physics/PhysicsReport.h"
#include "libs/physics/PowerCurve.h"
#include "libs/physics/Vehicle.h"

namespace Physics {

namespace {

// Smooth saturation of the damper: (2/3 - x/9) x below 3, then 1.
float DamperCurve(float x) { return x < 3.0f ? (2.0f / 3.0f - x / 9.0f) * x : 1.0f; }

// The three fields set to 1 are neutral factors that a plain zero fill would turn into no grip or
// drive. m_fHeatGrip is left at 0, so each caller has to set or restore it afterwards.
void ClearState(WheelState& s) {
  std::memset(&s, 0, sizeof s);
  s.m_fBrakeModulation = 1.0f;
  s.m_fSkidGrip = 1.0f;
  s.m_fDriveFactor = 1.0f;
}

}  // namespace

Wheel::Wheel() {
  // Every field starts at zero; the few non-zero starting values follow.
  const GVector3 zero(0.0f, 0.0f, 0.0f);
  m_fBurnOutWear = m_fSkidWear = m_fLoadFiltered = 0.0f;
  m_poVehicle = nullptr;
  m_fWearGrip = 1.0f;
  m_fFrontBrakeShare = m_fRearBrakeShare = 0.5f;
  m_fWearFloor = 0.0f;
  m_iPosition = 0;
  m_poTerrain = m_poDefaultTerrain = nullptr;
  m_iTerrainVariant = 0;
  m_vTyreForce = m_vWheelForce = m_vLongProjected = m_vSlipVelocity = m_vContactVelocity = zero;
  m_vLateral = m_vLongitudinal = zero;
  m_fCompressionLimit = m_fGroundCompression = m_fOverCompression = 0.0f;
  m_fSuspensionForce = m_fDriveTorque = m_fBrakeTorque = m_fSuspensionAccel = 0.0f;
  m_fLongSlip = 0.0f;
  m_fGripUse = 1.0f;
  m_fLateralSlipSpeed = 0.0f;
  m_bTyreModel = 0;
  m_fDecayEndDistance = 0.0f;
  m_pDecayCurve = nullptr;
  m_fHeatSpinThreshold = 0.0f;
  m_bBrakeModulation = 0;
  m_oPatch.m_vContactPoint = m_oPatch.m_vGroundPoint = m_oPatch.m_vContactNormal = zero;
  m_oPatch.m_iSurfaceType = 0;
  m_fCompressionHigh = m_fCompressionLow = m_fStaticCompression = m_fStaticForce = 0.0f;
  m_fRadius = 0.0f;
  m_fStartGripRatio = m_fEndGripRatio = m_fSkidWearFraction = 0.0f;
  std::memset(&m_oParams, 0, sizeof m_oParams);
  m_iCompound = 0;
  m_vRestCentre = m_vCentrePoint = m_vPivot = m_vModelCentre = m_vCentreOffset = m_vAnchorOffset = zero;
  m_vPivotFromCG = m_vAnchorFromCG = zero;
  m_fGeomValue = m_fRake = m_fSinRake = 0.0f;
  // One rather than zero, because both anchor updates divide by it.
  m_fCosRake = 1.0f;
  m_fStaticDeflection = 0.0f;
  m_fLeanOffset = 0.05f;
  m_vAxis = m_vAnchor = zero;
  m_uFlags = 0;
  ClearState(m_State);
  m_State.m_fHeatGrip = 1.0f;
}

// The sine and cosine are cached here, so a later change of the rake has to refresh them too.
// Setup uses the rake as well, for the spring stiffness.
void Wheel::SetGeometry(const WheelGeometry& g) {
  m_iPosition = g.m_iPosition;
  m_fRadius = g.m_fRadius;
  m_vPivot = g.m_vPivot;
  m_vModelCentre = g.m_vModelCentre;
  m_vCentreOffset = g.m_vCentreOffset;
  m_vAnchorOffset = g.m_vAnchorOffset;
  m_fGeomValue = g.m_fGeomValue;
  m_fHeatSpinThreshold = 1.0f;
  m_fRake = g.m_fRake;
  m_fSinRake = std::sin(g.m_fRake);
  m_fCosRake = std::cos(g.m_fRake);
}

// Fills mult in the order maximum, start and end grip, and stores the unscaled wear rates, which
// Setup then multiplies by its own factor. It reads m_oParams, so that must be filled first. Any
// compound outside 1 to 4 takes the soft values with neutral multipliers.
void Wheel::SelectCompound(int compound, float mult[3]) {
  const WheelParams& p = m_oParams;
  switch (compound) {
    case 1:
      mult[0] = p.fDryMediumMaxGripMultiplier, mult[1] = p.fDryMediumStartGripMultiplier,
      mult[2] = p.fDryMediumEndGripMultiplier;
      m_fSkidWearFraction = p.fDryMediumSkidDecayFraction;
      m_fSkidWear = p.fDryMediumSkidDecayFactor;
      m_fBurnOutWear = p.fDryMediumBurnOutDecayFactor;
      break;
    case 2:
      mult[0] = p.fDryHardMaxGripMultiplier, mult[1] = p.fDryHardStartGripMultiplier,
      mult[2] = p.fDryHardEndGripMultiplier;
      m_fSkidWearFraction = p.fDryHardSkidDecayFraction;
      m_fSkidWear = p.fDryHardSkidDecayFactor;
      m_fBurnOutWear = p.fDryHardBurnOutDecayFactor;
      break;
    case 3:
      mult[0] = p.fIntermediateMaxGripMultiplier, mult[1] = p.fIntermediateStartGripMultiplier,
      mult[2] = p.fIntermediateEndGripMultiplier;
      m_fSkidWearFraction = p.fIntermediateSkidDecayFraction;
      m_fSkidWear = p.fIntermediateSkidDecayFactor;
      m_fBurnOutWear = p.fIntermediateBurnOutDecayFactor;
      break;
    case 4:
      mult[0] = p.fWetMaxGripMultiplier, mult[1] = p.fWetStartGripMultiplier, mult[2] = p.fWetEndGripMultiplier;
      m_fSkidWearFraction = p.fWetSkidDecayFraction;
      m_fSkidWear = p.fWetSkidDecayFactor;
      m_fBurnOutWear = p.fWetBurnOutDecayFactor;
      break;
    default:
      mult[0] = mult[1] = mult[2] = 1.0f;
      m_fSkidWearFraction = p.fSoftSkidDecayFraction;
      m_fSkidWear = p.fSoftSkidDecayFactor;
      m_fBurnOutWear = p.fSoftBurnOutDecayFactor;
      break;
  }
}

// Works on a copy and scales it in place, so it can be repeated with the original parameters;
// passing an already scaled set would apply the factors twice. fGrip must not be zero, as both
// grip ratios divide by it.
void Wheel::Setup(const WheelParams& params, float s) {
  m_oParams = params;
  WheelParams& p = m_oParams;
  // A start or end grip of zero or less means "same as fGrip". This is filled in before the
  // compound multipliers, so each value still gets its own.
  if (p.fStartGrip <= 0.0f) p.fStartGrip = p.fGrip;
  if (p.fEndGrip <= 0.0f) p.fEndGrip = p.fGrip;
  p.fHeatingIncrease *= 0.000666667f;
  p.fHeatingDecrease *= 0.01f;
  p.fHeatingSkidIncrease *= 0.01f;
  p.fHeatingSkidDecrease *= 0.01f;
  float mult[3];
  SelectCompound(m_iCompound, mult);
  p.fGrip *= mult[0];
  p.fStartGrip *= mult[1];
  p.fEndGrip *= mult[2];
  m_fStartGripRatio = p.fStartGrip / p.fGrip;
  if (m_fStartGripRatio > 1.0f) m_fStartGripRatio = 1.0f;
  m_fEndGripRatio = p.fEndGrip / p.fGrip;
  if (m_fEndGripRatio > 1.0f) m_fEndGripRatio = 1.0f;
  m_fSkidWear *= s;
  m_fBurnOutWear *= s;
  // Splits the total grip loss between distance and skidding. With a skid fraction of 0.4 and an
  // end ratio of 0.8, the floor is 1 - 0.6 * 0.2 = 0.88: distance takes 0.12 and the remaining
  // 0.08 is left for skid wear.
  m_fWearFloor = 1.0f - (1.0f - m_fSkidWearFraction) * (1.0f - m_fEndGripRatio);
  m_fWearGrip = 1.0f;
  m_State.m_fHeatGrip = m_bTyreModel ? m_fStartGripRatio : 1.0f;
  const float cr = std::cos(m_fRake);
  // Converts the stiffness for a raked suspension; ComputeSuspensionForce later multiplies by the
  // cosine once. The test avoids dividing by nearly zero.
  if (cr > 0.1f) p.fSpringStiffness = p.fSpringStiffness / (cr * cr);
  p.fTractivePeakValue *= 2.0f;
  m_pDecayCurve = GetPowerCurve(p.fDecayLinearity, 0.001f);
}

void Wheel::SetDecayEndDistance(float d) {
  // Keeps the end beyond the start, because UpdateTyreState divides by the distance between them.
  // A start of 100 allows no end below 111.
  const float least = m_oParams.fDecayStartDistance * 1.1f + 1.0f;
  m_fDecayEndDistance = d > least ? d : least;
}

void Wheel::SetRest(float x, const GVector3& cg) {
  m_fStaticDeflection = x;
  m_vCentrePoint = m_vModelCentre;
  // Only the front centre is lowered by the static deflection; the rear keeps its model position.
  if (m_iPosition == kFront) m_vCentrePoint.y -= x;
  m_vRestCentre = (m_vCentrePoint - cg) + m_vCentreOffset + m_vPivot;
  m_vRestCentre.x = 0.0f;
}

void Wheel::SetStaticCompression(float c) {
  m_fStaticCompression = c;
  // The travel range is centred on the static compression: 0.05 with a travel of 0.12 runs from
  // -0.07 to 0.17.
  m_fCompressionLow = c - m_oParams.fMaxTravel;
  m_fCompressionHigh = c + m_oParams.fMaxTravel;
  m_fStaticForce = m_oParams.fSpringStiffness * c;
}

void Wheel::SetSurfaceType(int type, const SKD_TerrainMaterial* const* table, int tableSize) {
  // A type outside the range is reported and replaced by 0, so the table lookup below stays within
  // bounds. Without a usable table the default terrain is used.
  if (type < 0 || type > kMaxSurfaceType || (table && type >= tableSize)) {
    Report("i_iSurfaceType <= 31", "Physics::ContactPatch::SetSurfaceType", "i_iSurfaceType out of bound!");
    type = 0;
  }
  m_oPatch.m_iSurfaceType = type;
  m_poTerrain = (table && tableSize > 0) ? table[type] : m_poDefaultTerrain;
}

void Wheel::Reset(const RigidBody& body, bool tyreModel, bool keepTyre) {
  // These are saved first because ClearState wipes them; they are put back only when the tyre is
  // kept.
  const float wear = m_State.m_fWear, heat = m_State.m_fHeatGrip, back = m_State.m_fBackOnTrack,
              dist = m_State.m_fDistance;
  ClearState(m_State);
  m_uFlags &= static_cast<uint8_t>(~(kFlagOffTrack | kFlagNearGround));
  m_fBrakeTorque = 0.0f;
  m_fGripUse = 1.0f;
  const BodyFrame frame = body.GetPointFrame(m_vRestCentre);
  m_vContactVelocity = frame.m_vVelocity;
  m_vLateral = body.XAxis();
  m_vLongitudinal = body.ZAxis();
  m_vAxis = body.YAxis();
  m_vAnchor = frame.m_vPosition;
  // Starts the suspension at its static compression rather than at zero, so the spring already
  // carries load.
  m_State.m_fCompression = m_fStaticCompression;
  // The early return also leaves the tyre model switch, the wear grip and the contact patch as
  // they were.
  if (keepTyre) {
    m_State.m_fWear = wear;
    m_State.m_fHeatGrip = heat;
    m_State.m_fBackOnTrack = back;
    m_State.m_fDistance = dist;
    return;
  }
  m_bTyreModel = tyreModel ? 1 : 0;
  m_oPatch.m_vContactNormal = GVector3(0.0f, 1.0f, 0.0f);
  m_oPatch.m_vGroundPoint = m_oPatch.m_vContactPoint = GVector3(0.0f, 0.0f, 0.0f);
  SetSurfaceType(0, nullptr, 0);
  m_State.m_fHeatGrip = m_bTyreModel ? m_fStartGripRatio : 1.0f;
  m_fWearGrip = 1.0f;
  m_State.m_fWear = m_State.m_fBackOnTrack = m_State.m_fDistance = 0.0f;
}

// Clears motion, contact and tyre state but keeps geometry and parameters. The skid and burn-out
// wear rates go to zero too; SelectCompound is what fills them. The contact normal becomes zero,
// which makes UpdateContactFrame fall back to the body axes until a new one is set.
void Wheel::ClearMotion() {
  const GVector3 zero(0.0f, 0.0f, 0.0f);
  m_fBurnOutWear = m_fSkidWear = m_fLoadFiltered = 0.0f;
  m_fWearGrip = 1.0f;
  m_vTyreForce = m_vWheelForce = m_vLongProjected = m_vSlipVelocity = m_vContactVelocity = zero;
  m_vLateral = m_vLongitudinal = zero;
  m_fCompressionLimit = m_fGroundCompression = m_fOverCompression = 0.0f;
  m_fSuspensionForce = m_fDriveTorque = m_fBrakeTorque = m_fSuspensionAccel = 0.0f;
  m_fLongSlip = 0.0f;
  m_fGripUse = 1.0f;
  m_fLateralSlipSpeed = 0.0f;
  // The walker's assignment keeps its depth and border normal: clear them.
  m_oGround = CKD_StcTriangle();
  m_oGround.m_vBorderNormal = zero;
  m_oGround.m_fDepth = 0.0f;
  m_oPatch.m_vContactPoint = m_oPatch.m_vGroundPoint = m_oPatch.m_vContactNormal = zero;
  m_oPatch.m_iSurfaceType = 0;
  m_vAxis = m_vAnchor = zero;
  m_uFlags &= static_cast<uint8_t>(~(kFlagOffTrack | kFlagNearGround));
  ClearState(m_State);
  m_State.m_fHeatGrip = 1.0f;
}

void Wheel::ResetGrip() {
  m_State.m_fHeatGrip = m_bTyreModel ? m_fStartGripRatio : 1.0f;
  m_fWearGrip = 1.0f;
  m_State.m_fWear = m_State.m_fBackOnTrack = m_State.m_fDistance = 0.0f;
}

void Wheel::UpdateAnchor(const RigidBody& b, float sigma) {
  // The change in compression from rest is divided by the rake cosine to get the vertical shift:
  // 0.09 at a cosine of 0.9 moves the anchor by 0.1.
  const GVector3 l(m_vAnchorFromCG.x - m_fLeanOffset * sigma,
                   (m_State.m_fCompression - m_fStaticDeflection) / m_fCosRake + m_vAnchorFromCG.y, m_vAnchorFromCG.z);
  m_vAnchor = b.LocalToWorldPoint(l);
  m_vAxis = b.YAxis();
  UpdateContactFrame(b, b.ZAxis());
}

void Wheel::UpdateFrontAnchor(const RigidBody& b, float sigma) {
  const float theta = m_State.m_fSteer;
  const float c = FastCos(theta), s = FastSin(theta);
  const float sr = m_fSinRake, cr = m_fCosRake;
  // These are the steered wheel's side, steering axis and forward directions in body space. r1
  // does not depend on theta, as turning about the axis leaves it in place; at theta = 0, r0 is
  // plain body X. The pivot is added after the rotation, so steering does not move it.
  const GVector3 r0(c, -sr * s, cr * s), r1(0.0f, cr, sr), r2(-s, -sr * c, cr * c);
  const GVector3 l(m_vAnchorOffset.x - m_fLeanOffset * sigma,
                   (m_State.m_fCompression - m_fStaticDeflection) / cr + m_vAnchorOffset.y, m_vAnchorOffset.z);
  const GVector3 lr = r0 * l.x + r1 * l.y + r2 * l.z + m_vPivotFromCG;
  m_vAnchor = b.LocalToWorldPoint(lr);
  m_vAxis = b.LocalToWorldDirection(r1);
  UpdateContactFrame(b, b.LocalToWorldDirection(r2));
}

void Wheel::UpdateContactFrame(const RigidBody& b, const GVector3& f) {
  const GVector3& n = m_oPatch.m_vContactNormal;
  const GVector3 axis = m_vAxis;
  // Rotates forward and up within the wheel plane until up lies as close to the ground normal as
  // that plane allows. The new longitudinal direction is then tangent to the ground: its dot
  // product with n is (a * bb - bb * a) * k = 0.
  const float a = f * n, bb = axis * n;
  const float q = a * a + bb * bb;
  if (q > 0.001f) {
    const float k = 1.0f / std::sqrt(q);
    const GVector3 u = (f * a + axis * bb) * k;
    m_vLongitudinal = (f * bb - axis * a) * k;
    m_vLateral = u ^ m_vLongitudinal;
    m_vAxis = u;
  } else {
    // The wheel plane is nearly parallel to the ground, so there is no usable direction in it and
    // k would blow up.
    m_vLongitudinal = b.ZAxis();
    m_vLateral = b.XAxis();
    m_vAxis = b.YAxis();
  }
  // Moves the anchor from the wheel centre to the tyre's lowest point. The velocity must be read
  // after this, or the part that comes from the body's rotation would belong to the centre.
  m_vAnchor -= m_vAxis * m_fRadius;
  m_vContactVelocity = b.GetPointVelocity(m_vAnchor);
}

void Wheel::ComputeGroundCompression() {
  m_fCompressionLimit = m_fCompressionHigh;
  m_fOverCompression = 0.0f;
  const GVector3& n = m_oPatch.m_vContactNormal;
  const float c = n * m_vAxis;
  if (m_oGround.m_fDepth <= 0.0f || c <= 0.0f) {
    // Stands for "no ground": it is far below normal compressions, so the near-ground test and
    // GroundSnap both fail.
    m_fGroundCompression = -10.0f;
  } else {
    const float c2 = c * c;
    // Adds the penetration along the normal, weakened by the fourth power of the tilt. Upright, a
    // compression of 0.06 with 0.02 of penetration gives 0.08; at c = 0.9 only about 66% of the
    // penetration counts.
    m_fGroundCompression = m_State.m_fCompression + c2 * c2 * ((m_oPatch.m_vContactPoint - m_vAnchor) * n);
    if (m_fGroundCompression > m_fCompressionLimit) {
      // Keeps the part that the travel cannot absorb: a need of 0.13 with a limit of 0.10 leaves
      // 0.03 here.
      m_fOverCompression = m_fGroundCompression - m_fCompressionLimit;
      m_fGroundCompression = m_fCompressionLimit;
    }
  }
  // The 0.05 margin keeps a wheel that hops slightly off the ground flagged as near it.
  if (m_State.m_fCompression - m_fGroundCompression < 0.05f)
    m_uFlags |= kFlagNearGround;
  else
    m_uFlags &= static_cast<uint8_t>(~kFlagNearGround);
}

void Wheel::ProjectContactVelocity() {
  const GVector3& n = m_oPatch.m_vContactNormal;
  const GVector3& v = m_vContactVelocity;
  m_vSlipVelocity = v - n * (n * v);
  m_vLongProjected = m_vLongitudinal - n * (n * m_vLongitudinal);
  const float l2 = m_vLongProjected.Length2();
  // Skips the square root when the length is already close to 1, and leaves a near-zero vector
  // alone because it has no direction to normalise.
  if (l2 > 1.001f || (l2 > 0.001f && l2 < 0.999f)) m_vLongProjected.Normalize();
  m_fLateralSlipSpeed = m_vSlipVelocity * m_vLateral;
}

// Pushes a wheel that has sunk into the ground back to the surface and picks the compression speed
// that cancels the approach along the normal: closing at 2 with c = 0.8 gives 2.5. A small c can
// make this very large, so both callers clamp the speed afterwards.
void Wheel::GroundSnap(const char* message) {
  if (!(m_State.m_fCompression < m_fGroundCompression)) return;
  const GVector3& n = m_oPatch.m_vContactNormal;
  float c = n * m_vAxis;
  if (std::fabs(c) < 0.001f) {
    Report("fabs(c) >= 0.001", "Physics::Wheel", message);
    c = 0.001f;
  }
  m_State.m_fCompressionSpeed = -(n * m_vContactVelocity) / c;
  m_State.m_fCompression = m_fGroundCompression;
}

void Wheel::ComputeSuspensionForce() {
  const WheelParams& p = m_oParams;
  float spring = 0.0f;
  if (m_oGround.m_fDepth <= 0.0f) {
    m_fLateralSlipSpeed = 0.0f;
  } else {
    GroundSnap("----------------> CALC LOAD: contact and v_up perp");
    m_State.m_fCompressionSpeed = ClampTo(m_State.m_fCompressionSpeed, -p.fMaxSpeed, p.fMaxSpeed);
    // A wheel off the ground and at its lower stop gets no spring force. IntegrateSuspension parks
    // it just below m_fCompressionLow so that this test fails.
    if ((m_uFlags & kFlagNearGround) || m_State.m_fCompression > m_fCompressionLow) {
      float comp = m_State.m_fCompression;
      if (p.fEnhanceCompression != 1.0f) {
        const float st = m_fStaticCompression;
        const float range = m_fCompressionLimit - st;
        if (comp >= st && range > 0.0f) {
          const float u = (comp - st) / range;
          const float e = 1.0f + (p.fEnhanceCompression - 1.0f) * std::fabs(m_vLateral.y);
          // Bends only the part above static compression and leaves both ends fixed, so the force
          // does not jump. With e = 2, halfway up a range of 0.10 above 0.05 counts as 0.075
          // instead of 0.10.
          comp = st + range * std::pow(u, e);
        }
      }
      spring = p.fSpringStiffness * comp * m_fCosRake;
    }
  }
  float compMax = p.fCompressionMaxForce, rebMax = p.fReboundMaxForce;
  float compSlope = p.fCompressionSlope, rebSlope = p.fReboundSlope;
  if (m_poVehicle) {
    const float t = m_poVehicle->m_State.m_fWheelUpTimer;
    float r = -1.0f;
    if (m_iPosition == kFront && t > 0.0f)
      r = t / m_poVehicle->m_Params.fFrontUpReboundTime;
    else if (m_iPosition == kRear && t < 0.0f)
      r = -t / m_poVehicle->m_Params.fRearUpReboundTime;
    if (r >= 0.0f) {
      // Softens the damper while the wheel-up timer runs. The full effect holds down to half the
      // rebound time, then fades out: with a coefficient of 0.4 and r = 0.25, k is 0.7. Scaling
      // both force and slope makes low-speed damping drop by about k squared.
      const float k = 1.0f - (1.0f - p.fWheelUpDamperCoeff) * (2.0f * r < 1.0f ? 2.0f * r : 1.0f);
      compMax *= k;
      rebMax *= k;
      compSlope *= k;
      rebSlope *= k;
    }
  }
  const float s = m_State.m_fCompressionSpeed;
  float damper = 0.0f;
  if (s > 0.0f)
    damper = DamperCurve(s * compSlope) * compMax;
  else if (s < 0.0f)
    damper = -(DamperCurve(-s * rebSlope) * rebMax);
  m_fSuspensionForce = spring + damper;
}

void Wheel::IntegrateSuspension(float dt) {
  const float lim = m_oParams.fMaxSpeed;
  const float s0 = ClampTo(m_State.m_fCompressionSpeed, -lim, lim);
  float a = m_fSuspensionAccel;
  const float s1 = s0 + a * dt;
  // If the speed would change sign, the acceleration is cut so that the step ends at zero: 0.1
  // with -20 over 0.01 seconds would reach -0.1, so -10 is used. The cases after it stop at the
  // speed limit in the same way. dt must not be zero.
  if (s0 * s1 < -0.0001f)
    a = -s0 / dt;
  else if (s1 > lim)
    a = (lim - s0) / dt;
  else if (s1 < -lim)
    a = (-lim - s0) / dt;
  m_fSuspensionAccel = a;
  // Uses the mean speed of the step, which is exact for a constant acceleration.
  m_State.m_fCompression += (s0 + a * dt / 2.0f) * dt;
  m_State.m_fCompressionSpeed = ClampTo(s0 + a * dt, -lim, lim);
  if (m_State.m_fCompression > m_fCompressionLimit) {
    m_State.m_fCompressionSpeed = 0.0f;
    m_State.m_fCompression = m_fCompressionLimit;
  } else {
    GroundSnap("------------2 fden");
  }
  m_State.m_fCompressionSpeed = ClampTo(m_State.m_fCompressionSpeed, -lim, lim);
  if (m_State.m_fCompression < m_fCompressionLow) {
    m_State.m_fCompressionSpeed = 0.0f;
    // The small offset puts the wheel strictly below the lower stop, which switches the spring off
    // in ComputeSuspensionForce.
    m_State.m_fCompression = m_fCompressionLow - 0.0001f;
  }

  const float w0 = m_State.m_fSpin;
  float acc;
  // A nearly still wheel whose drive torque does not clearly beat the brake gets no acceleration,
  // which stops it from creeping.
  if (std::fabs(w0) < 0.001f && std::fabs(m_fDriveTorque) - m_fBrakeTorque < 0.1f)
    acc = 0.0f;
  else if (w0 > 0.0f)
    acc = (m_fDriveTorque - m_fBrakeTorque) / m_oParams.fInertia;
  else
    acc = (m_fDriveTorque + m_fBrakeTorque) / m_oParams.fInertia;
  const float delta = acc * dt;
  const float w1 = w0 + delta;
  m_State.m_fSpin = w1;
  if (!(std::fabs(m_fBrakeTorque) > 1.0f)) return;
  const bool rear = m_iPosition == kRear;
  Engine* engine = (rear && m_poVehicle) ? &m_poVehicle->m_Engine : nullptr;
  if (w1 * w0 <= 0.0f) {
    // Exempts a rear wheel that jumps from standstill to a spin of at least 4 in one step without
    // the rear brake state; otherwise the stop below would cancel the launch.
    const bool launch = rear && w0 == 0.0f && std::fabs(w1) >= 4.0f && m_poVehicle &&
                        !(m_poVehicle->m_State.m_uState & Vehicle::kStateRearBrake);
    if (!launch) {
      // A braked wheel stops; it never turns backwards.
      m_State.m_fSpin = 0.0f;
      if (engine) engine->m_fClutch = 1.0f;
      return;
    }
  }
  if (engine && w1 > 0.0f && delta < -2.0f) {
    if (delta < -4.0f) {
      engine->m_fClutch = 1.0f;
    } else {
      // Hard braking of the rear wheel raises the clutch value in proportion: a spin loss of 2 in
      // a step gives 0, 3 gives 0.5 and 4 gives 1. It is only raised here, so a higher value
      // already set is kept.
      const float open = (delta + 2.0f) * -0.5f;
      if (open > engine->m_fClutch) engine->m_fClutch = open;
    }
  }
}

void Wheel::AdvanceRotation(float dt) {
  const float delta = m_State.m_fSpin * dt;
  // Wrapping keeps the angle small, so precision does not fall as the wheel turns. The distance
  // below is not wrapped, as UpdateTyreState uses it for wear.
  m_State.m_fRotation = std::fmod(m_State.m_fRotation + delta, 6.2831855f);
  if (m_uFlags & kFlagNearGround) m_State.m_fDistance += m_fRadius * delta;
}

float Wheel::DecayCurve(float t) const {
  if (!m_pDecayCurve) return t;
  return m_pDecayCurve->Evaluate(t);
}

// Updates distance wear, heat and skid wear for a human rider with the tyre model on. The
// off-track recovery at the end runs for every wheel.
void Wheel::UpdateTyreState(float dt) {
  const WheelParams& p = m_oParams;
  WheelState& s = m_State;
  if (m_poVehicle && m_poVehicle->IsHuman()) {
    if (!m_bTyreModel) {
      s.m_fWear = 0.0f;
    } else {
      if (s.m_fDistance > p.fDecayStartDistance) {
        const float remaining = m_fDecayEndDistance - s.m_fDistance;
        const float t = remaining / (m_fDecayEndDistance - p.fDecayStartDistance);
        // t falls from 1 at the start distance to 0 at the end distance, taking the grip from 1 to
        // the wear floor. Past the end, t is negative and is used without the curve, so grip goes
        // on falling below the floor until the next line's limit stops it.
        const float v = remaining > 0.0f ? DecayCurve(t) : t;
        m_fWearGrip = (1.0f - v) * m_fWearFloor + v;
        // Together with wearCap below, this keeps m_fWearGrip minus m_fWear from going under the
        // end grip ratio, whichever kind of wear comes first.
        if (m_fWearGrip < s.m_fWear + m_fEndGripRatio) m_fWearGrip = s.m_fWear + m_fEndGripRatio;
      }
      const bool near = IsNearGround();
      if (s.m_fSpin > m_fHeatSpinThreshold && near) {
        if (s.m_fHeatGrip < 1.0f) s.m_fHeatGrip = ClampTo(s.m_fHeatGrip + p.fHeatingIncrease * s.m_fSpin * dt, 0.0f, 1.0f);
      } else if (s.m_fHeatGrip > m_fStartGripRatio) {
        s.m_fHeatGrip -= p.fHeatingDecrease * dt;
        if (s.m_fHeatGrip < m_fStartGripRatio) s.m_fHeatGrip = m_fStartGripRatio;
      }
      const int skid = m_poVehicle->SkidState();
      const float wearCap = m_fWearGrip - m_fEndGripRatio;
      if (m_iPosition == kFront) {
        if (skid == Vehicle::kSkidPower) {
          s.m_fWear += m_fSkidWear * dt;
          if (s.m_fWear > wearCap) s.m_fWear = wearCap;
        }
      } else {
        const int phase = m_poVehicle->BurnOutPhase();
        const bool burning = skid == Vehicle::kSkidBurnOut || phase == 2 || phase == 3;
        // Kind and phase are compared with plain numbers, so renumbering the constants would
        // change which weave wears the tyre.
        const bool weave = m_poVehicle->DisturbKind() == 2 && m_poVehicle->DisturbPhase() == 1;
        if (skid == Vehicle::kSkidPower || burning || weave) {
          // Skidding can heat the rear tyre past 1, up to fMaxHeating. Afterwards the branch below
          // brings it back to 1 at the skid cooling rate.
          s.m_fHeatGrip += p.fHeatingSkidIncrease * dt;
          if (s.m_fHeatGrip > p.fMaxHeating) s.m_fHeatGrip = p.fMaxHeating;
          s.m_fWear += (burning ? m_fBurnOutWear : m_fSkidWear) * dt;
          if (s.m_fWear > wearCap) s.m_fWear = wearCap;
        } else if (s.m_fHeatGrip > 1.0f) {
          s.m_fHeatGrip -= p.fHeatingSkidDecrease * dt;
          if (s.m_fHeatGrip < 1.0f) s.m_fHeatGrip = 1.0f;
        } else {
          // For the rear wheel this road-speed step comes on top of the spin-based one above.
          const float speed = m_poVehicle->m_State.m_fSpeed;
          if (speed <= 1.0f || !near) {
            if (s.m_fHeatGrip > m_fStartGripRatio) {
              s.m_fHeatGrip -= p.fHeatingDecrease * dt;
              if (s.m_fHeatGrip < m_fStartGripRatio) s.m_fHeatGrip = m_fStartGripRatio;
            }
          } else if (s.m_fHeatGrip < 1.0f) {
            s.m_fHeatGrip += p.fHeatingIncrease * speed * dt;
            if (s.m_fHeatGrip > 1.0f) s.m_fHeatGrip = 1.0f;
          }
        }
      }
    }
  }
  if (m_uFlags & kFlagOffTrack) {
    s.m_fBackOnTrack = 1.0f;
  } else if (s.m_fSpin > 1.0f && s.m_fBackOnTrack > 0.0f) {
    // Recovery takes fBackInTrackTimer seconds and advances only while the wheel turns: a timer of
    // 5 removes 0.2 per second. UpdateRiderAids starts no wobble until the rear value is almost
    // zero.
    s.m_fBackOnTrack -= dt / p.fBackInTrackTimer;
    if (s.m_fBackOnTrack < 0.0f) s.m_fBackOnTrack = 0.0f;
  }
}

}  // namespace Physics
