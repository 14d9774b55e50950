// CKD_TelemetryLap: one recorded lap as the telemetry page reads it: the
// manager's 4000 sample records copied, sorted by distance along the lap
// with the empty records (those the lap did not record: lap time -1) last,
// and the used ones counted.
// Sample(x) answers the lap at any distance: the first sample at or
// before the start, the last one beyond the end, an exact sample, or every
// field interpolated between the two neighbours (integer fields truncated
// toward zero).
#pragma once

#include <cstdint>

#include "gamelib/database/telemetry/CDB_TelemetryMng.h"

class CKD_TelemetryLap {
 public:
  static constexpr uint32_t kSamples = CDB_TelemetryMng::kSamples;

  // The sample fields by meaning.
  static uint8_t Throttle(const SDB_TelemetrySample& s) { return s.m_auByte[0]; }
  static uint8_t Brake(const SDB_TelemetrySample& s) { return s.m_auByte[1]; }
  static uint16_t Rpm(const SDB_TelemetrySample& s) { return s.m_uWord; }
  static float Speed(const SDB_TelemetrySample& s) { return s.m_fValue; }  // km/h
  static int8_t Gear(const SDB_TelemetrySample& s) { return static_cast<int8_t>(s.m_auFlags[0]); }
  static int8_t FrontTravel(const SDB_TelemetrySample& s) { return static_cast<int8_t>(s.m_auFlags[1]); }  // cm
  static int8_t RearTravel(const SDB_TelemetrySample& s) { return static_cast<int8_t>(s.m_auFlags[2]); }   // cm
  static int8_t Lean(const SDB_TelemetrySample& s) { return static_cast<int8_t>(s.m_auFlags[3]); }         // degrees
  static float Power(const SDB_TelemetrySample& s) { return s.m_afValues[0]; }
  static float Torque(const SDB_TelemetrySample& s) { return s.m_afValues[1]; }
  static float Distance(const SDB_TelemetrySample& s) { return s.m_afValues[2]; }  // m
  static float Time(const SDB_TelemetrySample& s) { return s.m_afValues[3]; }      // s; -1: empty
  // A record the lap holds (a time into the lap, never -1 or NaN).
  static bool IsRecorded(const SDB_TelemetrySample& s) { return Time(s) >= 0.0f; }

  CKD_TelemetryLap();
  ~CKD_TelemetryLap();
  CKD_TelemetryLap(const CKD_TelemetryLap&) = delete;
  CKD_TelemetryLap& operator=(const CKD_TelemetryLap&) = delete;

  // Copies and sorts the records (null or a short buffer: the lap is
  // empty). count is how many records the buffer holds, at most kSamples.
  void Load(const SDB_TelemetrySample* samples, uint32_t count);
  uint32_t GetUsedCount() const { return m_uUsed; }
  const SDB_TelemetrySample& GetSample(uint32_t i) const { return m_poSamples[i]; }
  // False, out untouched, for a lap without a used sample.
  bool Sample(float distance, SDB_TelemetrySample* out) const;

 private:
  SDB_TelemetrySample* m_poSamples = nullptr;
  uint32_t m_uUsed = 0;
};
