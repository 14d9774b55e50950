// The vector, matrix, quaternion and plane routines the math types are built
// on. Row vectors times matrices, translation in the fourth row, left-handed
// coordinates, clip-space depth 0 to 1. Every routine may be called with the
// output aliasing an input.
#pragma once

#include "orv/GMatrix.h"
#include "orv/GPlane.h"
#include "orv/GQuaternion.h"
#include "orv/GVector.h"
#include "orv/OrvExport.h"

namespace ORV {

// ------------------------------------------------------------------ vectors
// (v, 1) * m divided by the resulting w.
ORV_API GVector3& GMathVec3TransformCoord(GVector3& out, const GVector3& v, const GMatrix& m);
// (v, 0) * m.
ORV_API GVector3& GMathVec3TransformNormal(GVector3& out, const GVector3& v, const GMatrix& m);
ORV_API GVector4& GMathVec4Transform(GVector4& out, const GVector4& v, const GMatrix& m);

// ----------------------------------------------------------------- matrices
// out = a * b (row vectors: a applied first).
ORV_API GMatrix& GMathMatrixMultiply(GMatrix& out, const GMatrix& a, const GMatrix& b);
// False (out untouched, *determinant 0) when m is singular.
ORV_API bool GMathMatrixInverse(GMatrix& out, float* determinant, const GMatrix& m);
ORV_API GMatrix& GMathMatrixTranspose(GMatrix& out, const GMatrix& m);
ORV_API float GMathMatrixDeterminant(const GMatrix& m);
ORV_API GMatrix& GMathMatrixRotationQuaternion(GMatrix& out, const GQuaternion& q);
// Rotation by angle about the (normalised) axis.
ORV_API GMatrix& GMathMatrixRotationAxis(GMatrix& out, const GVector3& axis, float angle);
ORV_API GMatrix& GMathMatrixRotationX(GMatrix& out, float angle);
ORV_API GMatrix& GMathMatrixRotationY(GMatrix& out, float angle);
ORV_API GMatrix& GMathMatrixRotationZ(GMatrix& out, float angle);
// Scale, then rotation, then translation; null inputs are left out.
ORV_API GMatrix& GMathMatrixTransformation(GMatrix& out, const GVector3* scale,
                                           const GQuaternion* rotation, const GVector3* translation);
// Scale = lengths of rows 0 to 2, translation = row 3, rotation from the
// rows divided by their scales. Outputs may be null. False when a scale is
// 0; the rotation is then the identity.
ORV_API bool GMathMatrixDecompose(GVector3* scale, GQuaternion* rotation, GVector3* translation,
                                  const GMatrix& m);
ORV_API GMatrix& GMathMatrixPerspectiveOffCenterLH(GMatrix& out, float left, float right, float bottom,
                                                   float top, float zNear, float zFar);
ORV_API GMatrix& GMathMatrixOrthoOffCenterLH(GMatrix& out, float left, float right, float bottom,
                                             float top, float zNear, float zFar);
// Flattens geometry onto the plane as seen from the light (w 1 for a point
// light, 0 for a direction). The plane is used as given, not normalised.
ORV_API GMatrix& GMathMatrixShadow(GMatrix& out, const GVector4& light, const GPlane& plane);

// -------------------------------------------------------------- quaternions
// Rotation q1 followed by rotation q2: the Hamilton product q2 q1.
ORV_API GQuaternion& GMathQuaternionMultiply(GQuaternion& out, const GQuaternion& q1, const GQuaternion& q2);
ORV_API GQuaternion& GMathQuaternionConjugate(GQuaternion& out, const GQuaternion& q);
// Rotation of a matrix whose upper 3x3 part is a pure rotation.
ORV_API GQuaternion& GMathQuaternionRotationMatrix(GQuaternion& out, const GMatrix& m);
ORV_API GQuaternion& GMathQuaternionSlerp(GQuaternion& out, const GQuaternion& a, const GQuaternion& b, float t);
ORV_API GQuaternion& GMathQuaternionSquad(GQuaternion& out, const GQuaternion& q1, const GQuaternion& a,
                                          const GQuaternion& b, const GQuaternion& c, float t);
// Control points a, b and the end point c for squad over q1..q2.
ORV_API void GMathQuaternionSquadSetup(GQuaternion* a, GQuaternion* b, GQuaternion* c, const GQuaternion& q0,
                                       const GQuaternion& q1, const GQuaternion& q2, const GQuaternion& q3);
// Roll about Z, then pitch about X, then yaw about Y.
ORV_API GQuaternion& GMathQuaternionRotationYawPitchRoll(GQuaternion& out, float yaw, float pitch, float roll);
// Logarithm and exponential of unit / pure quaternions.
ORV_API GQuaternion& GMathQuaternionLn(GQuaternion& out, const GQuaternion& q);
ORV_API GQuaternion& GMathQuaternionExp(GQuaternion& out, const GQuaternion& q);

// ------------------------------------------------------------------- planes
ORV_API GPlane& GMathPlaneFromPointNormal(GPlane& out, const GVector3& point, const GVector3& normal);
// Unit normal (p2 - p1) x (p3 - p1).
ORV_API GPlane& GMathPlaneFromPoints(GPlane& out, const GVector3& p1, const GVector3& p2, const GVector3& p3);
ORV_API GPlane& GMathPlaneNormalize(GPlane& out, const GPlane& p);
// (a, b, c, d) * m; m must be the transposed inverse of the point transform.
ORV_API GPlane& GMathPlaneTransform(GPlane& out, const GPlane& p, const GMatrix& m);
// Where the line through p1 and p2 meets the plane; false when parallel.
ORV_API bool GMathPlaneIntersectLine(GVector3& out, const GPlane& p, const GVector3& p1, const GVector3& p2);

// Parameter t at which the line p + t d meets the plane through q whose
// normal is n x (n x d); used by the triangle-triangle tests. Infinite or
// NaN when d is parallel to n.
ORV_API float GetLineLineParameter(const GVector3& p, const GVector3& d, const GVector3& q, const GVector3& n);

}  // namespace ORV
