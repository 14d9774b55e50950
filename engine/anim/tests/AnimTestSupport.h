// Shared pieces of the animation tests: registration, archive round trips
// of single objects, and pose comparisons.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>
#include <vector>

#include "engine/anim/AnimSRT.h"
#include "engine/scene/SceneRegistration.h"
#include "orv/Archive.h"
#include "orv/GMathLib.h"
#include "orv/TypeRegistry.h"
#include "orvsdk/core/tests/ArchiveRoundTrip.h"
#include "orvsdk/core/tests/ArchiveTestSupport.h"

namespace animtest {

using Bytes = std::vector<uint8_t>;

// One call for tests that save, load or create objects by class id; the core archive types go in
// before the scene's.
inline void RegisterAll() {
  ORV::RegisterCoreArchiveTypes();
  ORV::RegisterSceneArchiveTypes();
  ORV::RegisterSceneClasses();
}

// One object saved as an archive of its own, and loaded back (see
// orvsdk/core/tests/ArchiveRoundTrip.h).
template <class T>
Bytes Save(const T* object, uint32_t classId) {
  return archivetest::SaveOne(object, classId);
}
template <class T>
T* Load(const Bytes& bytes, uint32_t classId, ORV::eArchiveResult* result = nullptr) {
  // The caller has to name T, since it cannot be deduced from the bytes. A null result pointer,
  // the default, is passed on as it is.
  return archivetest::LoadOne<T>(bytes, classId, result);
}

// The angle is in radians, and the axis is handed over without being normalised here.
inline ORV::GQuaternion AxisAngle(float x, float y, float z, float angle) {
  ORV::GQuaternion q;
  q.BuildRotationRad(ORV::GVector3(x, y, z), angle);
  return q;
}

// Same rotation (q and -q alike).
inline ::testing::AssertionResult SameRotation(const ORV::GQuaternion& a, const ORV::GQuaternion& b,
                                               float tolerance = 1e-4f) {
  // For unit quaternions the dot product is the cosine of half the angle between the rotations, so
  // the default tolerance accepts about 0.028 radians, or 1.6 degrees. Inputs must have unit
  // length: two equal quaternions of length 2 give 4 and fail.
  if (std::fabs(std::fabs(a.Dot(b)) - 1.0f) < tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x
                                       << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

inline ::testing::AssertionResult Near(const ORV::GVector3& a, const ORV::GVector3& b, float tolerance = 1e-4f) {
  // Each component is compared on its own, and a difference equal to the tolerance already fails,
  // so a tolerance of 0 rejects even equal vectors.
  if (std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance && std::fabs(a.z - b.z) < tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

// Goes row by row and reports only the first element that differs by the tolerance or more; later
// differences stay unmentioned.
inline ::testing::AssertionResult NearMatrix(const ORV::GMatrix& a, const ORV::GMatrix& b, float tolerance = 1e-4f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::fabs(a.m[r][c] - b.m[r][c]) >= tolerance)
        return ::testing::AssertionFailure() << "element " << r << "," << c << ": " << a.m[r][c] << " vs " << b.m[r][c];
  return ::testing::AssertionSuccess();
}

}  // namespace animtest
