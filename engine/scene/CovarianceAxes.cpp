/*
 * Sums weighted points into first and second moments and solves the symmetric 3x3 eigenproblem in
 * closed form. The Accumulate overloads all feed the single weighted one. CalculateOnCentroid
 * passes the mean to CalculateOnPoint, which shifts the second moments and hands over to
 * CalculateOnOrigin, where the solving happens. The moments change in place on the way, so a point
 * set needs Reset, then Accumulate, then one calculation.
 */
#include "engine/scene/CovarianceAxes.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace ORV {

namespace {

// Upper triangle of a symmetric matrix; m01, m02 and m12 each stand for both mirrored entries.
struct Sym {
  float m00, m01, m02, m11, m12, m22;
};

// Adjugate row of A - lambda I picked by its largest cofactor.
GVector3 EigenvectorOrder1(const Sym& a, float lambda) {
  // With a simple eigenvalue the shifted matrix has rank two, and each nonzero row of its adjugate
  // is then an eigenvector. Taking the row with the largest cofactor avoids one that is zero or
  // mostly rounding noise.
  const float m00 = a.m00 - lambda, m11 = a.m11 - lambda, m22 = a.m22 - lambda;
  const float m01 = a.m01, m02 = a.m02, m12 = a.m12;
  const float c00 = m11 * m22 - m12 * m12;
  const float c01 = m02 * m12 - m01 * m22;
  const float c02 = m01 * m12 - m02 * m11;
  const float c11 = m00 * m22 - m02 * m02;
  const float c12 = m01 * m02 - m00 * m12;
  const float c22 = m00 * m11 - m01 * m01;
  const float values[6] = {c00, c01, c02, c11, c12, c22};
  int best = 0;
  for (int i = 1; i < 6; ++i)
    if (std::fabs(values[i]) > std::fabs(values[best])) best = i;
  if (best == 0) return GVector3(c00, c01, c02);
  if (best == 1 || best == 3) return GVector3(c01, c11, c12);
  return GVector3(c02, c12, c22);
}

// Two vectors spanning the eigenspace of a double eigenvalue.
void EigenvectorsOrder2(const Sym& a, float lambda, GVector3& first, GVector3& second) {
  // With a double eigenvalue the shifted matrix has rank one, so its rows are all multiples of the
  // normal to the eigenspace. The row holding the largest entry serves as that normal; u is built
  // perpendicular to it from that same entry, so u cannot vanish unless the whole matrix does.
  const float m00 = a.m00 - lambda, m11 = a.m11 - lambda, m22 = a.m22 - lambda;
  const float m01 = a.m01, m02 = a.m02, m12 = a.m12;
  const float values[6] = {m00, m01, m02, m11, m12, m22};
  int best = 0;
  for (int i = 1; i < 6; ++i)
    if (std::fabs(values[i]) > std::fabs(values[best])) best = i;
  GVector3 row, u;
  if (best <= 2) {
    row = GVector3(m00, m01, m02);
    u = best == 2 ? GVector3(m02, 0.0f, -m00) : GVector3(-m01, m00, 0.0f);
  } else if (best <= 4) {
    row = GVector3(m01, m11, m12);
    u = GVector3(0.0f, -m12, m11);
  } else {
    row = GVector3(m02, m12, m22);
    u = GVector3(0.0f, -m22, m12);
  }
  first = u;
  // The cross product is perpendicular to the normal and to u, so it completes an orthogonal pair
  // inside the eigenspace.
  second = row ^ u;
}

// Rejects NaN, overflow and vectors shorter than about 1e-10.
bool IsUsable(const GVector3& v) {
  const float l = v.Length2();
  return std::isfinite(l) && l > 1e-20f;
}

}  // namespace

// Clears the sums only; the axes and eigenvalues of the last calculation stay readable.
void CCovarianceAxes::Reset() {
  m_fXX = m_fYY = m_fZZ = m_fXY = m_fXZ = m_fYZ = 0.0f;
  m_fX = m_fY = m_fZ = m_fW = 0.0f;
}

void CCovarianceAxes::SetIdentityAxes() {
  m_vLastAxis = GVector3(0.0f, 1.0f, 0.0f);
  m_vFirstAxis = GVector3(1.0f, 0.0f, 0.0f);
}

