// CKD_AIPilot: the guidance-spline driver of a race vehicle. For now it is
// the part the race start and the standings need: the start pose the
// placement gives it and the curve follower that keeps the bike located on
// the racing line. The computer riders' driving is not here yet: a bike
// under AI control rides only where its controls are set from outside.
#pragma once

#include <cstdint>

#include "gamelib/vehicles/CKD_CurveFollower.h"
#include "orv/GVector.h"

class CKD_AIPilot {
 public:
  // The pilot's block of a vehicle state record: the follower's 60 bytes,
  // then zeros.
  static constexpr int kStateSize = 248;

  void SetStartPose(const ORV::GVector3& position, const ORV::GVector3& direction, const ORV::GVector3& up,
                    uint8_t flag);
  // Locates the bike on the spline (nearest sample).
  void InitFollower(CKD_SampledSpline* spline, const CKD_SplineLinkTable* links, const ORV::GVector3& position);
  // Follows the bike along the spline.
  void Track(const ORV::GVector3& position);
  void SetBodyAssist(uint8_t value) { m_uBodyAssist = value; }

  void SaveState(uint8_t block[kStateSize]);
  void LoadState(const uint8_t block[kStateSize], CKD_SampledSpline* spline, const CKD_SplineLinkTable* links);

  CKD_CurveFollower& Follower() { return m_oFollower; }
  const CKD_CurveFollower& Follower() const { return m_oFollower; }
  const ORV::GVector3& GetStartPosition() const { return m_vStartPosition; }
  uint8_t GetBodyAssist() const { return m_uBodyAssist; }

 private:
  CKD_CurveFollower m_oFollower;
  ORV::GVector3 m_vStartPosition{0.0f, 0.0f, 0.0f};
  ORV::GVector3 m_vStartDirection{0.0f, 0.0f, 1.0f};
  ORV::GVector3 m_vStartUp{0.0f, 1.0f, 0.0f};
  uint8_t m_uStartFlag = 0;
  uint8_t m_uBodyAssist = 0;
};
