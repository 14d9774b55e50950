/*
 * Moves a body by its momenta: these and the orientation quaternion are the real state, from which
 * UpdateVelocities derives the matrix, the world inverse inertia and both velocities. Forces
 * gather in two accumulators until Integrate spends and clears them, while impulses change the
 * momenta and refresh the velocities at once. Code that changes mass, inertia or momentum directly
 * leaves the velocities stale until the next refresh.
 */
#include "libs/physics/RigidBody.h"

#include <cmath>

namespace Physics {

namespace {

GVector3 MulSym(const GMatrix& w, const GVector3& v) {
  return GVector3(w.m[0][0] * v.x + w.m[0][1] * v.y + w.m[0][2] * v.z,
                  w.m[1][0] * v.x + w.m[1][1] * v.y + w.m[1][2] * v.z,
                  w.m[2][0] * v.x + w.m[2][1] * v.y + w.m[2][2] * v.z);
}

}  // namespace

BodyFrame::BodyFrame(const GVector3& position, const GVector3& yAxis, const GVector3& zAxis) {
  // The x axis has unit length only when y and z are perpendicular unit vectors. The quaternion is
  // not derived from this matrix.
  m_mMatrix.Set(yAxis ^ zAxis, yAxis, zAxis, GVector3(0.0f, 0.0f, 0.0f));
  m_vPosition = position;
}

void BodyFrame::Reset() {
  const GVector3 zero(0.0f, 0.0f, 0.0f);
  m_vPosition = zero;
  m_vVelocity = zero;
  m_vAcceleration = zero;
  m_vMomentum = zero;
  m_vAngularMomentum = zero;
  m_vAngularVelocity = zero;
  m_mMatrix.SetIdentity();
  m_qOrientation.SetRotIdentity();
}

// The result is written while r is still being read, so out and r must be different matrices.
void BuildWorldInertia(GMatrix& out, const GMatrix& r, const GVector3& d) {
  const float dk[3] = {d.x, d.y, d.z};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 3; ++k) sum += dk[k] * r.m[k][i] * r.m[k][j];
      out.m[i][j] = sum;
    }
    out.m[i][3] = 0.0f;
  }
  out.m[3][0] = out.m[3][1] = out.m[3][2] = 0.0f;
  out.m[3][3] = 1.0f;
}

RigidBody::RigidBody()
    : m_vForce(0.0f, 0.0f, 0.0f),
      m_vTorque(0.0f, 0.0f, 0.0f),
      m_fMass(1.0f),
      m_fInvMass(1.0f),
      m_vInvInertia(1.0f, 1.0f, 1.0f) {
  m_mInvInertiaWorld.SetIdentity();
}

void RigidBody::SetMass(float mass) {
  // The mass must not be zero. The inertias are per unit mass, so m_vInvInertia stays as it is.
  m_fMass = mass;
  m_fInvMass = 1.0f / mass;
}

void RigidBody::SetPitchInertia(float a, float b, float c, float base) {
  float inertia = c >= 0.1f ? base * (1.0f + a * b * b * (c - 0.1f)) : base;
  // A factor set that would make the inertia vanish or turn negative keeps
  // the base value instead of dividing by it.
  if (!(inertia > 0.0f)) inertia = base;
  if (!(inertia > 0.0f)) return;
  const float inv = 1.0f / inertia;
  const float ratio = m_vInvInertia.x / inv;
  // Going from inertia 6 to 2 gives a ratio of 1/3: two thirds of the pitch momentum goes, and L/3
  // over 2 is the same spin as L over 6.
  if (ratio < 1.0f) {
    const GVector3& x = XAxis();
    m_vAngularMomentum -= x * ((m_vAngularMomentum * x) * (1.0f - ratio));
  }
  m_vInvInertia.x = inv;
}

void RigidBody::RestorePitchInertia(float inertiaX) {
  const float product = m_vInvInertia.x * inertiaX;
  // Going from inertia 6 back to 2 gives a product of 1/3, so 0.7 x 2/3, about 47 %, of the pitch
  // momentum is removed and the spin still rises by a factor of 1.6.
  if (product < 1.0f) {
    const GVector3& x = XAxis();
    m_vAngularMomentum -= x * ((m_vAngularMomentum * x) * (0.7f * (1.0f - product)));
  }
  if (inertiaX > 0.0f) m_vInvInertia.x = 1.0f / inertiaX;
}

