// CDB_TelemetryMng: the two telemetry laps (A and B) the garage compares,
// 4000 samples each, as the race recorded them. A telemetry save holds one
// lap: lap A, or lap B while the garage has asked for it (SetSlotToLoad; it
// stays until set back, and lap B is never chosen while lap A is empty).
// One instance for the process, built on first use.
#pragma once

#include <cstdint>

#include "gamelib/files/saves/SaveObj.h"

struct SDB_TelemetrySample {
  uint8_t m_auByte[2];
  uint16_t m_uWord;
  float m_fValue;
  uint8_t m_auFlags[4];
  float m_afValues[4];
  uint16_t m_uTail;
};

class CDB_TelemetryMng : public CKD_SaveObj {
 public:
  static constexpr uint32_t kSamples = 4000;
  enum ESlot : uint8_t { LAP_A = 1, LAP_B = 2 };

  static CDB_TelemetryMng* GetInstance();
  CDB_TelemetryMng();
  ~CDB_TelemetryMng() override;
  CDB_TelemetryMng(const CDB_TelemetryMng&) = delete;
  CDB_TelemetryMng& operator=(const CDB_TelemetryMng&) = delete;

  // The lap's buffer (kSamples samples, null when memory was short) and the
  // sample count in use.
  SDB_TelemetrySample* GetSamplesA(uint32_t* count) const;
  SDB_TelemetrySample* GetSamplesB(uint32_t* count) const;
  // Which lap the walks use (lap A unless B is asked for).
  void SetSlotToLoad(uint8_t slot) { m_uSlotToLoad = slot == LAP_B ? LAP_B : LAP_A; }
  // Empties both laps.
  void Clear();
  // The lap's time and its samples, field by field.
  void Serialize(uint16_t id) override;

  SDB_TelemetrySample* m_poSamplesA = nullptr;
  SDB_TelemetrySample* m_poSamplesB = nullptr;
  float m_fTimeA = -1.f;
  float m_fTimeB = -1.f;
  uint32_t m_uCount = 0;
  uint8_t m_uSlotToLoad = LAP_A;
  bool m_bLoadedA = false;
  bool m_bLoadedB = false;

 private:
  static void SerializeSamples(SDB_TelemetrySample* samples);
};
