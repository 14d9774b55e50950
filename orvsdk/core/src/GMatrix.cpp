/*
 * Gives GMatrix its operators, builders, inverses and checks, passing the heavier arithmetic to
 * the GMath functions. Rows 0 to 2 are the axes and row 3 the translation, so in a product the
 * left matrix acts first. Builders overwrite the matrix and return it for chaining. In-place calls
 * pass the matrix as both input and output, which works only while the GMath function called
 * allows it. The ON methods skip the determinant and rely on orthonormal axes, which IsOrthonormal
 * can check beforehand.
 */
#include "orv/GMatrix.h"

#include <cmath>
#include <utility>

#include "orv/GMathLib.h"
#include "orv/GPlane.h"
#include "orv/GQuaternion.h"

namespace ORV {

// constinit makes the compiler reject any run-time initialisation, so static objects elsewhere can
// use these constants during their own construction.
constinit const GMatrix GMatrix::IDENTITY(IdentityFlag);
constinit const GMatrix GMatrix::ZERO(NullFlag);

GMatrix GMatrix::operator*(const GMatrix& other) const {
  GMatrix r;
  return GMathMatrixMultiply(r, *this, other);
}

GMatrix& GMatrix::operator*=(const GMatrix& other) { return GMathMatrixMultiply(*this, *this, other); }

GMatrix GMatrix::operator+(const GMatrix& o) const {
  GMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m[i][j] + o.m[i][j];
  return r;
}

GMatrix GMatrix::operator-(const GMatrix& o) const {
  GMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m[i][j] - o.m[i][j];
  return r;
}

GMatrix GMatrix::operator-() const {
  GMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = -m[i][j];
  return r;
}

GMatrix GMatrix::operator*(float f) const {
  GMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m[i][j] * f;
  return r;
}

// Goes through the quaternion's XYZ rule, so a matrix and a quaternion built from the same angles
// share one turning order, X first.
GMatrix& GMatrix::BuildRotationRad(float x, float y, float z) {
  GQuaternion q;
  q.BuildRotationRadXYZ(GVector3(x, y, z));
  return GMathMatrixRotationQuaternion(*this, q);
}

GMatrix& GMatrix::BuildRotationRad(const GVector3& axis, float angle) {
  return GMathMatrixRotationAxis(*this, axis, angle);
}

GMatrix& GMatrix::BuildRotationOnXAxisRad(float angle) { return GMathMatrixRotationX(*this, angle); }
GMatrix& GMatrix::BuildRotationOnYAxisRad(float angle) { return GMathMatrixRotationY(*this, angle); }
GMatrix& GMatrix::BuildRotationOnZAxisRad(float angle) { return GMathMatrixRotationZ(*this, angle); }

GMatrix& GMatrix::BuildSRT(const GVector3& scale, const GQuaternion& rotation, const GVector3& translation) {
  return GMathMatrixTransformation(*this, &scale, &rotation, &translation);
}

bool GMatrix::GetSRT(GVector3* scale, GQuaternion* rotation, GVector3* translation) const {
  return GMathMatrixDecompose(scale, rotation, translation, *this);
}

GMatrix& GMatrix::BuildPerspectiveLH(float left, float right, float bottom, float top, float zNear, float zFar) {
  return GMathMatrixPerspectiveOffCenterLH(*this, left, right, bottom, top, zNear, zFar);
}

GMatrix& GMatrix::BuildOrthogonalLH(float left, float right, float bottom, float top, float zNear, float zFar) {
  return GMathMatrixOrthoOffCenterLH(*this, left, right, bottom, top, zNear, zFar);
}

// The normal (a, b, c) must have unit length. For the plane y = 3, given as (0, 1, 0, -3), a point
// at y = 1 goes to -1 + 6 = 5.
GMatrix& GMatrix::BuildReflectionMatrix(float a, float b, float c, float d) {
  Set(1.0f - 2.0f * a * a, -2.0f * a * b, -2.0f * a * c, 0.0f,
      -2.0f * a * b, 1.0f - 2.0f * b * b, -2.0f * b * c, 0.0f,
      -2.0f * a * c, -2.0f * b * c, 1.0f - 2.0f * c * c, 0.0f,
      -2.0f * a * d, -2.0f * b * d, -2.0f * c * d, 1.0f);
  return *this;
}

GMatrix& GMatrix::BuildReflectionMatrix(const GPlane& p) { return BuildReflectionMatrix(p.a, p.b, p.c, p.d); }

// Builds the placement of an object at eye whose Z axis points at target; a view matrix would be
// its inverse. Eye and target must differ, and up must not be parallel to the viewing direction,
// as up ^ z would be zero.
GMatrix& GMatrix::LookAt(const GVector3& eye, const GVector3& target, const GVector3& up) {
  const GVector3 z = (target - eye).Normalized();
  const GVector3 x = (up ^ z).Normalized();
  // z and x are already perpendicular unit vectors, so y needs no normalizing.
  const GVector3 y = z ^ x;
  Set(x, y, z, eye);
  return *this;
}

// Scales along the matrix's own axes, before its rotation; the translation row is left alone.
GMatrix& GMatrix::ApplyScale(const GVector3& s) {
  for (int c = 0; c < 3; ++c) {
    m[0][c] *= s.x;
    m[1][c] *= s.y;
    m[2][c] *= s.z;
  }
  return *this;
}

// If the matrix is singular the result is false and the matrix keeps its old values.
bool GMatrix::Invert() { return GMathMatrixInverse(*this, nullptr, *this); }

bool GMatrix::Invert(float& determinant) { return GMathMatrixInverse(*this, &determinant, *this); }

bool GMatrix::GetInverse(GMatrix& out, float* determinant) const {
  return GMathMatrixInverse(out, determinant, *this);
}

GMatrix& GMatrix::Transpose() { return GMathMatrixTranspose(*this, *this); }

GMatrix GMatrix::GetTransposed() const {
  GMatrix r;
  return GMathMatrixTranspose(r, *this);
}

GMatrix& GMatrix::Transpose3x3() {
  std::swap(m[0][1], m[1][0]);
  std::swap(m[0][2], m[2][0]);
  std::swap(m[1][2], m[2][1]);
  return *this;
}

// For orthonormal axes the transpose is the inverse rotation. The transpose has to come first,
// because the negated translation must be turned by the inverse; row 3 still holds the old
// translation then. A quarter turn about Z with translation (5, 0, 0) ends with translation (0, 5,
// 0).
GMatrix& GMatrix::InvertON() {
  Transpose3x3();
  const GVector3 t = -GetTranslation();
  GVector3 r;
  GMathVec3TransformNormal(r, t, *this);
  SetTranslation(r);
  return *this;
}

void GMatrix::GetInverseON(GMatrix& out) const {
  out = *this;
  out.InvertON();
}

float GMatrix::GetDeterminant() const { return GMathMatrixDeterminant(*this); }

// Expands along row 0. A negative value means the axes are mirrored.
float GMatrix::GetDeterminant3x3() const {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

bool GMatrix::IsIdentity() const {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (!(std::fabs(m[i][j] - (i == j ? 1.0f : 0.0f)) < 0.01f)) return false;
  return true;
}

bool GMatrix::IsAffine() const {
  return std::fabs(m[0][3]) < 0.0001f && std::fabs(m[1][3]) < 0.0001f && std::fabs(m[2][3]) < 0.0001f &&
         std::fabs(m[3][3] - 1.0f) < 0.0001f;
}

bool GMatrix::IsOrthonormal() const {
  if (!IsAffine()) return false;
  // The absolute value lets mirrored axes pass. No dot products are needed: with three unit rows
  // the determinant reaches 1 in size only if they are perpendicular.
  if (!(std::fabs(std::fabs(GetDeterminant3x3()) - 1.0f) < 0.01f)) return false;
  for (int i = 0; i < 3; ++i)
    if (!(std::fabs(Row3(i).Length2() - 1.0f) < 0.01f)) return false;
  return true;
}

// Keeps the direction of X, uses Y only to fix the plane of the two, and replaces Z. The last
// cross product is already unit length. The result is never mirrored, even if the input was.
GMatrix& GMatrix::OrthonormalizeOnX() {
  XAxis().Normalize();
  SetZAxis((GetXAxis() ^ GetYAxis()).Normalized());
  SetYAxis(GetZAxis() ^ GetXAxis());
  return *this;
}

// Y keeps its direction, Z guides the plane and the old X is discarded.
GMatrix& GMatrix::OrthonormalizeOnY() {
  YAxis().Normalize();
  SetXAxis((GetYAxis() ^ GetZAxis()).Normalized());
  SetZAxis(GetXAxis() ^ GetYAxis());
  return *this;
}

// Z keeps its direction, X guides the plane and the old Y is discarded.
GMatrix& GMatrix::OrthonormalizeOnZ() {
  ZAxis().Normalize();
  SetYAxis((GetZAxis() ^ GetXAxis()).Normalized());
  SetXAxis(GetYAxis() ^ GetZAxis());
  return *this;
}

}  // namespace ORV
