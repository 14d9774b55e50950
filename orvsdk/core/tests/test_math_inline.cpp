// The inline math forms give the very bits of the routines they stand for:
// poses blended or written in line must match poses made the plain way.
#include <gtest/gtest.h>

#include <cstring>

#include "orv/GMathInline.h"
#include "orv/GMathLib.h"

using namespace ORV;

namespace {

template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Unit and not quite unit rotations, a half turn, signed zeros, and large
// components of both signs beside small ones, where a sum taken in another
// order rounds differently.
const GQuaternion kRotations[] = {
    {0.0f, 0.0f, 0.0f, 1.0f},
    {-0.0f, 0.0f, -0.0f, 1.0f},
    {0.1f, -0.7f, 0.3f, 0.64031243f},
    {0.0f, 0.3f, 0.0f, 0.9f},
    {0.70710677f, 0.0f, 0.0f, -0.70710677f},
    {1.0f, 0.0f, 0.0f, 0.0f},
    {3e4f, -2e-3f, 7.0f, -1e-30f},
    {1e4f, -1e4f, 0.5f, 1e-3f},
    {1e4f, 1.0f, -1e4f, 3.0f},
};
const GVector3 kVectors[] = {
    {0.0f, 0.0f, 0.0f}, {-0.0f, 0.0f, -0.0f}, {1.0f, 2.0f, 3.0f}, {-0.25f, 1e6f, 3e-7f}, {0.1f, -0.2f, 0.3f},
    {1e4f, 1.0f, -1e4f},
};
const GVector3 kScales[] = {{1.0f, 1.0f, 1.0f}, {2.0f, 0.5f, 3.0f}, {-1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 0.0f}};

GMatrix Filled(float seed) {
  GMatrix m;
  for (int i = 0; i < 16; ++i) m.Data()[i] = seed * static_cast<float>(i * 7 % 11) - 0.3f * static_cast<float>(i);
  return m;
}

}  // namespace

TEST(MathInline, QuaternionProductAndRotationMatchTheRoutines) {
  for (const GQuaternion& a : kRotations) {
    for (const GQuaternion& b : kRotations) {
      GQuaternion plain;
      GMathQuaternionMultiply(plain, b, a);
      EXPECT_TRUE(SameBits(plain, GMathQuaternionHamilton(a, b)));
    }
    for (const GVector3& v : kVectors) {
      GVector3 plain = v;
      plain.Transform(a);
      EXPECT_TRUE(SameBits(plain, GMathVec3RotateInline(v, a))) << v.x << " " << a.x;
    }
  }
}

TEST(MathInline, PoseMatrixMatchesTheTransformation) {
  for (const GQuaternion& q : kRotations) {
    GMatrix plain, fast;
    GMathMatrixRotationQuaternion(plain, q);
    GMathMatrixRotationQuaternionInline(fast, q);
    EXPECT_TRUE(SameBits(plain, fast));
    for (const GVector3& s : kScales)
      for (const GVector3& t : kVectors) {
        GMathMatrixTransformation(plain, &s, &q, &t);
        fast = Filled(9.0f);  // every element is written
        GMathMatrixTransformationInline(fast, s, q, t);
        EXPECT_TRUE(SameBits(plain, fast)) << s.x << " " << t.x << " " << q.x;
      }
  }
}

TEST(MathInline, ProductMatchesTheMultiplyEvenInPlace) {
  const GMatrix cases[] = {Filled(0.5f), Filled(-3.0f), GMatrix(IdentityFlag), GMatrix(NullFlag)};
  for (const GMatrix& a : cases)
    for (const GMatrix& b : cases) {
      GMatrix plain, fast;
      GMathMatrixMultiply(plain, a, b);
      GMathMatrixMultiplyInline(fast, a, b);
      EXPECT_TRUE(SameBits(plain, fast));
      GMatrix left = a;
      GMathMatrixMultiplyInline(left, left, b);
      EXPECT_TRUE(SameBits(plain, left)) << "output aliasing the left input";
    }
}