void RigidBody::RestorePitchInertiaAfterLift(float inertiaX, bool rearOnGround) {
  RestorePitchInertia(inertiaX);
  if (rearOnGround || !(inertiaX > 0.0f)) return;
  const GVector3& x = XAxis();
  const GVector3& z = ZAxis();
  const float spin = m_vAngularVelocity * x;
  // The spin the body will have after the next refresh; m_vAngularVelocity still holds the rate
  // from before the inertia changed.
  const float restored = (m_vAngularMomentum * x) * m_vInvInertia.x * m_fInvMass;
  float fade = 1.0f;
  if (std::fabs(restored) > 1e-6f) {
    // A spin of 1 against a restored rate of 2 gives 0.75; a restored rate near zero skips the
    // division and keeps full torque.
    fade = 1.0f - std::fabs(spin) / (2.0f * std::fabs(restored));
    if (fade < 0.0f) fade = 0.0f;
  }
  const float size = m_fMass * 50.0f * inertiaX * fade;
  const float roll = m_vAngularMomentum * z;
  m_vTorque += x * (spin < 0.0f ? -size : size);
  m_vTorque += z * (roll < 0.0f ? -size : size);
}

GVector3 RigidBody::LocalToWorldPoint(const GVector3& p) const {
  return XAxis() * p.x + YAxis() * p.y + ZAxis() * p.z + m_vPosition;
}

GVector3 RigidBody::LocalToWorldDirection(const GVector3& v) const {
  return XAxis() * v.x + YAxis() * v.y + ZAxis() * v.z;
}

GVector3 RigidBody::WorldToLocalDirection(const GVector3& v) const {
  return GVector3(XAxis() * v, YAxis() * v, ZAxis() * v);
}

GVector3 RigidBody::GetPointVelocity(const GVector3& worldPoint) const {
  return m_vVelocity + (m_vAngularVelocity ^ (worldPoint - m_vPosition));
}

BodyFrame RigidBody::GetPointFrame(const GVector3& localPoint) const {
  BodyFrame f;
  f.m_mMatrix = m_mMatrix;
  f.m_qOrientation = m_qOrientation;
  f.m_vPosition = LocalToWorldPoint(localPoint);
  f.m_vVelocity = GetPointVelocity(f.m_vPosition);
  f.m_vAngularVelocity = m_vAngularVelocity;
  return f;
}

// Needed after the matrix is edited directly, since UpdateVelocities rebuilds it from the
// quaternion and would lose the edit.
void RigidBody::SyncOrientationFromMatrix() { m_qOrientation.FromMatrix(m_mMatrix); }

void RigidBody::AddForceAtPoint(const GVector3& p, const GVector3& f) {
  m_vForce += f;
  m_vTorque += (p - m_vPosition) ^ f;
}

void RigidBody::ApplyImpulse(const GVector3& j, const GVector3& r) {
  m_vMomentum += j;
  // Here r is the lever from the body's centre, whereas AddForceAtPoint takes a world point.
  m_vAngularMomentum += r ^ j;
  UpdateVelocities();
}

void RigidBody::UpdateVelocities() {
  m_vVelocity = m_vMomentum * m_fInvMass;
  // The order matters: the matrix feeds the world inertia, which in turn gives the angular
  // velocity.
  m_qOrientation.ToMatrix(m_mMatrix);
  m_mMatrix.m[0][3] = m_mMatrix.m[1][3] = m_mMatrix.m[2][3] = 0.0f;
  m_mMatrix.m[3][0] = m_mMatrix.m[3][1] = m_mMatrix.m[3][2] = 0.0f;
  m_mMatrix.m[3][3] = 1.0f;
  BuildWorldInertia(m_mInvInertiaWorld, m_mMatrix, m_vInvInertia);
  m_vAngularVelocity = MulSym(m_mInvInertiaWorld, m_vAngularMomentum) * m_fInvMass;
}

