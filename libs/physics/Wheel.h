// One wheel of a bike: its copy of the wheel parameters, its geometry on the
// body, the suspension (compression and its speed within limits), the spin,
// the contact patch under it and the slowly changing tyre state (heat, wear,
// decay with distance, grip after leaving the track). It also owns the ground
// walker that finds the ground under it.
//
// Compression is the spring's compression in metres, growing as the wheel
// moves toward the body.
#pragma once

#include <cstdint>

#include "libs/physics/AdjMap.h"
#include "libs/physics/ParameterSet.h"
#include "libs/physics/RigidBody.h"

#include "libs/physics/TerrainMaterial.h"

namespace Physics {

class Vehicle;
struct PowerCurve;

// Geometry of a wheel as the bike model gives it.
struct WheelGeometry {
  int32_t m_iPosition;  // 0 front, 1 rear
  float m_fRadius;
  GVector3 m_vPivot;
  GVector3 m_vModelCentre;
  GVector3 m_vCentreOffset;
  GVector3 m_vAnchorOffset;
  float m_fGeomValue;
  float m_fRake;
};

struct ContactPatch {
  GVector3 m_vContactPoint;  // ground point plus bump offset
  GVector3 m_vGroundPoint;
  GVector3 m_vContactNormal;
  int32_t m_iSurfaceType;  // 0 to 31
};

// The part of a wheel that snapshots save and resets clear (64 bytes).
struct WheelState {
  float m_fRotation;  // modulo 2 pi
  float m_fCompression;
  float m_fCompressionSpeed;
  float m_fSpin;  // rad/s
  float m_fBrakeModulation;
  float m_fTractionSlip;
  float m_fTractionSlipPrev;
  float m_fCorneringUse;
  float m_fSlipAngle;
  float m_fSkidGrip;
  float m_fDriveFactor;
  float m_fSteer;  // front wheel's steering angle
  float m_fHeatGrip;
  float m_fWear;
  float m_fBackOnTrack;
  float m_fDistance;  // metres rolled while near the ground
};
static_assert(sizeof(WheelState) == 64);

class Wheel {
 public:
  enum : uint8_t { kFlagOffTrack = 0x01, kFlagNearGround = 0x02 };
  enum { kFront = 0, kRear = 1 };
  enum { kMaxSurfaceType = 31 };

  Wheel();

  // Set-up, in this order.
  void SetGeometry(const WheelGeometry& geometry);
  void Setup(const WheelParams& params, float timeScale);
  void SetDecayEndDistance(float distance);
  void SetRest(float staticDeflection, const GVector3& centreOfMass);
  void SetStaticCompression(float compression);
  // Compound 0 soft, 1 dry medium, 2 dry hard, 3 intermediate, 4 wet; any
  // other value counts as soft. Gives the max/start/end grip multipliers.
  void SelectCompound(int compound, float multipliers[3]);

  void Reset(const RigidBody& body, bool tyreModel, bool keepTyre);
  // Puts everything a run changes (forces, loads, compressions, wear, the
  // ground walker, the contact patch, the state) back to its starting
  // value; the geometry and parameters stay.
  void ClearMotion();
  void ResetGrip();

  // Per sub-step.
  void UpdateAnchor(const RigidBody& body, float leanSine);
  void UpdateFrontAnchor(const RigidBody& body, float leanSine);
  void UpdateContactFrame(const RigidBody& body, const GVector3& forward);
  void ComputeGroundCompression();
  void ProjectContactVelocity();
  void ComputeSuspensionForce();
  void IntegrateSuspension(float dt);
  void AdvanceRotation(float dt);
  void UpdateTyreState(float dt);

  // Per iteration, from the vehicle's force step. ComputeTyreForce with full
  // false only sets the load force (before the wheels touch down).
  void ComputeTyreForce(bool full);
  void ComputeSlipAngle();
  void ApplyForces(float dt);
  // Rear wheel only: slides, burn-outs and high sides.
  void UpdateSkid(float dt);
  // Yaw kick of a slide snapping back: slip angle a, slide-speed gap d, skid
  // time t and side speed y, all signed by the lean.
  void ApplySlideKick(float a, float d, float t, float y);

  // The terrain value set the wheel reads (its variant of the terrain under
  // it, or of the fallback terrain).
  const SKD_TerrainValues& TerrainValues() const;
  const SKD_TerrainValues& DefaultTerrainValues() const;

  // Sets the surface type and the terrain record from a table of tableSize
  // entries; a type outside 0..31 or the table is reported and replaced by 0.
  void SetSurfaceType(int type, const SKD_TerrainMaterial* const* table, int tableSize);

  bool IsNearGround() const { return (m_uFlags & kFlagNearGround) != 0; }
  bool IsOffTrack() const { return (m_uFlags & kFlagOffTrack) != 0; }

  float m_fBurnOutWear;
  float m_fSkidWear;
  float m_fLoadFiltered;
  Vehicle* m_poVehicle;
  float m_fWearGrip;
  float m_fFrontBrakeShare;
  float m_fRearBrakeShare;
  float m_fWearFloor;
  int32_t m_iPosition;
  const SKD_TerrainMaterial* m_poTerrain;
  const SKD_TerrainMaterial* m_poDefaultTerrain;
  int32_t m_iTerrainVariant;
  GVector3 m_vTyreForce;
  GVector3 m_vWheelForce;
  GVector3 m_vLongProjected;
  GVector3 m_vSlipVelocity;
  GVector3 m_vContactVelocity;
  GVector3 m_vLateral;
  GVector3 m_vLongitudinal;
  float m_fCompressionLimit;
  float m_fGroundCompression;
  float m_fOverCompression;
  float m_fSuspensionForce;
  float m_fDriveTorque;
  float m_fBrakeTorque;
  float m_fSuspensionAccel;
  float m_fLongSlip;
  float m_fGripUse;
  float m_fLateralSlipSpeed;
  CKD_StcTriangle m_oGround;
  uint8_t m_bTyreModel;
  float m_fDecayEndDistance;
  const PowerCurve* m_pDecayCurve;
  float m_fHeatSpinThreshold;
  uint8_t m_bBrakeModulation;
  ContactPatch m_oPatch;
  float m_fCompressionHigh;
  float m_fCompressionLow;
  float m_fStaticCompression;
  float m_fStaticForce;
  float m_fRadius;
  float m_fStartGripRatio;
  float m_fEndGripRatio;
  float m_fSkidWearFraction;
  WheelParams m_oParams;
  int32_t m_iCompound;
  GVector3 m_vRestCentre;
  GVector3 m_vCentrePoint;
  GVector3 m_vPivot;
  GVector3 m_vModelCentre;
  GVector3 m_vCentreOffset;
  GVector3 m_vAnchorOffset;
  GVector3 m_vPivotFromCG;
  GVector3 m_vAnchorFromCG;
  float m_fGeomValue;
  float m_fRake;
  float m_fSinRake;
  float m_fCosRake;
  float m_fStaticDeflection;
  float m_fLeanOffset;
  GVector3 m_vAxis;
  GVector3 m_vAnchor;
  uint8_t m_uFlags;
  WheelState m_State;

 private:
  // Puts the compression on the ground when it is below it.
  void GroundSnap(const char* message);
  float DecayCurve(float t) const;
};

}  // namespace Physics
