// CDB_TelemetryMng: the two telemetry laps (A and B) the garage compares,
// 4000 samples each, as the race recorded them. A telemetry save holds one
// lap: lap A, or lap B while the garage has asked for it (SetSlotToLoad; it
// stays until set back, and lap B is never chosen while lap A is empty).
// One instance for the process, built on first use.
#pragma once

#include <cstdint>
#include <vector>

#include "gamelib/database/master/DBReaders.h"
#include "gamelib/files/saves/SaveObj.h"

class CDB_Track;
class CDB_Pilot;

// One point of a track's sampled racing line as the race hands it over
// (44 bytes); the recording reads only its position.
struct SKD_RacingLinePoint {
  SDB_Vector m_oPosition;
  float m_afRest[8];
};
static_assert(sizeof(SKD_RacingLinePoint) == 44, "the race's sample point");

// What the recording reads of the recorded vehicle at a sample point.
struct SKD_TelemetryVehicleState {
  float m_fThrottle = 0.f;  // controls, 0 to 1
  float m_fBrake1 = 0.f;
  float m_fBrake2 = 0.f;
  float m_fEngineSpeed = 0.f;  // rad/s
  float m_fSecondSpeed = 0.f;  // rad/s
  int32_t m_iGear = 0;         // 0 neutral, 1 first, ...
  float m_afSuspension[2][2] = {};  // per wheel, the two suspension lengths
  float m_fLean = 0.f;         // rad
  float m_fSpeed = 0.f;        // m/s
  float m_fDriveTorque = 0.f;
  float m_fLapDistance = 0.f;  // m along the racing line from its first point
  float m_fLapTime = 0.f;      // s into the current lap
};

// The race's vehicle of the first human rider, as the recording sees it.
class IKD_TelemetryVehicle {
 public:
  virtual ~IKD_TelemetryVehicle() = default;
  virtual void GetTelemetryState(SKD_TelemetryVehicleState* out) const = 0;
};

// A sample: throttle and brake (percent); engine speed (rpm); speed
// (km/h); gear, front and rear suspension, lean (degrees, signed); power
// (hp), torque, distance along the lap (m), lap time at the sample (-1:
// not recorded in this lap); the point index. The telemetry pages read the
// same layout: they draw over the distance and show the time.
struct SDB_TelemetrySample {
  uint8_t m_auByte[2];
  uint16_t m_uWord;
  float m_fValue;
  uint8_t m_auFlags[4];
  float m_afValues[4];
  uint16_t m_uTail;
};

// Sorting order of a lap's samples for the telemetry view: by lap time,
// unrecorded samples last. -1, 0 or 1.
int CompareTelemetrySamples(const SDB_TelemetrySample* a, const SDB_TelemetrySample* b);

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

  // Recording a race (the race drives it while its parameters ask for
  // telemetry): the vehicle and the sampled racing line first, then
  // StartLap; a sample at every new point; EndLap at each lap end. Lap A
  // keeps the fastest valid lap since StartLap, lap B the lap running.
  void SetRecordedVehicle(const IKD_TelemetryVehicle* vehicle) { m_poVehicle = vehicle; }
  // A line of more than kSamples points records its first kSamples only.
  // The manager keeps a copy: the telemetry pages draw the laps on it after
  // the race has gone.
  void SetRacingLine(const SKD_RacingLinePoint* points, uint32_t count);
  void StartLap(CDB_Track* track, CDB_Pilot* rider);
  void ResetLaps();
  void ClearLapB();
  // Nothing for a point that is not of the line given to SetRacingLine (or
  // beyond kSamples).
  void RecordSample(const SKD_RacingLinePoint* point);
  // The same by the point's index in the line.
  void RecordSampleAt(uint32_t index);
  void EndLap(bool valid, float lapTime);
  // Where a sample lies on the line, and the way the line runs on from it.
  SDB_Vector GetTelemetrySamplePosition(SDB_TelemetrySample* sample) const;
  SDB_Vector GetTelemetrySampleDirection(SDB_TelemetrySample* sample) const;
  // The track and rider of the recorded laps: records of the database, so
  // they go with it (null once it is destroyed; the laps stay).
  CDB_Track* GetRecordedTrack() const { return m_poTrack; }
  CDB_Pilot* GetRecordedPilot() const { return m_poPilot; }
  // The database is going: the manager, when one exists, forgets its
  // records of it.
  static void ForgetDatabaseRecords();
  // The lap's time and its samples, field by field.
  void Serialize(uint16_t id) override;

  const IKD_TelemetryVehicle* m_poVehicle = nullptr;
  CDB_Track* m_poTrack = nullptr;
  CDB_Pilot* m_poPilot = nullptr;
  CDB_Pilot* m_poPilotCopy = nullptr;
  const SKD_RacingLinePoint* m_poLine = nullptr;
  uint32_t m_uLinePoints = 0;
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
  std::vector<SKD_RacingLinePoint> m_oLine;
  // The caller's line: its points name the samples (never read).
  const SKD_RacingLinePoint* m_poLineSource = nullptr;
};
