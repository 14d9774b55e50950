// The radar map writer: the lap fitted into the picture and drawn as a
// road, the map file read back as written, and the lines it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gamelib/hud/gadgets/CKD_TrackMapWriter.h"

namespace {

// A square lap of 100 m sides, a point every 10 m, away from the origin.
std::vector<ORV::GVector3> SquareLap() {
  // Forty points, each corner once: x runs from 50 to 150 and z from -20 to 80. The last point is
  // (50, 0, -10), so the lap is left open and the first point is not repeated.
  std::vector<ORV::GVector3> line;
  const float x0 = 50.0f, z0 = -20.0f;
  for (int i = 0; i < 10; ++i) line.emplace_back(x0 + 10.0f * i, 0.0f, z0);
  for (int i = 0; i < 10; ++i) line.emplace_back(x0 + 100.0f, 0.0f, z0 + 10.0f * i);
  for (int i = 0; i < 10; ++i) line.emplace_back(x0 + 100.0f - 10.0f * i, 0.0f, z0 + 100.0f);
  for (int i = 0; i < 10; ++i) line.emplace_back(x0, 0.0f, z0 + 100.0f - 10.0f * i);
  return line;
}

// Row-vector product on the ground plane: the picture's x comes from matrix column 0 and its y
// from column 2. Row 1, the height, is left out because the lap lies at height 0.
void MapPoint(const SKD_ZOGOTrackMapRecord& r, const ORV::GVector3& p, float* x, float* y) {
  *x = p.x * r.transform.m[0][0] + p.z * r.transform.m[2][0] + r.transform.m[3][0];
  *y = p.x * r.transform.m[0][2] + p.z * r.transform.m[2][2] + r.transform.m[3][2];
}

TEST(TrackMapWriter, TheLapFitsThePictureAsARoadAndTheFileReadsBack) {
  const std::vector<ORV::GVector3> lap = SquareLap();
  SKD_ZOGOTrackMapRecord record;
  std::vector<uint32_t> argb;
  std::string error;
  ASSERT_TRUE(CKD_TrackMapWriter::Build(lap, 10.0f, 256, &record, &argb, &error)) << error;
  ASSERT_EQ(argb.size(), 256u * 256u);
  // Truncates to a texel without a bounds check, so callers must stay within 0 to 255; the road
  // check clamps with fmin for that reason.
  const auto at = [&](float x, float y) { return argb[static_cast<size_t>(y) * 256 + static_cast<size_t>(x)]; };
  const float m = static_cast<float>(CKD_TrackMapWriter::kMargin);
  for (const ORV::GVector3& p : lap) {
    float x = 0.0f, y = 0.0f;
    MapPoint(record, p, &x, &y);
    EXPECT_GE(x, m - 0.01f);
    EXPECT_LE(x, 256.0f - m + 0.01f);
    EXPECT_GE(y, m - 0.01f);
    EXPECT_LE(y, 256.0f - m + 0.01f);
    EXPECT_EQ(at(std::fmin(x, 255.0f), std::fmin(y, 255.0f)), 0xFFFFFFFFu) << p.x << "," << p.z;
  }
  // Inside the lap and outside it the picture is clear.
  float cx = 0.0f, cy = 0.0f;
  // The centre of the square, (50 + 150) / 2 and (-20 + 80) / 2. It is 50 m from each side, so a
  // road 10 m wide cannot reach it.
  MapPoint(record, ORV::GVector3(100.0f, 0.0f, 30.0f), &cx, &cy);
  EXPECT_EQ(at(cx, cy), 0u);
  EXPECT_EQ(at(2.0f, 2.0f), 0u);

  // The text must carry enough digits for each float to come back within the few units in the last
  // place that EXPECT_FLOAT_EQ allows.
  const std::string text = CKD_TrackMapWriter::WriteRecord(record);
  SKD_ZOGOTrackMapRecord back;
  ASSERT_TRUE(back.LoadFromMemory(text.data(), text.size()));
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col)
      EXPECT_FLOAT_EQ(back.transform.m[row][col], record.transform.m[row][col]) << row << "," << col;
  EXPECT_FLOAT_EQ(back.trackWidth, 10.0f);
  EXPECT_EQ(back.textureSize[0], 256);
  EXPECT_EQ(back.textureSize[1], 256);
}

TEST(TrackMapWriter, ALineWithoutALapIsRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<ORV::GVector3> line;
    // The bad sizes are paired with a good lap, and the bad lines with a good size, so a refusal
    // can only come from the one thing under test.
    int size;
  } cases[] = {
      {"two points", {ORV::GVector3(0, 0, 0), ORV::GVector3(1, 0, 0)}, 256},
      {"one place", {ORV::GVector3(5, 0, 5), ORV::GVector3(5, 0, 5), ORV::GVector3(5, 0, 5)}, 256},
      {"not a number", {ORV::GVector3(0, 0, 0), ORV::GVector3(nan, 0, 0), ORV::GVector3(0, 0, 9)}, 256},
      {"too small", SquareLap(), 16},
      {"too large", SquareLap(), 4096},
  };
  for (const Case& c : cases) {
    SKD_ZOGOTrackMapRecord record;
    // Marker values: had Build touched either output before failing, the 77 or the single element
    // would be gone.
    record.trackWidth = 77.0f;
    std::vector<uint32_t> argb{1u};
    std::string error;
    EXPECT_FALSE(CKD_TrackMapWriter::Build(c.line, 10.0f, c.size, &record, &argb, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(record.trackWidth, 77.0f) << c.what;  // nothing written
    EXPECT_EQ(argb.size(), 1u) << c.what;
  }
}

}  // namespace
