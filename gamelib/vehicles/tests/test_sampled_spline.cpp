// Guidance splines: sample navigation, walking distances across the lap
// start, the package written by its writer and read back (and refused
// whole when it is damaged), and the curve follower riding along.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gamelib/vehicles/ai/CKD_CurveFollower.h"
#include "gamelib/vehicles/ai/CKD_SampledSpline.h"
#include "gamelib/vehicles/ai/SampledSplinePackageWriter.h"

namespace {

using ORV::GVector3;

// A circle of n samples (radius r, anticlockwise seen from above).
splinepack::Spline Circle(int n, float r) {
  // Sample i sits at angle 360 * i / n, starting from (r, 0, 0). The last one stops short of the
  // first, since a closed spline joins the two itself.
  splinepack::Spline s;
  s.closed = true;
  for (int i = 0; i < n; ++i) {
    CKD_SplineInfo e;
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
    e.m_vPos = GVector3(r * std::cos(a), 0.0f, r * std::sin(a));
    e.m_fRoomSide = 5.0f;
    e.m_fRoomOther = 4.0f;
    e.m_uGroundTriangle = static_cast<uint16_t>(i);
    e.m_uCheckPoint = static_cast<uint8_t>(i / 10);
    e.m_iTvCameraId = -1;
    s.samples.push_back(e);
  }
  // Has to follow the last sample: it works out the length that Load passes on.
  splinepack::ComputeDistances(s);
  return s;
}

// A straight open line along +z, one sample a metre.
splinepack::Spline Line(int n) {
  // The closed flag keeps its default, which the open-spline tests need to be false. Sample i lies
  // at z = i, so n samples span n - 1 metres.
  splinepack::Spline s;
  for (int i = 0; i < n; ++i) {
    CKD_SplineInfo e;
    e.m_vPos = GVector3(0.0f, 0.0f, static_cast<float>(i));
    s.samples.push_back(e);
  }
  splinepack::ComputeDistances(s);
  return s;
}

// A failed ASSERT_TRUE returns only from Load; the calling test goes on with whatever the spline
// then holds.
void Load(CKD_SampledSpline& out, const splinepack::Spline& s) {
  ASSERT_TRUE(out.Assign(s.samples.data(), static_cast<int32_t>(s.samples.size()), s.length, s.closed));
}

TEST(SampledSpline, RelativeSamplesWrapOnlyOnClosedSplines) {
  CKD_SampledSpline closed, open;
  Load(closed, Circle(100, 20.0f));
  Load(open, Line(100));
  // On 100 samples 98 + 3 = 101 wraps to 1, and 1 - 3 = -2 wraps to 98.
  EXPECT_EQ(closed.GetRelativeSample(closed.GetSample(98), 3), closed.GetSample(1));
  EXPECT_EQ(closed.GetRelativeSample(closed.GetSample(1), -3), closed.GetSample(98));
  EXPECT_EQ(open.GetRelativeSample(open.GetSample(98), 3), nullptr);
  EXPECT_EQ(open.GetRelativeSample(open.GetSample(1), -3), nullptr);
  // GetNextSampleId wraps even on an open spline, where GetRelativeSample gives null, so the two
  // can't be swapped for each other.
  EXPECT_EQ(open.GetNextSampleId(open.GetSample(98), 3), open.GetSample(1));
  EXPECT_EQ(closed.GetSample(100), nullptr);
  EXPECT_EQ(closed.GetSample(-1), nullptr);
  // Sides are horizontal units across the line; on a line along +z they
  // point to +x.
  const GVector3 side = open.GetSample(99)->m_vSide;
  // Sample 99 is the last of an open line and has no successor to take a direction from, yet needs
  // a valid side.
  EXPECT_FLOAT_EQ(side.x, 1.0f);
  EXPECT_FLOAT_EQ(side.z, 0.0f);
  EXPECT_NEAR(closed.GetSample(37)->m_vSide.Length(), 1.0f, 1e-5f);
}

TEST(SampledSpline, WalkDistanceBothWaysAndAcrossTheLapStart) {
  CKD_SampledSpline s;
  Load(s, Circle(200, 100.0f));  // about 3.14 m between samples
  const float L = s.GetLength();
  const float gap = L / 200.0f;
  struct Case {
    int from;
    float d;
    int expected;
  } cases[] = {
      {10, 0.0f, 10},                  // no walk
      {10, gap * 5.0f, 15},            // exact multiples land on samples
      {10, gap * 5.5f, 16},            // else the first sample past d
      {10, -gap * 5.5f, 4},            // backwards: the first at or before
      {198, gap * 4.0f, 2},            // forwards across the start
      {2, -gap * 4.0f, 198},           // backwards across the start
      {0, L * 0.5f, 100},              // half a lap
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " " << c.d);
    // The factor keeps rounding from pushing an exact multiple past its sample: 5 gaps become
    // 4.9995, so the first sample past that is 15, where 5.0001 would give 16. Half-gap cases are
    // too far from a sample to be affected.
    const CKD_SplineInfo* r = s.WalkDistance(s.GetSample(c.from), c.d * 0.9999f, L);
    EXPECT_EQ(s.IndexOf(r), c.expected);
  }
}