void RigidBody::Integrate(float dt) {
  const float w = m_vAngularVelocity.Length();
  if (w > 0.0f) {
    const float h = 0.5f * dt;
    const float a = h * w;
    float s, c;
    // The quaternion needs the sine and cosine of half the turn; for small angles the series
    // avoids dividing by a tiny w, and Normalize removes the length error.
    if (a < 0.15f) {
      const float a2 = a * a;
      s = (1.0f - a2 / 6.0f) * h;
      c = 1.0f - a2 / 2.0f;
    } else {
      s = std::sin(a) / w;
      c = std::cos(a);
    }
    const GQuaternion step(m_vAngularVelocity.x * s, m_vAngularVelocity.y * s, m_vAngularVelocity.z * s, c);
    m_qOrientation.Rotate(step);
    m_qOrientation.Normalize();
  }
  m_vMomentum += m_vForce * dt;
  m_vAngularMomentum += m_vTorque * dt;
  // Taken after any ApplyImpulse has refreshed the velocity, so the acceleration leaves those
  // impulses out. The division below needs a nonzero dt.
  const GVector3 oldVelocity = m_vVelocity;
  UpdateVelocities();
  m_vAcceleration = (m_vVelocity - oldVelocity) / dt;
  // Uses the velocity just updated, not the old one.
  m_vPosition += m_vVelocity * dt;
  m_vForce = GVector3(0.0f, 0.0f, 0.0f);
  m_vTorque = GVector3(0.0f, 0.0f, 0.0f);
}

float RigidBody::K(const GVector3& r, const GVector3& n) const {
  const GVector3 rn = r ^ n;
  const float k = 1.0f + rn * MulSym(m_mInvInertiaWorld, rn);
  // The inertia term cannot be negative for valid inertias, so 1 is the floor; a NaN also ends up
  // as 1.
  return k > 1.0f ? k : 1.0f;
}

float RigidBody::GetStaticImpulse(const GVector3& r, const GVector3& n) const {
  const GVector3 vp = m_vVelocity + (m_vAngularVelocity ^ r);
  // The impulse along unit normal n that stops the point's motion along n: 200 kg moving at -3
  // with a central lever gives 600.
  return -(n * vp) / (m_fInvMass * K(r, n));
}

float RigidBody::GetImpulse(const GVector3& rA, const GVector3& rB, const GVector3& n, const RigidBody& b,
                            float e) const {
  const GVector3 vA = m_vVelocity + (m_vAngularVelocity ^ rA);
  const GVector3 vB = b.m_vVelocity + (b.m_vAngularVelocity ^ rB);
  // Meant as +n on this body and -n on b. Factor 1 cancels the relative normal speed: two 200 kg
  // bodies closing at 4 through their centres give 400, changing each by 2.
  return e * (n * (vB - vA)) / (b.m_fInvMass * b.K(rB, n) + m_fInvMass * K(rA, n));
}

GVector3 RigidBody::GetImpulseVector(const GVector3& rA, const GVector3& rB, const GVector3& n, const RigidBody& b,
                                     float e) const {
  return n * GetImpulse(rA, rB, n, b, e);
}

void RigidBody::SaveState(RigidBodyState& out) const {
  out.m_qOrientation = m_qOrientation;
  out.m_vPosition = m_vPosition;
  out.m_vAngularMomentum = m_vAngularMomentum;
  out.m_vMomentum = m_vMomentum;
  out.m_vForce = m_vForce;
  out.m_vTorque = m_vTorque;
  out.m_vInvInertia = m_vInvInertia;
}

void RigidBody::LoadState(const RigidBodyState& in) {
  m_qOrientation = in.m_qOrientation;
  m_vPosition = in.m_vPosition;
  m_vAngularMomentum = in.m_vAngularMomentum;
  m_vMomentum = in.m_vMomentum;
  m_vForce = in.m_vForce;
  m_vTorque = in.m_vTorque;
  m_vInvInertia = in.m_vInvInertia;
  // The snapshot holds neither velocities nor mass, so they are rebuilt here with the body's
  // current mass.
  UpdateVelocities();
}

}  // namespace Physics
