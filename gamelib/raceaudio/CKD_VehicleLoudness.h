// CKD_VehicleLoudness: balances the loudness of the vehicles other than
// the player's by their distance to the listener: the more and the nearer
// they are, the lower each one's base level, with a boost for those within
// a few metres. Run by the race sound manager every frame.
#pragma once

#include <cstdint>

class CKD_SoundComponent;

class CKD_VehicleLoudness {
 public:
  static constexpr int kMax = 30;

  // First free place; false when full.
  bool Add(CKD_SoundComponent* component);
  void Clear();
  void SetEnabled(bool enabled) { m_bEnabled = enabled; }
  // Sum of 1/d over the other vehicles (d > 0 only).
  void Measure();
  void Apply();
  float GetSum() const { return m_fSum; }
  int32_t GetCount() const;

 private:
  CKD_SoundComponent* m_apoComponents[kMax] = {};
  bool m_bEnabled = true;
  float m_fSum = 0.0f;
  float m_fShare = 0.2f, m_fBaseMax = 0.4f, m_fBaseMin = 0.25f;
  float m_fNearRange = 12.0f, m_fFullRange = 4.0f, m_fNearWeight = 0.5f;
};
