// The collision box readers over corner lists: which shapes each reader
// takes, the order of the corners it gives, and that a refused shape
// leaves the output untouched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamelib/racerender/bikes/BikeCollisionShape.h"

namespace {

using ORV::GVector3;

// The corners of a box x in {-w, w}, z in {-l, l} at each height, every
// corner listed `copies` times (a mesh repeats them per face).
std::vector<GVector3> Layers(std::initializer_list<float> heights, int copies, float w = 0.3f, float l = 1.0f) {
  std::vector<GVector3> v;
  for (int c = 0; c < copies; ++c)
    for (float y : heights)
      for (float x : {-w, w})
        for (float z : {-l, l}) v.emplace_back(x, y, z);
  return v;
}

bool Same(const GVector3& a, const GVector3& b) { return (a - b).Length2() < 1e-10f; }

TEST(BikeCollisionShapeTest, EachReaderTakesOnlyItsShape) {
  std::vector<GVector3> thirteen = Layers({0.0f, 0.5f, 1.2f}, 1);
  thirteen.emplace_back(0.0f, 3.0f, 0.0f);
  std::vector<GVector3> nearCopies = Layers({0.0f, 0.5f, 1.2f}, 1);
  for (GVector3 p : Layers({0.0f, 0.5f, 1.2f}, 1)) nearCopies.push_back(p + GVector3(0.005f, 0.0f, 0.0f));
  // Two corners in one octant: the top front right corner pulled back.
  std::vector<GVector3> skewed = Layers({0.0f, 1.0f}, 1);
  skewed[7] = GVector3(0.3f, 1.0f, -0.5f);
  const struct Case {
    const char* name;
    std::vector<GVector3> vertices;
    bool box12, box8;
  } cases[] = {
      {"12 corners repeated per face", Layers({0.0f, 0.5f, 1.2f}, 2), true, false},
      {"12 corners within the duplicate tolerance", nearCopies, true, false},
      {"plain box, 8 corners", Layers({0.0f, 1.0f}, 3), false, true},
      {"skewed box, two in one octant", skewed, false, false},
      {"13 corners", thirteen, false, false},
      {"no vertices", {}, false, false},
      {"a single point", {GVector3(1.0f, 2.0f, 3.0f)}, false, false},
  };
  const GVector3 sentinel(9.0f, 9.0f, 9.0f);
  for (const Case& c : cases) {
    GVector3 out12[12], out8[8];
    for (GVector3& p : out12) p = sentinel;
    for (GVector3& p : out8) p = sentinel;
    EXPECT_EQ(c.box12, BikeCollisionShape::Box12FromVertices(c.vertices.data(), c.vertices.size(), out12)) << c.name;
    EXPECT_EQ(c.box8, BikeCollisionShape::Box8FromVertices(c.vertices.data(), c.vertices.size(), out8)) << c.name;
    if (!c.box12) {
      for (const GVector3& p : out12) EXPECT_TRUE(Same(sentinel, p)) << c.name;
    }
    if (!c.box8) {
      for (const GVector3& p : out8) EXPECT_TRUE(Same(sentinel, p)) << c.name;
    }
  }
}

TEST(BikeCollisionShapeTest, TwelveCornersComeMiddleBottomTopEachRearLeftFirst) {
  // Listed in a scrambled order: the reader sorts them.
  std::vector<GVector3> v = Layers({1.2f, 0.0f, 0.5f}, 1);
  std::swap(v[1], v[10]);
  std::swap(v[3], v[6]);
  GVector3 out[12];
  ASSERT_TRUE(BikeCollisionShape::Box12FromVertices(v.data(), v.size(), out));
  const float heights[3] = {0.5f, 0.0f, 1.2f};
  const GVector3 corners[4] = {{-0.3f, 0, -1.0f}, {0.3f, 0, -1.0f}, {-0.3f, 0, 1.0f}, {0.3f, 0, 1.0f}};
  for (int layer = 0; layer < 3; ++layer)
    for (int k = 0; k < 4; ++k) {
      const GVector3 want(corners[k].x, heights[layer], corners[k].z);
      EXPECT_TRUE(Same(want, out[layer * 4 + k])) << "layer " << layer << " corner " << k;
    }
}

TEST(BikeCollisionShapeTest, EightCornersComeTopThenBottomByOctant) {
  const std::vector<GVector3> v = Layers({0.0f, 1.0f}, 1);
  GVector3 out[8];
  ASSERT_TRUE(BikeCollisionShape::Box8FromVertices(v.data(), v.size(), out));
  const GVector3 want[8] = {{-0.3f, 1, -1}, {0.3f, 1, -1}, {-0.3f, 1, 1}, {0.3f, 1, 1},
                            {-0.3f, 0, -1}, {0.3f, 0, -1}, {-0.3f, 0, 1}, {0.3f, 0, 1}};
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(Same(want[i], out[i])) << i;
}

TEST(BikeCollisionShapeTest, CornersOnTheCentrePlanes) {
  // Each shape puts one corner exactly on a centre plane (the mean of the
  // eight): in y it counts as bottom and in z as rear, where another
  // corner already is; in x it counts as right, where the slot is free.
  // Values chosen so that the mean is exact in floats.
  const struct Case {
    const char* name;
    std::vector<GVector3> v;
    bool ok;
    int slot;  // where the corner on the plane lands when ok
  } cases[] = {
      {"y on the plane",
       {{-1, 0, -1}, {1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {-1, 7, -1}, {1, 7, -1}, {-1, 7, 1}, {1, 3, 1}},
       false, -1},
      {"x on the plane",
       {{-3, 0, -1}, {4, 0, -1}, {-3, 0, 1}, {4, 0, 1}, {-3, 2, -1}, {4, 2, -1}, {-3, 2, 1}, {0, 2, 1}},
       true, 3},
      {"z on the plane",
       {{-1, 0, -3}, {1, 0, -3}, {-1, 0, 4}, {1, 0, 4}, {-1, 2, -3}, {1, 2, -3}, {-1, 2, 4}, {1, 2, 0}},
       false, -1},
  };
  for (const Case& c : cases) {
    GVector3 out[8];
    EXPECT_EQ(c.ok, BikeCollisionShape::Box8FromVertices(c.v.data(), c.v.size(), out)) << c.name;
    if (c.ok) {
      EXPECT_TRUE(Same(c.v[7], out[c.slot])) << c.name;
    }
  }
}

}  // namespace