void CCovarianceAxes::Accumulate(const GVector3& p, float w) {
  m_fXX += w * p.x * p.x;
  m_fYY += w * p.y * p.y;
  m_fZZ += w * p.z * p.z;
  m_fXY += w * p.x * p.y;
  m_fXZ += w * p.x * p.z;
  m_fYZ += w * p.y * p.z;
  m_fX += w * p.x;
  m_fY += w * p.y;
  m_fZ += w * p.z;
  m_fW += w;
}

void CCovarianceAxes::Accumulate(const GVector3* points, unsigned count) {
  for (unsigned i = 0; i < count; ++i) Accumulate(points[i], 1.0f);
}

void CCovarianceAxes::Accumulate(const GVector3* points, const float* weights, unsigned count) {
  for (unsigned i = 0; i < count; ++i) Accumulate(points[i], weights[i]);
}

void CCovarianceAxes::Accumulate(const void* points, unsigned count, unsigned stride) {
  const uint8_t* p = static_cast<const uint8_t*>(points);
  for (unsigned i = 0; i < count; ++i, p += stride) {
    GVector3 v;
    // Copying bytes lets the stride place points at addresses not aligned for float.
    std::memcpy(&v, p, sizeof v);
    Accumulate(v, 1.0f);
  }
}

void CCovarianceAxes::Accumulate(const void* records, unsigned count, unsigned stride, unsigned positionOffset,
                                 unsigned weightOffset) {
  const uint8_t* p = static_cast<const uint8_t*>(records);
  for (unsigned i = 0; i < count; ++i, p += stride) {
    GVector3 v;
    float w;
    std::memcpy(&v, p + positionOffset, sizeof v);
    std::memcpy(&w, p + weightOffset, sizeof w);
    Accumulate(v, w);
  }
}

