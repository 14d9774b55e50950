// Oriented boxes and the covariance fit.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/scene/CovarianceAxes.h"
#include "engine/scene/Frustum.h"
#include "engine/scene/OOBoundingBox.h"

namespace ORV {
namespace {

// The product of two vectors is their dot product. Its absolute value is used because an axis may
// point either way and still be right.
void ExpectParallel(const GVector3& expected, const GVector3& actual) {
  const float c = std::fabs(expected.Normalized() * actual.Normalized());
  EXPECT_NEAR(1.0f, c, 1e-4f) << actual.x << "," << actual.y << "," << actual.z;
}

// Compares any two vectors by component, centres and points as well as half dimensions.
void ExpectBoxNear(const GVector3& expected, const GVector3& actual, float tolerance = 1e-5f) {
  EXPECT_NEAR(expected.x, actual.x, tolerance);
  EXPECT_NEAR(expected.y, actual.y, tolerance);
  EXPECT_NEAR(expected.z, actual.z, tolerance);
}

TEST(CovarianceAxes, PointsAlongTheDiagonal) {
  std::vector<GVector3> points;
  for (int i = -5; i <= 5; ++i) {
    points.push_back(GVector3(i + 0.5f, i - 0.5f, 0));  // spread 10 along x = y, 1 across
    points.push_back(GVector3(i - 0.5f, i + 0.5f, 0));
  }
  CCovarianceAxes axes;
  axes.Accumulate(points.data(), static_cast<unsigned>(points.size()));
  GVector3 centroid;
  // The points come in mirrored pairs and i runs evenly from -5 to 5, so they average to the
  // origin.
  ASSERT_TRUE(axes.CalculateOnCentroid(&centroid));
  ExpectBoxNear(GVector3(0, 0, 0), centroid);
  // The last axis belongs to the largest eigenvalue, the direction of widest spread, and the first
  // to a smaller one.
  ExpectParallel(GVector3(1, 1, 0), axes.GetLastAxis());
  ExpectParallel(GVector3(1, -1, 0), axes.GetFirstAxis());
  EXPECT_GT(axes.GetLastEigVal(), axes.GetFirstEigVal());

  COOBoundingBox box;
  box.Fit(points.data(), static_cast<unsigned>(points.size()));
  // The box takes the widest direction as its Y axis. The points are flat in z, which leaves that
  // direction for the Z axis.
  ExpectParallel(GVector3(1, 1, 0), box.GetYAxis());
  ExpectParallel(GVector3(0, 0, 1), box.GetZAxis());
  for (const GVector3& p : points) {
    GVector3 q = p - box.GetCenter();
    // Projecting the offset from the centre onto an axis gives the distance to hold against the
    // half dimension; the margin absorbs rounding.
    EXPECT_LE(std::fabs(q * box.GetXAxis()), box.GetHalfDimensions().x + 1e-4f);
    EXPECT_LE(std::fabs(q * box.GetYAxis()), box.GetHalfDimensions().y + 1e-4f);
  }
}

TEST(CovarianceAxes, SquareCornersGiveADoubleRoot) {
  const GVector3 corners[] = {{1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}};
  CCovarianceAxes axes;
  axes.Accumulate(corners, 4);
  ASSERT_TRUE(axes.CalculateOnCentroid());
  // In a double root any pair of perpendicular axes in the plane would solve the problem, so this
  // fixes which pair is returned.
  ExpectParallel(GVector3(0, 1, 0), axes.GetLastAxis());
  ExpectParallel(GVector3(1, 0, 0), axes.GetFirstAxis());
  // The four squared x values add up to 4, and so do the y values. The sums are not divided by the
  // number of points, or this would be 1.
  EXPECT_NEAR(4.0f, axes.GetLastEigVal(), 1e-4f);
  EXPECT_NEAR(4.0f, axes.GetFirstEigVal(), 1e-4f);
}

TEST(CovarianceAxes, DegenerateSetsGiveIdentityAxesAndEnclosingBoxes) {
  const struct {
    const char* what;
    std::vector<GVector3> points;
  } cases[] = {
      {"one point", {{3, 4, 5}}},
      {"equal points", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}},
      {"cube corners (three equal eigenvalues)",
       {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}}},
  };
  for (const auto& c : cases) {
    COOBoundingBox box;
    box.Fit(c.points.data(), static_cast<unsigned>(c.points.size()));
    const GMatrix& f = box.GetFrame();
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) ASSERT_TRUE(std::isfinite(f.m[r][k])) << c.what;
    EXPECT_NEAR(1.0f, box.GetXAxis().Length(), 1e-5f) << c.what;
    EXPECT_NEAR(0.0f, box.GetXAxis() * box.GetYAxis(), 1e-5f) << c.what;
    // The box may be larger than needed, but it must hold every point, even where its half
    // dimensions are zero.
    for (const GVector3& p : c.points) {
      const GVector3 q = p - box.GetCenter();
      EXPECT_LE(std::fabs(q * box.GetXAxis()), box.GetHalfDimensions().x + 1e-4f) << c.what;
      EXPECT_LE(std::fabs(q * box.GetYAxis()), box.GetHalfDimensions().y + 1e-4f) << c.what;
      EXPECT_LE(std::fabs(q * box.GetZAxis()), box.GetHalfDimensions().z + 1e-4f) << c.what;
    }
  }
  CCovarianceAxes single;
  single.Accumulate(GVector3(2, 2, 2));
  // The false result only says that no axes could be derived. They are still set to usable
  // defaults, as the next lines check.
  EXPECT_FALSE(single.CalculateOnCentroid());
  EXPECT_EQ(GVector3(1, 0, 0), single.GetFirstAxis());
  EXPECT_EQ(GVector3(0, 1, 0), single.GetLastAxis());
}

