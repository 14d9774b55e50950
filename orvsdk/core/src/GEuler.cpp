// Euler angles in six rotation orders. Every builder runs the yaw-pitch-roll
// builder (roll about Z, pitch about X, yaw about Y) with its arguments
// permuted and negated and then permutes the quaternion's axes; every
// conversion back permutes the quaternion, applies the XYZ rule and permutes
// the angles back. Animation data was authored against exactly these rules.
#include <algorithm>
#include <cmath>

#include "orv/GEuler.h"
#include "orv/GMathLib.h"

namespace ORV {

namespace {

GQuaternion YawPitchRoll(float yaw, float pitch, float roll) {
  GQuaternion q;
  return GMathQuaternionRotationYawPitchRoll(q, yaw, pitch, roll);
}

float Clamp1(float v) { return std::clamp(v, -1.0f, 1.0f); }

// The XYZ rule, with the pole branch where the middle angle reaches +-pi/2.
GVector3 ToEulerXYZ(float x, float y, float z, float w) {
  // For a unit quaternion s is the sine of the middle angle. The limit of 0.99995 lies about 0.01
  // radians short of the pole. A NaN s fails both comparisons and takes the pole branch too.
  const float s = 2.0f * (w * y - x * z);
  const float kLimit = 0.99995f;
  if (s >= -kLimit && s <= kLimit) {
    return GVector3(std::atan2(Clamp1(2.0f * (w * x + y * z)), Clamp1(1.0f - 2.0f * (x * x + y * y))),
                    std::asin(s),
                    std::atan2(Clamp1(2.0f * (w * z + x * y)), Clamp1(1.0f - 2.0f * (y * y + z * z))));
  }
  // At the pole the first and last axes line up, so only one combined angle can be recovered. It
  // goes into x, and z becomes 0: with y at +pi/2, x = 0.3 and z = 0.1 come back as x = 0.2; with
  // y at -pi/2 they come back as x = 0.4.
  return GVector3(std::atan2(Clamp1(2.0f * (w * x - y * z)), Clamp1(1.0f - 2.0f * (x * x + z * z))),
                  std::asin(Clamp1(s)), 0.0f);
}

}  // namespace

// Swapping x and y mirrors the axes, which reverses the order of the three turns: X is applied
// first and Z last.
GQuaternion& GQuaternion::BuildRotationRadXYZ(const GVector3& a) {
  const GQuaternion q = YawPitchRoll(a.x, a.y, a.z);
  Set(q.y, q.x, q.z, q.w);
  return *this;
}

// The yaw gets the negated x angle and the minus on q.y undoes it, so a.x alone ends as +sin(a.x /
// 2) in x.
GQuaternion& GQuaternion::BuildRotationRadXZY(const GVector3& a) {
  const GQuaternion q = YawPitchRoll(-a.x, a.z, a.y);
  Set(-q.y, q.z, q.x, q.w);
  return *this;
}

GQuaternion& GQuaternion::BuildRotationRadYXZ(const GVector3& a) {
  const GQuaternion q = YawPitchRoll(a.y, -a.x, a.z);
  Set(-q.x, q.y, q.z, q.w);
  return *this;
}

GQuaternion& GQuaternion::BuildRotationRadYZX(const GVector3& a) {
  const GQuaternion q = YawPitchRoll(a.y, a.z, a.x);
  Set(q.z, q.y, q.x, q.w);
  return *this;
}

GQuaternion& GQuaternion::BuildRotationRadZXY(const GVector3& a) {
  *this = YawPitchRoll(a.y, a.x, a.z);
  return *this;
}

// This permutation turns the axes without mirroring them, so the builder's own order is kept and
// runs Z, Y, X.
GQuaternion& GQuaternion::BuildRotationRadZYX(const GVector3& a) {
  const GQuaternion q = YawPitchRoll(-a.x, a.y, a.z);
  Set(-q.y, q.x, q.z, q.w);
  return *this;
}

void GQuaternion::ToEulerRadXYZ(GVector3& out) const { out = ToEulerXYZ(x, y, z, w); }

// The Z angle is the middle one here, so it is the one limited to +-pi/2. The minus on e.x undoes
// the -y passed in.
void GQuaternion::ToEulerRadXZY(GVector3& out) const {
  const GVector3 e = ToEulerXYZ(-y, z, x, w);
  out.Set(e.z, -e.x, e.y);
}

void GQuaternion::ToEulerRadYXZ(GVector3& out) const {
  const GVector3 e = ToEulerXYZ(y, -x, z, w);
  out.Set(-e.y, e.x, e.z);
}

void GQuaternion::ToEulerRadYZX(GVector3& out) const {
  const GVector3 e = ToEulerXYZ(x, z, y, w);
  out.Set(e.x, e.z, e.y);
}

void GQuaternion::ToEulerRadZXY(GVector3& out) const {
  const GVector3 e = ToEulerXYZ(y, x, z, w);
  out.Set(e.y, e.x, e.z);
}

void GQuaternion::ToEulerRadZYX(GVector3& out) const {
  const GVector3 e = ToEulerXYZ(z, y, -x, w);
  out.Set(-e.z, e.y, e.x);
}

// The index is the rotation order. Both tables must list the orders in the same slots, or angles
// would not survive a round trip.
const EulerToQuaternionFunc g_apEulerToQuaternion[ROTATIONORDER_COUNT] = {
    &GQuaternion::BuildRotationRadXYZ, &GQuaternion::BuildRotationRadXZY, &GQuaternion::BuildRotationRadYXZ,
    &GQuaternion::BuildRotationRadYZX, &GQuaternion::BuildRotationRadZXY, &GQuaternion::BuildRotationRadZYX,
};

const QuaternionToEulerFunc g_apQuaternionToEuler[ROTATIONORDER_COUNT] = {
    &GQuaternion::ToEulerRadXYZ, &GQuaternion::ToEulerRadXZY, &GQuaternion::ToEulerRadYXZ,
    &GQuaternion::ToEulerRadYZX, &GQuaternion::ToEulerRadZXY, &GQuaternion::ToEulerRadZYX,
};

GQuaternion EulerToQuaternion(int order, const GVector3& angles) {
  // A negative order wraps to a huge unsigned value, so one test covers both ends of the range;
  // order -1 is handled as XYZ.
  const unsigned index = static_cast<unsigned>(order) < ROTATIONORDER_COUNT ? static_cast<unsigned>(order) : 0u;
  GQuaternion q;
  (q.*g_apEulerToQuaternion[index])(angles);
  return q;
}

GVector3 QuaternionToEuler(int order, const GQuaternion& q) {
  const unsigned index = static_cast<unsigned>(order) < ROTATIONORDER_COUNT ? static_cast<unsigned>(order) : 0u;
  GVector3 e;
  (q.*g_apQuaternionToEuler[index])(e);
  return e;
}

}  // namespace ORV