bool CCovarianceAxes::CalculateOnOrigin() {
  // The largest diagonal entry becomes the scale. Dividing by it makes the fixed thresholds on d
  // below independent of the size and number of the points.
  float s = std::fabs(m_fXX);
  if (std::fabs(m_fYY) > s) s = std::fabs(m_fYY);
  if (std::fabs(m_fZZ) > s) s = std::fabs(m_fZZ);
  // Points without spread: no direction stands out.
  if (!(s > 0.0f) || !std::isfinite(s)) {
    SetIdentityAxes();
    m_fLastEigVal = m_fFirstEigVal = 0.0f;
    return false;
  }
  m_fXX /= s;
  m_fYY /= s;
  m_fZZ /= s;
  m_fXY /= s;
  m_fXZ /= s;
  m_fYZ /= s;
  const Sym a{m_fXX, m_fXY, m_fXZ, m_fYY, m_fYZ, m_fZZ};

  // Coefficients of the characteristic cubic x^3 - tr x^2 + c1 x - det. Substituting x = y + tr/3
  // gives y^3 + p y + q, and the sign of d tells how many distinct real roots that has.
  const float tr = a.m00 + a.m11 + a.m22;
  const float c1 = a.m00 * a.m11 - a.m01 * a.m01 + a.m00 * a.m22 - a.m02 * a.m02 + a.m11 * a.m22 - a.m12 * a.m12;
  const float det = a.m00 * (a.m11 * a.m22 - a.m12 * a.m12) - a.m01 * (a.m01 * a.m22 - a.m12 * a.m02) +
                    a.m02 * (a.m01 * a.m12 - a.m11 * a.m02);
  const float p = (3.0f * c1 - tr * tr) / 3.0f;
  const float q = (9.0f * tr * c1 - 2.0f * tr * tr * tr - 27.0f * det) / 27.0f;
  const float h = q * 0.5f;
  const float d = h * h + p * p * p / 27.0f;

  // A real symmetric matrix has three real eigenvalues, so d is positive only through rounding;
  // beyond the tolerance the result is refused.
  if (d > 0.000001f) {
    m_vLastAxis = GVector3(1.0f, 0.0f, 0.0f);
    m_vFirstAxis = GVector3(0.0f, 1.0f, 0.0f);
    return false;
  }
  if (d < -0.000001f) {
    // Three distinct roots, found by trigonometry: h * h - d equals -p^3/27, so the root is real
    // and k is the radius on which the three solutions lie around tr/3.
    const float rho = std::sqrt(h * h - d);
    const float phi = std::atan2(std::sqrt(-d), -h) / 3.0f;
    const float k = std::cbrt(rho);
    const float c = std::cos(phi), sn = std::sin(phi), r3 = std::sqrt(3.0f);
    const float roots[3] = {tr / 3.0f + 2.0f * k * c, tr / 3.0f - k * (c + r3 * sn), tr / 3.0f - k * (c - r3 * sn)};
    // The roots are ranked as they come: a new largest pushes the previous one down to the first
    // axis, and the smallest is dropped.
    m_fLastEigVal = roots[0];
    m_vLastAxis = EigenvectorOrder1(a, roots[0]);
    if (roots[1] > m_fLastEigVal) {
      m_fFirstEigVal = m_fLastEigVal;
      m_vFirstAxis = m_vLastAxis;
      m_fLastEigVal = roots[1];
      m_vLastAxis = EigenvectorOrder1(a, roots[1]);
    } else {
      m_fFirstEigVal = roots[1];
      m_vFirstAxis = EigenvectorOrder1(a, roots[1]);
    }
    if (roots[2] > m_fLastEigVal) {
      m_fFirstEigVal = m_fLastEigVal;
      m_vFirstAxis = m_vLastAxis;
      m_fLastEigVal = roots[2];
      m_vLastAxis = EigenvectorOrder1(a, roots[2]);
    } else if (roots[2] > m_fFirstEigVal) {
      m_fFirstEigVal = roots[2];
      m_vFirstAxis = EigenvectorOrder1(a, roots[2]);
    }
  } else {
    // Here d is nearly zero and two roots coincide: tr/3 + k is the double one and tr/3 - 2k the
    // single one.
    const float k = std::cbrt(h);
    const float mu = tr / 3.0f + k;
    EigenvectorsOrder2(a, mu, m_vLastAxis, m_vFirstAxis);
    m_fLastEigVal = m_fFirstEigVal = mu;
    const float nu = tr / 3.0f - 2.0f * k;
    // Moments 4, 1, 1 on the diagonal scale to 1, 0.25, 0.25, giving tr/3 = 0.5 and k = -0.25, so
    // mu = 0.25 and nu = 1. The single root wins the last axis, and one vector of the double pair
    // becomes the first.
    if (nu > mu) {
      m_vFirstAxis = m_vLastAxis;
      m_vLastAxis = EigenvectorOrder1(a, nu);
      m_fLastEigVal = nu;
    }
  }
  // Three equal eigenvalues (a cube's corners) leave no preferred axes:
  // the eigenvector routines give zero vectors there.
  if (!IsUsable(m_vLastAxis) || !IsUsable(m_vFirstAxis)) SetIdentityAxes();
  // Undoes the scaling for the eigenvalues; the stored moments stay divided by s.
  m_fLastEigVal *= s;
  m_fFirstEigVal *= s;
  return true;
}

bool CCovarianceAxes::CalculateOnPoint(const GVector3& c) {
  const float w = m_fW;
  // Expands the sum of w (x - c)^2 from the stored sums, so the points are not needed again. For x
  // = 1 and 3 about c = 2: 10 - 2 * 2 * 4 + 2 * 2 * 2 = 2.
  m_fXX = m_fXX - 2.0f * c.x * m_fX + w * c.x * c.x;
  m_fYY = m_fYY - 2.0f * c.y * m_fY + w * c.y * c.y;
  m_fZZ = m_fZZ - 2.0f * c.z * m_fZ + w * c.z * c.z;
  m_fXY = m_fXY - (c.x * m_fY + c.y * m_fX) + w * c.x * c.y;
  m_fXZ = m_fXZ - (c.x * m_fZ + c.z * m_fX) + w * c.x * c.z;
  m_fYZ = m_fYZ - (c.y * m_fZ + c.z * m_fY) + w * c.y * c.z;
  return CalculateOnOrigin();
}

bool CCovarianceAxes::CalculateOnCentroid(GVector3* centroid) {
  // A total weight of zero has no mean, so the origin is used instead of dividing.
  const GVector3 c = m_fW != 0.0f ? GVector3(m_fX, m_fY, m_fZ) / m_fW : GVector3(0.0f, 0.0f, 0.0f);
  if (centroid) *centroid = c;
  return CalculateOnPoint(c);
}

}  // namespace ORV
