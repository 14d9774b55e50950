// CKD_SampledSpline: a guidance spline as the race rides it: a polyline of
// densely spaced samples (the racing line, closed, or the pit lane, open),
// each with its position, a horizontal side vector, the distance still to
// ride to the spline's end, the curvature, the room to the track edges and
// the ground triangle under it. Samples live in one 32-byte-aligned block
// from the engine allocator. The link table joins samples of two splines
// (the pit entry and exit). Packages of splines and links are read by
// LoadPackage and written by SampledSplinePackageWriter.
#pragma once

#include <cstdint>

#include "orv/GVector.h"

class CKD_SampledSpline;

struct CKD_SplineInfo {
  static constexpr uint16_t kNoTriangle = 65535;
  static constexpr uint16_t kMaxTriangle = 65278;  // above: none

  ORV::GVector3 m_vPos{0.0f, 0.0f, 0.0f};
  ORV::GVector3 m_vSide{0.0f, 0.0f, 0.0f};
  float m_fDistanceToEnd = 0.0f;
  float m_fCurvature = 0.0f;
  float m_fRoomSide = 0.0f;   // towards the side vector
  float m_fRoomOther = 0.0f;  // the other way
  uint16_t m_uGroundTriangle = kNoTriangle;
  uint8_t m_uCheckPoint = 255;
  int8_t m_iTvCameraId = 0;

  // (d.z, 0, -d.x) normalised, d the vector to the next sample (from the
  // previous one at the end of an open spline); zero where the samples
  // stand too close to tell.
  ORV::GVector3 GetSideXZ(const CKD_SampledSpline& spline) const;
};

struct SKD_SampledSplineLinkNode {
  CKD_SampledSpline* m_pSplineA = nullptr;
  CKD_SampledSpline* m_pSplineB = nullptr;
  int32_t m_iSampleA = 0;
  int32_t m_iSampleB = 0;
};

// The links between the splines of a package; the AI manager owns it.
class CKD_SplineLinkTable {
 public:
  CKD_SplineLinkTable() = default;
  ~CKD_SplineLinkTable() { Clear(); }
  CKD_SplineLinkTable(const CKD_SplineLinkTable&) = delete;
  CKD_SplineLinkTable& operator=(const CKD_SplineLinkTable&) = delete;

  void Clear();
  // Takes an array from the engine allocator (GMemNewArray).
  void Adopt(SKD_SampledSplineLinkNode* nodes, int32_t count);
  // The first node whose (A, sample A) or (B, sample B) is the pair.
  const SKD_SampledSplineLinkNode* Find(const CKD_SampledSpline* spline, int32_t sample) const;
  int32_t GetCount() const { return m_iCount; }
  const SKD_SampledSplineLinkNode* GetNode(int32_t i) const {
    return (i >= 0 && i < m_iCount) ? &m_pNodes[i] : nullptr;
  }

 private:
  SKD_SampledSplineLinkNode* m_pNodes = nullptr;
  int32_t m_iCount = 0;
};

class CKD_SampledSpline {
 public:
  static constexpr uint8_t kPackageVersion = 7;

  CKD_SampledSpline() = default;
  ~CKD_SampledSpline() { Clear(); }
  CKD_SampledSpline(const CKD_SampledSpline&) = delete;
  CKD_SampledSpline& operator=(const CKD_SampledSpline&) = delete;

  // Reads a package into splines[0 .. capacity) and the link table. The
  // number of splines read, or -1 (splines and links untouched) when the
  // name is empty, the file does not open, the version is not 7, the file
  // is shorter than its counts say, it holds more splines than capacity or
  // a link names a spline or sample that is not there.
  static int LoadPackage(const char* fileName, CKD_SampledSpline* splines, int capacity, CKD_SplineLinkTable* links);
  // The same from bytes in memory.
  static int LoadPackageFromMemory(const uint8_t* data, size_t size, CKD_SampledSpline* splines, int capacity,
                                   CKD_SplineLinkTable* links);

  void Clear();
  // Takes count samples (copied; sides computed), the length and the flag;
  // false when memory is short (the spline is then empty).
  bool Assign(const CKD_SplineInfo* samples, int32_t count, float length, bool closed);
  // Keeps the number of vehicles that use the spline; true (reported) when
  // it has no samples.
  bool AllocAIInfo(int32_t vehicles);

  int32_t GetNumSamples() const { return m_iNumSamples; }
  float GetLength() const { return m_fLength; }
  bool IsClosed() const { return m_bClosed != 0; }
  int32_t GetAIInfoCount() const { return m_iAIInfoCount; }

  // Sample i; null (reported) outside the spline.
  const CKD_SplineInfo* GetSample(int32_t i) const;
  CKD_SplineInfo* GetSample(int32_t i);
  // The index of a sample of this spline, -1 for any other pointer.
  int32_t IndexOf(const CKD_SplineInfo* sample) const;
  // offset samples away: wrapping on a closed spline, null past the ends of
  // an open one.
  const CKD_SplineInfo* GetRelativeSample(const CKD_SplineInfo* sample, int32_t offset) const;
  // offset samples away, wrapping both ways on any spline.
  const CKD_SplineInfo* GetNextSampleId(const CKD_SplineInfo* sample, int32_t offset) const;
  // Unit vector towards the next sample (from the previous one at the end
  // of an open spline); (0, 0, 1) for a lone sample.
  ORV::GVector3 GetTangent(const CKD_SplineInfo* sample) const;
  // The sample reached by riding d metres from start (backwards for d < 0),
  // across the start of a closed spline with lap length L.
  const CKD_SplineInfo* WalkDistance(const CKD_SplineInfo* start, float d, float lapLength) const;
  // The sample nearest to a point (the first on ties); null when empty.
  const CKD_SplineInfo* FindNearestSample(const ORV::GVector3& point) const;

 private:
  CKD_SplineInfo* m_pSamples = nullptr;
  int32_t m_iNumSamples = 0;
  float m_fLength = -1.0f;
  uint8_t m_bClosed = 0;
  int32_t m_iAIInfoCount = 0;
};
