// Writer of spline packages, beside their reader (CKD_SampledSpline::
// LoadPackage): a 32-byte header (version 7, spline and link counts), each
// spline's 32-byte header and 32-byte samples, then the 16-byte links, all
// little-endian. The track tool and the tests build packages with it.
#pragma once

#include <cstdint>
#include <vector>

#include "gamelib/vehicles/ai/CKD_SampledSpline.h"

namespace splinepack {

struct Spline {
  std::vector<CKD_SplineInfo> samples;
  float length = 0.0f;
  bool closed = false;
};

struct Link {
  int32_t splineA = 0, splineB = 0, sampleA = 0, sampleB = 0;
};

// Sets every sample's distance to the end from the positions and the
// spline's length (a closed spline's length includes the closing segment).
void ComputeDistances(Spline& spline);

std::vector<uint8_t> WritePackage(const std::vector<Spline>& splines, const std::vector<Link>& links,
                                  uint8_t version = CKD_SampledSpline::kPackageVersion);

}  // namespace splinepack
