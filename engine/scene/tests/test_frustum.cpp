// Frustum set-up, orientation fix-ups, transforms and the sphere and box
// classifications.
#include <gtest/gtest.h>

#include "engine/scene/AABoundingBox.h"
#include "engine/scene/BoundingSphere.h"
#include "engine/scene/Frustum.h"

namespace ORV {
namespace frustum_test {
namespace {

const eCoordSystemType kType0 = static_cast<eCoordSystemType>(0);
// The tests use the two coordinate system types by raw value. The perspective test expects the
// same planes from both.
const eCoordSystemType kType1 = static_cast<eCoordSystemType>(1);

// The planes a point lies outside of (positive value), as a bit set by index.
unsigned OutsideMask(const CFrustum& f, const GVector3& p) {
  // Normals point out of the volume, and a point exactly on a plane counts as inside because the
  // test is strictly greater than zero. Bit i belongs to slot i, so a mask can be compared with 1u
  // << CFrustum::RIGHT and the like.
  unsigned mask = 0;
  for (unsigned i = 0; i < 6; ++i)
    if (f.GetPlanes()[i].GetDot4(p) > 0.0f) mask |= 1u << i;
  return mask;
}

TEST(Frustum, PerspectiveSetupAndSides) {
  // The order is left, right, top, bottom, near, far. The sides are given at the near distance 1,
  // so at z = 50 the volume reaches 50 to each side.
  const SFrustumParams p(-1, 1, 1, -1, 1, 100);
  CFrustum f0, f1;
  f0.SetupPerspective(p, kType0);
  f1.SetupPerspective(p, kType1);
  for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(f0.GetPlanes()[i], f1.GetPlanes()[i]) << i;

  // Each outside point violates exactly one plane: x = 60 at z = 50 is past the side at 50 but
  // within top, bottom, near and far. A swapped or flipped plane therefore changes the mask.
  const struct {
    GVector3 point;
    unsigned outside;
  } cases[] = {
      {{0, 0, 50}, 0},
      {{0, 0, 0.5f}, 1u << CFrustum::NEAR_PLANE},
      {{60, 0, 50}, 1u << CFrustum::RIGHT},
      {{-60, 0, 50}, 1u << CFrustum::LEFT},
      {{0, 60, 50}, 1u << CFrustum::TOP},
      {{0, 0, 150}, 1u << CFrustum::FAR_PLANE},
  };
  for (const auto& c : cases) EXPECT_EQ(c.outside, OutsideMask(f0, c.point)) << c.point.x << "," << c.point.z;

  // x pointing to the left: left and right exchange places.
  CFrustum mirrored;
  mirrored.SetupPerspective(SFrustumParams(1, -1, 1, -1, 1, 100), kType0);
  EXPECT_EQ(1u << CFrustum::LEFT, OutsideMask(mirrored, GVector3(60, 0, 50)));
  // The stored squared lengths must still match their planes after the sides have been exchanged.
  for (unsigned i = 0; i < 6; ++i)
    EXPECT_FLOAT_EQ(mirrored.GetPlanes()[i].GetNormalLength2(), mirrored.GetNormalLength2()[i]);

  // Near beyond far: the space between them is still inside.
  CFrustum swapped;
  swapped.SetupPerspective(SFrustumParams(-1, 1, 1, -1, 100, 1), kType0);
  EXPECT_EQ(0u, OutsideMask(swapped, GVector3(0, 0, 50)));
}

TEST(Frustum, OrthogonalSetup) {
  CFrustum f;
  // The sides do not widen with depth here, so x = 11 is outside the limit of 10 whatever its z.
  f.SetupOrthogonal(SFrustumParams(-10, 10, 5, -5, 0, 1), kType1);
  EXPECT_EQ(0u, OutsideMask(f, GVector3(9, -4, 0.5f)));
  EXPECT_EQ(1u << CFrustum::RIGHT, OutsideMask(f, GVector3(11, 0, 0.5f)));
  EXPECT_EQ(1u << CFrustum::BOTTOM, OutsideMask(f, GVector3(0, -6, 0.5f)));
}

TEST(Frustum, SixPlaneConstructorStoresInSlotOrder) {
  // Every plane has a different length, so one stored in the wrong slot cannot go unnoticed.
  const GPlane l(1, 0, 0, 1), r(2, 0, 0, 2), t(3, 0, 0, 3), b(4, 0, 0, 4), n(5, 0, 0, 5), fa(6, 0, 0, 6);
  const CFrustum f(l, r, t, b, n, fa);
  EXPECT_EQ(n, f.GetNearPlane());
  EXPECT_EQ(l, f.GetLeftPlane());
  EXPECT_EQ(r, f.GetRightPlane());
  EXPECT_EQ(fa, f.GetFarPlane());
  EXPECT_EQ(b, f.GetBottomPlane());
  EXPECT_EQ(t, f.GetTopPlane());
  // Slot 0 holds the near plane, although it is the fifth argument; its normal (5,0,0) has the
  // squared length 25.
  EXPECT_FLOAT_EQ(25.0f, f.GetNormalLength2()[0]);
  SFrustumPlanes record;
  f.ToRecord(record);
  const CFrustum back(record);
  for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(f.GetPlanes()[i], back.GetPlanes()[i]);
}

TEST(Frustum, SphereClassifications) {
  CFrustum f;
  f.SetupPerspective(SFrustumParams(-1, 1, 1, -1, 1, 100), kType0);
  const struct {
    const char* what;
    GVector3 centre;
    int result;
  } cases[] = {
      {"0.5 outside the near plane", {0, 0, 0.5f}, CFrustum::INTERSECTING},
      {"1.5 outside the near plane", {0, 0, -0.5f}, CFrustum::OUTSIDE},
      {"entirely within", {0, 0, 50}, CFrustum::INSIDE},
  };
  // The normalised test needs planes of unit length, so it gets a normalised copy while f keeps
  // its raw planes for the other test.
  CFrustum normalised = f;
  normalised.Normalize();
  for (const auto& c : cases) {
    const CBoundingSphere s(c.centre, 1);
    EXPECT_EQ(c.result, s.CalculateCollision(f)) << c.what;
    EXPECT_EQ(c.result, s.CalculateCollisionNormalized(normalised)) << c.what;
  }
  // Touching the near plane from inside: crossing without normalisation,
  // inside with it.
  const CBoundingSphere touching(GVector3(0, 0, 2), 1);
  // The centre at z = 2 lies exactly one radius from the near plane at z = 1, so the two tests
  // differ only in how they treat equality.
  EXPECT_EQ(CFrustum::INTERSECTING, touching.CalculateCollision(normalised));
  EXPECT_EQ(CFrustum::INSIDE, touching.CalculateCollisionNormalized(normalised));
}

TEST(Frustum, ScaledTransformKeepsTheUnnormalisedTestRight) {
  CFrustum f;
  f.SetupPerspective(SFrustumParams(-1, 1, 1, -1, 1, 100), kType0);
  GMatrix scale(IdentityFlag);
  scale.ApplyScale(GVector3(2, 2, 2));
  f.Transform(scale);
  // The volume doubled: z from 2 to 200.
  EXPECT_EQ(CFrustum::INSIDE, CBoundingSphere(GVector3(0, 0, 150), 1).CalculateCollision(f));
  // The near plane is now at z = 2: a centre at 2.5 is 0.5 within it, less than the radius, and
  // one at 0.5 is 1.5 outside.
  EXPECT_EQ(CFrustum::INTERSECTING, CBoundingSphere(GVector3(0, 0, 2.5f), 1).CalculateCollision(f));
  EXPECT_EQ(CFrustum::OUTSIDE, CBoundingSphere(GVector3(0, 0, 0.5f), 1).CalculateCollision(f));
  // The unnormalised sphere test relies on the stored squared length, so a scaling transform has
  // to renew it along with the plane.
  EXPECT_FLOAT_EQ(f.GetPlanes()[0].GetNormalLength2(), f.GetNormalLength2()[0]);

  GMatrix move(IdentityFlag);
  move.SetTranslation(GVector3(0, 0, 10));
  CFrustum g;
  g.SetupPerspective(SFrustumParams(-1, 1, 1, -1, 1, 100), kType0);
  // The move by 10 puts the near plane at z = 11 and the far plane at 110, so a sphere at z = 5 is
  // now outside.
  g.TransformON(move);
  EXPECT_EQ(CFrustum::OUTSIDE, CBoundingSphere(GVector3(0, 0, 5), 1).CalculateCollision(g));
  EXPECT_EQ(CFrustum::INSIDE, CBoundingSphere(GVector3(0, 0, 50), 1).CalculateCollision(g));
}

TEST(Frustum, BoxClassification) {
  CFrustum f;
  f.SetupPerspective(SFrustumParams(-1, 1, 1, -1, 1, 100), kType0);
  EXPECT_EQ(CFrustum::INSIDE, CAABoundingBox(GVector3(0, 0, 50), 2, 2, 2).CalculateCollision(f));
  // The box is centred on the near plane, so it has corners on both sides of it.
  EXPECT_EQ(CFrustum::INTERSECTING, CAABoundingBox(GVector3(0, 0, 1), 2, 2, 2).CalculateCollision(f));
  EXPECT_EQ(CFrustum::OUTSIDE, CAABoundingBox(GVector3(200, 0, 50), 2, 2, 2).CalculateCollision(f));
  EXPECT_EQ(CFrustum::OUTSIDE, CAABoundingBox(GVector3(0, 0, -5), 2, 2, 2).CalculateCollision(f));
}

}  // namespace
}  // namespace frustum_test
}  // namespace ORV
