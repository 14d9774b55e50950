// Euler rotation orders and the tables of conversion routines indexed by
// them. Animation tracks store the order number and pick their pair of
// conversions from these tables.
#pragma once

#include "orv/GQuaternion.h"
#include "orv/OrvExport.h"

namespace ORV {

// Rotation order numbers as stored in animation data.
enum eRotationOrder {
  ROTATIONORDER_XYZ = 0,
  ROTATIONORDER_XZY = 1,
  ROTATIONORDER_YXZ = 2,
  ROTATIONORDER_YZX = 3,
  ROTATIONORDER_ZXY = 4,
  ROTATIONORDER_ZYX = 5,
  ROTATIONORDER_COUNT = 6,
};

using EulerToQuaternionFunc = GQuaternion& (GQuaternion::*)(const GVector3& angles);
using QuaternionToEulerFunc = void (GQuaternion::*)(GVector3& angles) const;

// Indexed by eRotationOrder.
ORV_API extern const EulerToQuaternionFunc g_apEulerToQuaternion[ROTATIONORDER_COUNT];
ORV_API extern const QuaternionToEulerFunc g_apQuaternionToEuler[ROTATIONORDER_COUNT];

// Convenience forms over the tables; an order outside 0..5 is treated as XYZ.
ORV_API GQuaternion EulerToQuaternion(int order, const GVector3& angles);
ORV_API GVector3 QuaternionToEuler(int order, const GQuaternion& q);

}  // namespace ORV
