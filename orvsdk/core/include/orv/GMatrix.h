// 4x4 transform matrix: 16 floats, row-major, element (r, c) at index 4r + c.
// Rows 0, 1, 2 are the X, Y and Z axes and row 3 the translation; a point
// transforms as the row vector (x, y, z, 1) times the matrix.
#pragma once

#include <cstring>

#include "orv/GVector.h"
#include "orv/OrvExport.h"

namespace ORV {

class GQuaternion;
class GPlane;

// Constructor tags.
enum eNullFlag { NullFlag };
enum eIdentityFlag { IdentityFlag };

class ORV_API GMatrix {
 public:
  alignas(16) float m[4][4];

  GMatrix() = default;  // elements unset
  constexpr explicit GMatrix(eNullFlag) : m{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}} {}
  constexpr explicit GMatrix(eIdentityFlag) : m{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}} {}
  constexpr GMatrix(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
                    float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33)
      : m{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}} {}
  explicit GMatrix(const float* f) { std::memcpy(m, f, sizeof(m)); }
  // Rows 0 to 2; no translation.
  GMatrix(const GVector3& x, const GVector3& y, const GVector3& z) { BuildRotation(x, y, z); }
  // Rows 0 to 2 and the translation.
  GMatrix(const GVector3& x, const GVector3& y, const GVector3& z, const GVector3& t) {
    Set(x, y, z, t);
  }

  void Set(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
           float m20, float m21, float m22, float m23, float m30, float m31, float m32,
           float m33) {
    m[0][0] = m00; m[0][1] = m01; m[0][2] = m02; m[0][3] = m03;
    m[1][0] = m10; m[1][1] = m11; m[1][2] = m12; m[1][3] = m13;
    m[2][0] = m20; m[2][1] = m21; m[2][2] = m22; m[2][3] = m23;
    m[3][0] = m30; m[3][1] = m31; m[3][2] = m32; m[3][3] = m33;
  }
  void Set(const GVector3& x, const GVector3& y, const GVector3& z, const GVector3& t) {
    Set(x.x, x.y, x.z, 0.0f, y.x, y.y, y.z, 0.0f, z.x, z.y, z.z, 0.0f, t.x, t.y, t.z, 1.0f);
  }
  void SetIdentity() {
    Set(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        1.0f);
  }

  // Row access. The setters write the first three elements of a row.
  void SetXAxis(const GVector3& v) { SetRow3(0, v); }
  void SetYAxis(const GVector3& v) { SetRow3(1, v); }
  void SetZAxis(const GVector3& v) { SetRow3(2, v); }
  void SetTranslation(const GVector3& v) { SetRow3(3, v); }
  GVector3& XAxis() { return Row3(0); }
  GVector3& YAxis() { return Row3(1); }
  GVector3& ZAxis() { return Row3(2); }
  GVector3& Translation() { return Row3(3); }
  const GVector3& GetXAxis() const { return Row3(0); }
  const GVector3& GetYAxis() const { return Row3(1); }
  const GVector3& GetZAxis() const { return Row3(2); }
  const GVector3& GetTranslation() const { return Row3(3); }
  GVector4& Row(int i) { return *reinterpret_cast<GVector4*>(m[i]); }
  const GVector4& GetRow(int i) const { return *reinterpret_cast<const GVector4*>(m[i]); }
  GVector4& Row0() { return Row(0); }
  GVector4& Row1() { return Row(1); }
  GVector4& Row2() { return Row(2); }
  GVector4& Row3() { return Row(3); }
  const GVector4& GetRow0() const { return GetRow(0); }
  const GVector4& GetRow1() const { return GetRow(1); }
  const GVector4& GetRow2() const { return GetRow(2); }
  const GVector4& GetRow3() const { return GetRow(3); }
  float& operator()(int r, int c) { return m[r][c]; }
  float operator()(int r, int c) const { return m[r][c]; }
  float* Data() { return &m[0][0]; }
  const float* Data() const { return &m[0][0]; }

  // Arithmetic. The product is this times other.
  GMatrix operator*(const GMatrix& other) const;
  GMatrix& operator*=(const GMatrix& other);
  GMatrix operator+(const GMatrix& o) const;
  GMatrix operator-(const GMatrix& o) const;
  GMatrix operator-() const;
  GMatrix operator*(float f) const;
  GMatrix operator/(float f) const { return *this * (1.0f / f); }
  GMatrix& operator*=(float f) { return *this = *this * f; }
  GMatrix& operator/=(float f) { return *this = *this * (1.0f / f); }
  // Bit-pattern comparison of the 64 bytes (0 and -0 differ).
  bool operator==(const GMatrix& o) const { return std::memcmp(m, o.m, sizeof(m)) == 0; }
  bool operator!=(const GMatrix& o) const { return !(*this == o); }

  // Builders; each overwrites the whole matrix.
  GMatrix& BuildRotationRad(float x, float y, float z);  // XYZ Euler order
  GMatrix& BuildRotationRad(const GVector3& angles) { return BuildRotationRad(angles.x, angles.y, angles.z); }
  GMatrix& BuildRotationDeg(float x, float y, float z) {
    return BuildRotationRad(x * kDegToRad, y * kDegToRad, z * kDegToRad);
  }
  GMatrix& BuildRotationDeg(const GVector3& angles) { return BuildRotationDeg(angles.x, angles.y, angles.z); }
  GMatrix& BuildRotationRad(const GVector3& axis, float angle);
  GMatrix& BuildRotationDeg(const GVector3& axis, float angle) { return BuildRotationRad(axis, angle * kDegToRad); }
  GMatrix& BuildRotationOnXAxisRad(float angle);
  GMatrix& BuildRotationOnYAxisRad(float angle);
  GMatrix& BuildRotationOnZAxisRad(float angle);
  GMatrix& BuildRotationOnXAxisDeg(float angle) { return BuildRotationOnXAxisRad(angle * kDegToRad); }
  GMatrix& BuildRotationOnYAxisDeg(float angle) { return BuildRotationOnYAxisRad(angle * kDegToRad); }
  GMatrix& BuildRotationOnZAxisDeg(float angle) { return BuildRotationOnZAxisRad(angle * kDegToRad); }
  GMatrix& BuildRotation(const GVector3& x, const GVector3& y, const GVector3& z) {
    Set(x, y, z, GVector3(0.0f, 0.0f, 0.0f));
    return *this;
  }
  // Scale, then rotation, then translation.
  GMatrix& BuildSRT(const GVector3& scale, const GQuaternion& rotation, const GVector3& translation);
  // Decomposition into scale, rotation and translation; each output may be
  // null. False when a scale is 0 (the rotation output is then the identity).
  bool GetSRT(GVector3* scale, GQuaternion* rotation, GVector3* translation) const;
  // Off-centre left-handed projections with clip-space depth 0 to 1.
  GMatrix& BuildPerspectiveLH(float left, float right, float bottom, float top, float zNear, float zFar);
  GMatrix& BuildOrthogonalLH(float left, float right, float bottom, float top, float zNear, float zFar);
  // Reflection in the plane a x + b y + c z + d = 0 (unit normal assumed).
  GMatrix& BuildReflectionMatrix(float a, float b, float c, float d);
  GMatrix& BuildReflectionMatrix(const GPlane& plane);
  // Places an object at the eye looking at the target (the inverse of a
  // view matrix).
  GMatrix& LookAt(const GVector3& eye, const GVector3& target, const GVector3& up);
  GMatrix& ApplyScale(const GVector3& s);

  // Inverses. On a singular matrix Invert leaves the matrix as it is and
  // GetInverse leaves out as it is; both answer false (determinant 0).
  bool Invert();
  bool Invert(float& determinant);
  bool GetInverse(GMatrix& out, float* determinant = nullptr) const;
  GMatrix& Transpose();
  GMatrix GetTransposed() const;
  GMatrix& Transpose3x3();
  // For matrices whose upper 3x3 part is orthonormal.
  GMatrix& InvertON();
  void GetInverseON(GMatrix& out) const;
  float GetDeterminant() const;
  float GetDeterminant3x3() const;

  bool IsIdentity() const;
  bool IsAffine() const;
  bool IsOrthonormal() const;

  GMatrix& OrthonormalizeOnX();
  GMatrix& OrthonormalizeOnY();
  GMatrix& OrthonormalizeOnZ();
  GMatrix& Orthonormalize() { return OrthonormalizeOnX(); }

  static const GMatrix IDENTITY;
  static const GMatrix ZERO;

 private:
  GVector3& Row3(int i) { return *reinterpret_cast<GVector3*>(m[i]); }
  const GVector3& Row3(int i) const { return *reinterpret_cast<const GVector3*>(m[i]); }
  void SetRow3(int i, const GVector3& v) { m[i][0] = v.x; m[i][1] = v.y; m[i][2] = v.z; }
};

static_assert(sizeof(GMatrix) == 64 && alignof(GMatrix) == 16);

}  // namespace ORV
