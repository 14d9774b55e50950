/*
 * Checks the rigid body's integration, impulses and snapshots with small numbers. Momentum and
 * angular momentum are the primary state, and UpdateVelocities derives the velocities from them,
 * so a test that writes a momentum directly calls it before reading a velocity. Forces collect
 * until Integrate uses and clears them, while impulses change the velocities at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "libs/physics/RigidBody.h"

namespace {

using Physics::RigidBody;
using Physics::RigidBodyState;
using ORV::GQuaternion;
using ORV::GVector3;

RigidBody MakeBody() {
  RigidBody b;
  b.SetMass(200.0f);
  // The inverse inertia is stored per unit mass, so the full inertia about y is 1.3 * 200 = 260.
  b.m_vInvInertia = GVector3(1.0f / 1.2f, 1.0f / 1.3f, 1.0f / 0.4f);
  b.UpdateVelocities();
  return b;
}

TEST(RigidBody, RestingBodyStaysPutAndUnnormalisedOrientationIsKept) {
  RigidBody b = MakeBody();
  b.m_vPosition = GVector3(1.0f, 2.0f, 3.0f);
  // With no spin there is nothing to integrate, and the orientation must come back untouched,
  // without being normalised to length 1.
  b.m_qOrientation = GQuaternion(0.0f, 0.0f, 0.0f, 2.0f);  // not unit on purpose
  b.Integrate(1.0f / 120.0f);
  EXPECT_EQ(b.m_vPosition, GVector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(b.m_qOrientation.w, 2.0f);
  EXPECT_EQ(b.m_vAcceleration, GVector3(0.0f, 0.0f, 0.0f));
}

TEST(RigidBody, ImpulseActsAtOnceForceOnlyOnIntegration) {
  RigidBody b = MakeBody();
  // The point comes first here and the force second; ApplyImpulse takes the impulse first. The
  // torque is r x F = (0, 0, 1) x (100, 0, 0) = (0, 100, 0).
  b.AddForceAtPoint(GVector3(0.0f, 0.0f, 1.0f), GVector3(100.0f, 0.0f, 0.0f));
  EXPECT_EQ(b.m_vVelocity, GVector3(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(b.m_vTorque, GVector3(0.0f, 100.0f, 0.0f));
  b.Integrate(0.5f);
  // 100 N for 0.5 s on 200 kg gives 0.25 m/s, and 0.25 * 0.5 = 0.125 m of travel.
  EXPECT_FLOAT_EQ(b.m_vVelocity.x, 0.25f);
  EXPECT_FLOAT_EQ(b.m_vAcceleration.x, 0.5f);
  EXPECT_FLOAT_EQ(b.m_vPosition.x, 0.125f);  // end-of-step velocity moves the body
  EXPECT_EQ(b.m_vForce, GVector3(0.0f, 0.0f, 0.0f));
  EXPECT_GT(b.m_vAngularVelocity.y, 0.0f);

  RigidBody c = MakeBody();
  c.ApplyImpulse(GVector3(0.0f, 20.0f, 0.0f), GVector3(1.0f, 0.0f, 0.0f));
  EXPECT_FLOAT_EQ(c.m_vVelocity.y, 0.1f);
  EXPECT_FLOAT_EQ(c.m_vAngularVelocity.z, 20.0f / 0.4f / 200.0f);
}

TEST(RigidBody, SpinTurnsTheAxesByTheIntegratedAngle) {
  for (float rate : {1.0f, 40.0f}) {  // series and sine/cosine branches
    RigidBody b = MakeBody();
    b.m_vAngularMomentum = GVector3(0.0f, rate * 200.0f * 1.3f, 0.0f);
    b.UpdateVelocities();
    const float dt = 1.0f / 240.0f;
    // 24 steps of 1/240 s make 0.1 s, so the angles are 0.1 and 4 rad.
    for (int i = 0; i < 24; ++i) b.Integrate(dt);
    const float angle = rate * 0.1f;
    // Rows are the body axes: the x axis turns about +y.
    EXPECT_NEAR(b.XAxis().x, std::cos(angle), 2e-4f) << rate;
    EXPECT_NEAR(std::fabs(b.XAxis().z), std::fabs(std::sin(angle)), 2e-4f) << rate;
    EXPECT_NEAR(b.m_qOrientation.Length(), 1.0f, 1e-6f);
  }
}

TEST(RigidBody, StaticAndPairImpulses) {
  RigidBody a = MakeBody();
  a.m_vMomentum = GVector3(0.0f, -400.0f, 0.0f);  // falling at 2 m/s
  a.UpdateVelocities();
  const GVector3 up(0.0f, 1.0f, 0.0f);
  const float j = a.GetStaticImpulse(GVector3(0.0f, 0.0f, 0.0f), up);
  // Stopping 200 kg that falls at 2 m/s takes an impulse of 400.
  EXPECT_FLOAT_EQ(j, 400.0f);
  a.ApplyImpulse(up * j, GVector3(0.0f, 0.0f, 0.0f));
  EXPECT_NEAR(a.m_vVelocity.y, 0.0f, 1e-6f);

  RigidBody b = MakeBody();
  b.m_vMomentum = GVector3(0.0f, 400.0f, 0.0f);
  b.UpdateVelocities();
  const GVector3 zero(0.0f, 0.0f, 0.0f);
  // a now rests and b rises at 2 m/s: j = e (n . (vB - vA)) / (1/mA + 1/mB).
  const GVector3 jv = a.GetImpulseVector(zero, zero, up, b, 1.0f);
  EXPECT_FLOAT_EQ(jv.y, 2.0f / (2.0f / 200.0f));
}

TEST(RigidBody, SnapshotRoundTripGivesTheSameVelocities) {
  RigidBody a = MakeBody();
  a.m_vMomentum = GVector3(10.0f, -3.0f, 250.0f);
  a.m_vAngularMomentum = GVector3(4.0f, 9.0f, -2.0f);
  a.m_qOrientation = GQuaternion(0.1f, 0.2f, 0.3f, 0.9f);
  a.m_qOrientation.Normalize();
  a.AddForceAtPoint(GVector3(1.0f, 1.0f, 1.0f), GVector3(5.0f, 6.0f, 7.0f));
  a.UpdateVelocities();
  RigidBodyState st;
  a.SaveState(st);
  RigidBody b;
  // Only the mass is set on the second body. The inverse inertia has to arrive with the snapshot,
  // or the angular velocities would differ.
  b.SetMass(200.0f);
  b.LoadState(st);
  // Compared bit by bit, because a restored body has to continue exactly as the saved one would.
  EXPECT_EQ(0, std::memcmp(&a.m_vVelocity, &b.m_vVelocity, sizeof(GVector3)));
  EXPECT_EQ(0, std::memcmp(&a.m_vAngularVelocity, &b.m_vAngularVelocity, sizeof(GVector3)));
  EXPECT_EQ(a.m_mMatrix, b.m_mMatrix);
  EXPECT_EQ(a.m_vTorque, b.m_vTorque);
}

TEST(BodyFrame, AxesFromYAndZ) {
  Physics::BodyFrame f(GVector3(1.0f, 2.0f, 3.0f), GVector3(0.0f, 1.0f, 0.0f), GVector3(0.0f, 0.0f, 1.0f));
  EXPECT_EQ(f.XAxis(), GVector3(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(f.m_mMatrix.m[3][3], 1.0f);
  EXPECT_EQ(f.m_mMatrix.m[0][3], 0.0f);
}

}  // namespace
