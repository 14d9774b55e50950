// Momentum-based rigid body: forces and torques accumulate during a step and
// are integrated once; impulses change the momenta at once. The orientation
// is a unit quaternion mirrored into a matrix whose rows are the body's x, y
// and z axes in world coordinates. Inertia is kept as the inverse of the
// principal inertias per unit mass.
#pragma once

#include "orv/GMatrix.h"
#include "orv/GQuaternion.h"
#include "orv/GVector.h"

namespace Physics {

using ORV::GMatrix;
using ORV::GQuaternion;
using ORV::GVector3;

// The kinematic part of a body, also used alone as the frame of a point.
class BodyFrame {
 public:
  BodyFrame() { Reset(); }
  // Frame at a position with the given y and z axes (x = y cross z); the
  // motion fields are left unset.
  BodyFrame(const GVector3& position, const GVector3& yAxis, const GVector3& zAxis);
  void Reset();

  const GVector3& XAxis() const { return m_mMatrix.GetXAxis(); }
  const GVector3& YAxis() const { return m_mMatrix.GetYAxis(); }
  const GVector3& ZAxis() const { return m_mMatrix.GetZAxis(); }

  GMatrix m_mMatrix;
  GVector3 m_vPosition;
  GVector3 m_vVelocity;
  GVector3 m_vAcceleration;
  GVector3 m_vMomentum;
  GVector3 m_vAngularMomentum;
  GVector3 m_vAngularVelocity;
  GQuaternion m_qOrientation;
};

// Snapshot of a body for saving and restoring (22 floats).
struct RigidBodyState {
  GQuaternion m_qOrientation;
  GVector3 m_vPosition;
  GVector3 m_vAngularMomentum;
  GVector3 m_vMomentum;
  GVector3 m_vForce;
  GVector3 m_vTorque;
  GVector3 m_vInvInertia;
};
static_assert(sizeof(RigidBodyState) == 88);

// sum over k of d_k (row_k outer row_k) for the first three rows of a
// rotation; row and column 3 are (0, 0, 0, 1).
void BuildWorldInertia(GMatrix& out, const GMatrix& rotation, const GVector3& d);

class RigidBody : public BodyFrame {
 public:
  RigidBody();

  GVector3 LocalToWorldPoint(const GVector3& p) const;
  GVector3 WorldToLocalDirection(const GVector3& v) const;
  // Turns a body-local direction into world axes.
  GVector3 LocalToWorldDirection(const GVector3& v) const;
  BodyFrame GetPointFrame(const GVector3& localPoint) const;
  // Velocity of a world point moving with the body.
  GVector3 GetPointVelocity(const GVector3& worldPoint) const;
  void SyncOrientationFromMatrix();

  void AddForceAtPoint(const GVector3& worldPoint, const GVector3& force);
  void ApplyImpulse(const GVector3& impulse, const GVector3& lever);
  void Integrate(float dt);
  void UpdateVelocities();

  float GetStaticImpulse(const GVector3& lever, const GVector3& normal) const;
  float GetImpulse(const GVector3& leverA, const GVector3& leverB, const GVector3& normal, const RigidBody& other,
                   float factor) const;
  GVector3 GetImpulseVector(const GVector3& leverA, const GVector3& leverB, const GVector3& normal,
                            const RigidBody& other, float factor) const;

  void SaveState(RigidBodyState& out) const;
  void LoadState(const RigidBodyState& in);

  // Sets mass and the inverse principal inertias per unit mass.
  void SetMass(float mass);

  // Pitch inertia (about the body's x axis) of the wheelie and stoppie
  // control. The effective inertia is base x (1 + a b^2 (c - 0.1)) from
  // c = 0.1 up, else base; lowering it takes the matching share of the
  // pitch momentum away, so a lighter pitch never speeds the spin up.
  void SetPitchInertia(float a, float b, float c, float base);
  // Back to the plain pitch inertia; 70 % of the momentum share that a
  // lighter inertia would add is removed.
  void RestorePitchInertia(float inertiaX);
  // As RestorePitchInertia; with the rear wheel in the air a pitching and a
  // rolling torque follow the current spin, fading as the pitch spin
  // reaches twice the restored rate.
  void RestorePitchInertiaAfterLift(float inertiaX, bool rearOnGround);

  GVector3 m_vForce;
  GVector3 m_vTorque;
  float m_fMass;
  float m_fInvMass;
  GVector3 m_vInvInertia;
  GMatrix m_mInvInertiaWorld;

 private:
  float K(const GVector3& lever, const GVector3& normal) const;
};

}  // namespace Physics
