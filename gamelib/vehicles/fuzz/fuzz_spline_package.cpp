// libFuzzer target: spline packages from untrusted bytes. A package is read
// whole or refused whole; what is read must be walkable by the follower.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gamelib/vehicles/ai/CKD_CurveFollower.h"
#include "gamelib/vehicles/ai/CKD_SampledSpline.h"
#include "gamelib/vehicles/ai/SampledSplinePackageWriter.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"

namespace {

void WriteSplineSeeds(const char* dir) {
  splinepack::Spline loop, pit;
  loop.closed = true;
  // Lays the samples on a grid of 4 by 3: i = 5 gives x = 5 % 4 = 1 and z = 5 / 4 = 1, the integer
  // division being done before the cast.
  for (int i = 0; i < 12; ++i) {
    CKD_SplineInfo e;
    e.m_vPos = ORV::GVector3(static_cast<float>(i % 4), 0.0f, static_cast<float>(i / 4));
    loop.samples.push_back(e);
  }
  // The pit is the first grid row, x 0 to 3 at z 0. It is copied before distances exist, so both
  // splines get their own below.
  pit.samples.assign(loop.samples.begin(), loop.samples.begin() + 4);
  splinepack::ComputeDistances(loop);
  splinepack::ComputeDistances(pit);
  fuzzseeds::Write(dir, "two_splines", splinepack::WritePackage({loop, pit}, {{0, 1, 2, 0}, {1, 0, 3, 9}}));
  fuzzseeds::Write(dir, "empty", splinepack::WritePackage({}, {}));
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSplineSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CKD_SampledSpline splines[2];
  CKD_SplineLinkTable links;
  const int n = CKD_SampledSpline::LoadPackageFromMemory(data, size, splines, 2, &links);
  for (int i = 0; i < n; ++i) {
    CKD_CurveFollower f;
    f.Init(&splines[i], &links, ORV::GVector3(0.0f, 0.0f, 0.0f));
    f.Advance(ORV::GVector3(1.0f, 0.0f, 5.0f));
    // A spline without samples has no sample 0 to start the walk from.
    if (splines[i].GetNumSamples() > 0)
      splines[i].WalkDistance(splines[i].GetSample(0), 10.0f, splines[i].GetLength());
  }
  return 0;
}
