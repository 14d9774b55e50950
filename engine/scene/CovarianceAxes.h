// ORV::CCovarianceAxes: accumulates (optionally weighted) points and finds
// the principal axes of their second moments: the eigenvector of the
// largest eigenvalue (the "last" axis) and of the middle one (the "first"
// axis), unnormalised, with their eigenvalues. The calculations rewrite the
// accumulated moments; Reset before reusing it for another point set.
// Sets without spread (one point, equal points) and sets with three equal
// eigenvalues give the identity axes: x first, y last.
#pragma once

#include "orv/GVector.h"
#include "orv/OrvExport.h"

namespace ORV {

class ORV_API CCovarianceAxes {
 public:
  CCovarianceAxes()
      : m_vLastAxis(0.0f, 0.0f, 0.0f), m_vFirstAxis(0.0f, 0.0f, 0.0f), m_fLastEigVal(0.0f), m_fFirstEigVal(0.0f) {
    Reset();
  }
  void Reset();

  void Accumulate(const GVector3& p) { Accumulate(p, 1.0f); }
  void Accumulate(const GVector3& p, float w);
  void Accumulate(const GVector3* points, unsigned count);
  void Accumulate(const GVector3* points, const float* weights, unsigned count);
  void Accumulate(const void* points, unsigned count, unsigned stride);
  // Record i holds its point at positionOffset and its float weight at
  // weightOffset, i * stride bytes from the start.
  void Accumulate(const void* records, unsigned count, unsigned stride, unsigned positionOffset,
                  unsigned weightOffset);

  // Axes of the moments about the origin; false when the moments have no
  // real eigen-decomposition or no spread (fallback axes set).
  bool CalculateOnOrigin();
  bool CalculateOnPoint(const GVector3& c);
  // About the weighted centroid, written to centroid when given.
  bool CalculateOnCentroid(GVector3* centroid = nullptr);

  const GVector3& GetLastAxis() const { return m_vLastAxis; }
  const GVector3& GetFirstAxis() const { return m_vFirstAxis; }
  float GetLastEigVal() const { return m_fLastEigVal; }
  float GetFirstEigVal() const { return m_fFirstEigVal; }

 private:
  void SetIdentityAxes();

  float m_fXX, m_fYY, m_fZZ;
  float m_fXY, m_fXZ, m_fYZ;
  float m_fX, m_fY, m_fZ;
  float m_fW;
  GVector3 m_vLastAxis;
  GVector3 m_vFirstAxis;
  float m_fLastEigVal;
  float m_fFirstEigVal;
};

}  // namespace ORV