TEST(SampledSplinePackage, RoundTripsSamplesAndLinks) {
  std::vector<splinepack::Spline> in = {Circle(120, 30.0f), Line(40)};
  // Each link gives spline A, spline B, the sample on A and the sample on B; Find below looks
  // links up by their A side.
  const std::vector<splinepack::Link> links = {{0, 1, 5, 0}, {1, 0, 39, 30}};
  const std::vector<uint8_t> bytes = splinepack::WritePackage(in, links);
  CKD_SampledSpline out[2];
  CKD_SplineLinkTable table;
  ASSERT_EQ(CKD_SampledSpline::LoadPackageFromMemory(bytes.data(), bytes.size(), out, 2, &table), 2);
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(out[k].GetNumSamples(), static_cast<int32_t>(in[k].samples.size()));
    EXPECT_EQ(out[k].IsClosed(), in[k].closed);
    EXPECT_FLOAT_EQ(out[k].GetLength(), in[k].length);
    for (int i = 0; i < out[k].GetNumSamples(); ++i) {
      const CKD_SplineInfo& a = in[k].samples[i];
      const CKD_SplineInfo& b = *out[k].GetSample(i);
      EXPECT_EQ(std::memcmp(&a.m_vPos, &b.m_vPos, sizeof a.m_vPos), 0);
      EXPECT_EQ(a.m_fDistanceToEnd, b.m_fDistanceToEnd);
      EXPECT_EQ(a.m_fRoomSide, b.m_fRoomSide);
      EXPECT_EQ(a.m_uGroundTriangle, b.m_uGroundTriangle);
      EXPECT_EQ(a.m_uCheckPoint, b.m_uCheckPoint);
      EXPECT_EQ(a.m_iTvCameraId, b.m_iTvCameraId);
    }
  }
  ASSERT_EQ(table.GetCount(), 2);
  EXPECT_EQ(table.Find(&out[1], 39), table.GetNode(1));
  // The package stores spline numbers, but the loaded links point into the caller's array, so that
  // array must stay in place as long as the table is used.
  EXPECT_EQ(table.Find(&out[0], 5)->m_pSplineB, &out[1]);
  EXPECT_EQ(table.Find(&out[0], 6), nullptr);
  // The samples sit in a 32-byte-aligned block.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(out[0].GetSample(0)) % 32, 0u);
}

TEST(SampledSplinePackage, DamagedPackagesAreRefusedWhole) {
  const std::vector<uint8_t> good = splinepack::WritePackage({Circle(16, 5.0f), Line(8)}, {{0, 1, 3, 2}});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int capacity;
  };
  std::vector<Case> cases;
  cases.push_back({"version 6", splinepack::WritePackage({Circle(16, 5.0f)}, {}, 6), 2});
  cases.push_back({"over capacity", good, 1});
  // The splines are numbered 0 and 1, and Line(8) has samples 0 to 7, so 2 here and 8 in the next
  // case are the first numbers out of range.
  cases.push_back({"link to spline 2", splinepack::WritePackage({Circle(16, 5.0f), Line(8)}, {{0, 2, 3, 2}}), 2});
  cases.push_back({"link to sample 8", splinepack::WritePackage({Circle(16, 5.0f), Line(8)}, {{0, 1, 3, 8}}), 2});
  cases.push_back({"negative sample", splinepack::WritePackage({Circle(16, 5.0f), Line(8)}, {{0, 1, -1, 0}}), 2});
  std::vector<uint8_t> huge = good;
  // Lowest byte first, this gives the largest positive 32-bit count, which a check for negative
  // counts alone would let through.
  huge[32] = 0xff, huge[33] = 0xff, huge[34] = 0xff, huge[35] = 0x7f;  // 2^31 - 1 samples
  cases.push_back({"sample count beyond the file", huge, 2});
  // Every proper prefix is tried, from no bytes at all to all but the last one.
  for (size_t cut = 0; cut < good.size(); ++cut)
    cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)), 2});

  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << " " << c.bytes.size());
    CKD_SampledSpline out[2];
    // Filled beforehand so that a load which fails halfway shows up as a changed sample count.
    Load(out[0], Line(3));
    CKD_SplineLinkTable table;
    EXPECT_EQ(CKD_SampledSpline::LoadPackageFromMemory(c.bytes.data(), c.bytes.size(), out, c.capacity, &table), -1);
    EXPECT_EQ(out[0].GetNumSamples(), 3);  // untouched
    EXPECT_EQ(out[1].GetNumSamples(), 0);
    EXPECT_EQ(table.GetCount(), 0);
  }
}

