// CKD_CurveFollower: keeps one vehicle located on a guidance spline: its
// current sample, a local frame (side, up, tangent, the current segment),
// how far along the segment the last tracked point lies and the distance
// still to ride to the spline's end. Every AI pilot carries one; its first
// 60 bytes of state travel in the pilot's block of a race snapshot.
#pragma once

#include <cstdint>

#include "gamelib/vehicles/ai/CKD_SampledSpline.h"
#include "orv/GVector.h"

class CKD_CurveFollower {
 public:
  static constexpr int kStateSize = 60;

  CKD_CurveFollower() = default;

  // Locates the nearest sample of the spline (Reset).
  void Init(CKD_SampledSpline* spline, const CKD_SplineLinkTable* links, const ORV::GVector3& position);
  // Starts at a given sample (none: a neutral frame).
  void InitAt(CKD_SampledSpline* spline, const CKD_SplineInfo* sample, const CKD_SplineLinkTable* links,
              const ORV::GVector3& position);
  // The current sample becomes the nearest to the position (the first on
  // ties); the frame is rebuilt.
  void Reset(CKD_SampledSpline* spline, const ORV::GVector3& position);
  // Makes a sample current, tracked at its own position.
  void SetSample(CKD_SampledSpline* spline, const CKD_SplineInfo* sample);
  // Moves the current sample along to the position; true when it ran past
  // an end of an open spline (the current sample then stays). The link met
  // at the new sample, if any, goes to link.
  bool Advance(const ORV::GVector3& position, const SKD_SampledSplineLinkNode** link = nullptr);
  void Precompute(const ORV::GVector3& position, bool rebuildFrame);

  int32_t GetSampleIndex() const;
  // The sample n ahead; past the end of an open spline its last sample.
  const CKD_SplineInfo* GetSampleAhead(int32_t n) const;
  float GetLateralOffset(const ORV::GVector3& point) const;

  void SaveState(uint8_t block[kStateSize]);
  void RestoreState(const uint8_t block[kStateSize], CKD_SampledSpline* spline, const CKD_SplineLinkTable* links);

  CKD_SampledSpline* GetSpline() const { return m_pSpline; }
  const CKD_SplineInfo* GetSample() const { return m_pSample; }
  float GetDistance() const { return m_fDistance; }
  float GetFraction() const { return m_fFraction; }
  const ORV::GVector3& GetTangent() const { return m_vTangent; }
  const ORV::GVector3& GetSide() const { return m_vSide; }

 private:
  void NeutralFrame();
  static void WarnFarPosition(const ORV::GVector3& position);

  ORV::GVector3 m_vSide{1.0f, 0.0f, 0.0f};
  ORV::GVector3 m_vUp{0.0f, 1.0f, 0.0f};
  ORV::GVector3 m_vTangent{0.0f, 0.0f, 1.0f};
  ORV::GVector3 m_vSegment{0.0f, 0.0f, 1.0f};
  float m_fFraction = 0.0f;
  float m_fDistance = 0.0f;
  int32_t m_iSavedSample = 0;
  const CKD_SplineLinkTable* m_pLinks = nullptr;
  CKD_SampledSpline* m_pSpline = nullptr;
  const CKD_SplineInfo* m_pSample = nullptr;
};