TEST(OOBoundingBox, GrowCornersAndCollisions) {
  COOBoundingBox box(GMatrix(IdentityFlag), 2, 2, 2);
  // Sizes are full lengths, so x covers -1 to 1. Taking in x = 3 makes it -1 to 3: half dimension
  // 2, centre 1.
  box.Grow(GVector3(3, 0, 0));
  ExpectBoxNear(GVector3(2, 1, 1), box.GetHalfDimensions());
  ExpectBoxNear(GVector3(1, 0, 0), box.GetCenter());

  const COOBoundingBox sized(GMatrix(IdentityFlag), 2, 4, 6);
  GVector3 corners[8];
  sized.FillVertices(corners);
  // The half dimensions are 1, 2 and 3, and corner 0 is the minimum on all axes. This order is
  // part of what callers see.
  EXPECT_EQ(GVector3(1, 2, -3), corners[2]);
  EXPECT_EQ(GVector3(-1, -2, -3), corners[0]);
  // A point exactly on a corner counts as inside.
  EXPECT_TRUE(sized.IsInternal(GVector3(1, 2, 3)));
  EXPECT_FLOAT_EQ(48.0f, sized.GetVolume());

  GMatrix at(IdentityFlag);
  at.SetTranslation(GVector3(2, 0, 0));
  const COOBoundingBox unit(GMatrix(IdentityFlag), 2, 2, 2);
  EXPECT_TRUE(unit.IsColliding(COOBoundingBox(at, 2, 2, 2)));  // touching
  at.SetTranslation(GVector3(2.01f, 0, 0));
  EXPECT_FALSE(unit.IsColliding(COOBoundingBox(at, 2, 2, 2)));
  // A box turned 45 degrees about z reaches further along x.
  GMatrix turned;
  turned.BuildRotationOnZAxisRad(0.7853982f);
  turned.SetTranslation(GVector3(2.3f, 0, 0));
  // The turned box reaches about 1.414 from its centre, to x = 0.886, and so enters the unit box
  // that ends at 1. Unturned it would start at 1.3 and miss.
  EXPECT_TRUE(unit.IsColliding(COOBoundingBox(turned, 2, 2, 2)));
  // The plane x = 1 touches the face, which counts as a collision; x = 2 is clear of the box.
  EXPECT_TRUE(unit.IsColliding(GPlane(1, 0, 0, -1)));
  EXPECT_FALSE(unit.IsColliding(GPlane(1, 0, 0, -2)));
}

TEST(OOBoundingBox, LinesTransformsAndFrustum) {
  GMatrix frame;
  frame.BuildRotationOnZAxisRad(1.5707964f);  // x axis along world y
  frame.SetTranslation(GVector3(0, 0, 10));
  const COOBoundingBox box(frame, 4, 2, 2);  // 4 long along world y
  float t0, t1;
  ASSERT_TRUE(box.GetLineIntersectionV(t0, t1, GVector3(0, -5, 10), GVector3(0, 1, 0)));
  // The box covers y from -2 to 2. Starting at y = -5 with a unit direction, the line enters after
  // 3 and leaves after 7.
  EXPECT_NEAR(3.0f, t0, 1e-4f);
  EXPECT_NEAR(7.0f, t1, 1e-4f);
  GVector3 p0, p1;
  ASSERT_TRUE(box.GetSegmentIntersectionP(p0, p1, GVector3(0, 0, 0), GVector3(0, 0, 20)));
  ExpectBoxNear(GVector3(0, 0, 9), p0, 1e-4f);
  ExpectBoxNear(GVector3(0, 0, 11), p1, 1e-4f);
  // The ray starts beyond the box and points away; a hit behind the start does not count.
  EXPECT_FALSE(box.GetRayIntersectionV(t0, t1, GVector3(0, 0, 20), GVector3(0, 0, 1)));

  COOBoundingBox moved = box;
  GMatrix shift(IdentityFlag);
  shift.SetTranslation(GVector3(5, 0, 0));
  moved.Transform(shift);
  ExpectBoxNear(GVector3(5, 0, 10), moved.GetCenter());
  // Applying the inverse of the same shift has to bring the box back to where it was.
  moved.InvTransform(shift);
  ExpectBoxNear(GVector3(0, 0, 10), moved.GetCenter());

  CFrustum f;
  f.SetupPerspective(SFrustumParams(-1, 1, 1, -1, 1, 100), static_cast<eCoordSystemType>(0));
  // The view looks along +z from 1 to 100. This box lies at z from 9 to 11 and is well inside,
  // while the one at the origin reaches just to the near plane at z = 1 and counts as
  // intersecting.
  EXPECT_EQ(CFrustum::INSIDE, box.CalculateCollision(f));
  EXPECT_EQ(CFrustum::INTERSECTING, COOBoundingBox(GMatrix(IdentityFlag), 2, 2, 2).CalculateCollision(f));
  GMatrix behind(IdentityFlag);
  behind.SetTranslation(GVector3(0, 0, -10));
  EXPECT_EQ(CFrustum::OUTSIDE, COOBoundingBox(behind, 2, 2, 2).CalculateCollision(f));
}

}  // namespace
}  // namespace ORV