TEST(CurveFollower, ResetKeepsTheFirstOfEqualSamples) {
  CKD_SampledSpline s;
  Load(s, Line(10));
  CKD_CurveFollower f;
  f.Reset(&s, GVector3(3.0f, 0.0f, 4.5f));  // as near to 4 as to 5
  EXPECT_EQ(f.GetSampleIndex(), 4);
  // The distance is what is left to the end: 5 m from sample 4, less 0.5 of the 1 m gap.
  EXPECT_NEAR(f.GetDistance(), 4.5f, 1e-5f);
  EXPECT_NEAR(f.GetFraction(), 0.5f, 1e-5f);
  EXPECT_NEAR(f.GetLateralOffset(GVector3(3.0f, 0.0f, 4.5f)), 3.0f, 1e-5f);
}

TEST(CurveFollower, StopsAtTheEndOfAnOpenSpline) {
  CKD_SampledSpline s;
  Load(s, Line(10));
  CKD_CurveFollower f;
  f.SetSample(&s, s.GetSample(9));
  EXPECT_TRUE(f.Advance(GVector3(0.0f, 0.0f, 12.0f)));
  EXPECT_EQ(f.GetSampleIndex(), 9);
  f.SetSample(&s, s.GetSample(2));
  // A single call moves on over several samples, from 2 to 9, and returns true because the end
  // stops it.
  EXPECT_TRUE(f.Advance(GVector3(0.0f, 0.0f, 30.0f)));
  EXPECT_EQ(f.GetSampleIndex(), 9);
  // Looking ahead past the end gives the last sample, not null as GetRelativeSample does.
  EXPECT_EQ(f.GetSampleAhead(5), s.GetSample(9));
}

TEST(CurveFollower, TracksAPointRoundTheLapAndBack) {
  CKD_SampledSpline s;
  Load(s, Circle(360, 60.0f));
  CKD_CurveFollower f;
  f.Init(&s, nullptr, GVector3(60.0f, 0.0f, 0.0f));
  ASSERT_EQ(f.GetSampleIndex(), 0);
  // Ride one and a half laps a degree at a time, half a metre outside.
  for (int deg = 1; deg <= 540; ++deg) {
    // The extra 0.4 degrees keeps the point between two samples, so the expected index doesn't
    // hang on rounding and the fraction stays near 0.4.
    const float a = 6.2831853f * (static_cast<float>(deg) + 0.4f) / 360.0f;
    f.Advance(GVector3(60.5f * std::cos(a), 0.0f, 60.5f * std::sin(a)));
    ASSERT_EQ(f.GetSampleIndex(), deg % 360) << deg;
    EXPECT_GT(f.GetFraction(), 0.3f);
    EXPECT_LT(f.GetFraction(), 0.5f);
  }
  // And back a quarter lap.
  for (int deg = 539; deg >= 450; --deg) {
    const float a = 6.2831853f * (static_cast<float>(deg) + 0.4f) / 360.0f;
    f.Advance(GVector3(60.0f * std::cos(a), 0.0f, 60.0f * std::sin(a)));
  }
  // Riding backwards the current sample is the one just ahead.
  EXPECT_EQ(f.GetSampleIndex(), 91);
  EXPECT_NEAR(f.GetDistance(), s.GetSample(90)->m_fDistanceToEnd - 0.4f * s.GetLength() / 360.0f, 0.05f);
}

TEST(CurveFollower, StateRoundTripsThroughItsBytes) {
  CKD_SampledSpline s;
  Load(s, Circle(100, 20.0f));
  CKD_CurveFollower a;
  a.Init(&s, nullptr, GVector3(0.0f, 0.0f, 20.3f));
  uint8_t block[CKD_CurveFollower::kStateSize];
  a.SaveState(block);
  CKD_CurveFollower b;
  // The spline is handed in again because the restored follower takes only its own state from the
  // bytes.
  b.RestoreState(block, &s, nullptr);
  EXPECT_EQ(b.GetSampleIndex(), a.GetSampleIndex());
  EXPECT_EQ(b.GetDistance(), a.GetDistance());
  EXPECT_EQ(b.GetFraction(), a.GetFraction());
  EXPECT_EQ(std::memcmp(&b.GetTangent(), &a.GetTangent(), 12), 0);
  uint8_t again[CKD_CurveFollower::kStateSize];
  b.SaveState(again);
  // Both arrays start uninitialised, so SaveState has to write the whole block for this comparison
  // to hold.
  EXPECT_EQ(std::memcmp(block, again, sizeof block), 0);
  // A block naming a sample the spline lacks leaves no current sample.
  again[56] = 200;
  b.RestoreState(again, &s, nullptr);
  EXPECT_EQ(b.GetSample(), nullptr);
  // Without a current sample Advance has to return false, not read through the null.
  EXPECT_FALSE(b.Advance(GVector3(0.0f, 0.0f, 0.0f)));
}

}  // namespace
