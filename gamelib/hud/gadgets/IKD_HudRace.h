// IKD_HudRace: the race as the HUD gadgets see it. The race session
// implements it next to its IObject listener list; the gadgets register
// with that list and hear the race notifications below with the race as
// sender. Everything a gadget reads of the race, of its vehicles and of the
// vehicle manager goes through here, and every index it is handed is
// checked against the race's own count before use.
#pragma once

#include <cstdint>

#include "libs/genericlib/IObject.h"
#include "orv/GMatrix.h"
#include "orv/GVector.h"

class CDB_Pilot;
class IKD_HudVehicle;
struct SKD_RaceTimeRecord;

// The race notifications the gadgets hear. The second value carries the
// vehicle's index in the race; the checkpoint of kSectorPassed rides in
// bits 8 to 15 (HudEventVehicle / HudEventCheckpoint unpack them).
enum EKD_HudRaceEvent : int32_t {
  kHudLapCompleted = 203,
  kHudLapFirst = 204,
  kHudSectorPassed = 206,
  kHudRecordBeaten = 207,
  kHudRiderFell = 209,
  kHudEnteredPit = 211,
  kHudLeftPit = 218,
};

inline int32_t HudEventData(int32_t vehicle, int32_t checkpoint = 0) { return (vehicle & 0xFF) | ((checkpoint & 0xFF) << 8); }
inline int32_t HudEventVehicle(int32_t data) { return data & 0xFF; }
inline int32_t HudEventCheckpoint(int32_t data) { return (data >> 8) & 0xFF; }

class IKD_HudRace : public IObject {
 public:
  static constexpr int kMaxVehicles = 27;
  static constexpr int kNameUnits = 32;  // a rider name, UTF-16 units

  virtual bool IsPaused() const = 0;
  virtual bool IsFinished() const = 0;
  virtual bool IsOnline() const = 0;

  // Vehicles, in race order; every lookup answers null / -1 outside it.
  virtual int32_t GetVehicleCount() const = 0;
  virtual IKD_HudVehicle* GetVehicle(int32_t index) const = 0;
  virtual SKD_RaceTimeRecord* GetTimes(int32_t index) const = 0;
  virtual bool IsLapInvalid(int32_t index) const = 0;
  virtual int32_t FindVehicleIndex(const IKD_HudVehicle* vehicle) const = 0;
  virtual int32_t GetVehicleAtPosition(int32_t position) const = 0;
  // The race's result as it stood at the flag, which a replay or the
  // highlights played afterwards do not change (the live records above do);
  // the live records where the race keeps no other.
  virtual const SKD_RaceTimeRecord* GetResultTimes(int32_t index) const { return GetTimes(index); }
  virtual int32_t GetVehicleAtResultPosition(int32_t position) const { return GetVehicleAtPosition(position); }
  // The rider's name: literal text (an online nick, at most 32 units) or
  // the database text of the pilot; null outside the race.
  virtual const char16_t* GetRiderName(int32_t index) const = 0;
  // The rider's database record (null when unknown): his team and bike.
  virtual const CDB_Pilot* GetRider(int32_t /*index*/) const { return nullptr; }
  virtual int32_t GetRaceNumber(int32_t index) const = 0;

  virtual int32_t GetLapCount() const = 0;
  // Time allowance (negative when none) and the elapsed session time.
  virtual float GetTimeAllowance() const = 0;
  virtual float GetElapsedSessionTime() const = 0;
  virtual float GetTrackRecordTime() const = 0;
  virtual float GetSessionTimeValue() const = 0;   // the parameters' session time
  virtual float GetChallengeTimeLimit() const = 0; // once the race finished

  // Vehicle manager.
  // Ghost split 1, split 2 and lap (0 or less: none).
  virtual void GetGhostGap(float out[3]) const = 0;
  // Gap at the last common sector; *ahead -1 when nobody is ahead.
  virtual float GetGapToVehicleAhead(int32_t index, int32_t* ahead, int32_t* lapDifference) const = 0;
  virtual int32_t GetVehicleBehind(int32_t index) const = 0;
  virtual float GetManagerClock() const = 0;

  // Race view manager: 1 is a TV camera.
  virtual int32_t GetCameraKind() const = 0;
  virtual bool IsRearView() const = 0;
  virtual uint8_t GetStateByte() const = 0;
  // The current camera's view and projection (brought up to date) and its
  // world position; false without a camera.
  virtual bool GetCamera(ORV::GMatrix* view, ORV::GMatrix* projection, ORV::GVector3* position) const = 0;
};
