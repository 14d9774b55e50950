// CKD_TelemetryVehicle: the race's first local rider as the telemetry
// recording reads him: his bike's controls, engine, gear, suspension, lean,
// speed and drive torque, how far along the racing line he is, and his
// time into the current lap. The race keeps
// one and hands it to the telemetry manager while a race with telemetry
// runs; the manager asks it at every new point of the racing line.
#pragma once

#include <cstdint>

#include "gamelib/database/telemetry/CDB_TelemetryMng.h"

class CAbsRace;
class CKD_AIManager;
class CKD_Vehicle;

class CKD_TelemetryVehicle : public IKD_TelemetryVehicle {
 public:
  explicit CKD_TelemetryVehicle(const CAbsRace& race) : m_oRace(race) {}
  // The race's vehicle of that index (-1: none, the state reads zero).
  void SetVehicle(int32_t index) { m_iVehicle = index; }
  int32_t GetVehicle() const { return m_iVehicle; }
  void GetTelemetryState(SKD_TelemetryVehicleState* out) const override;
  // Metres from the racing line's first sample to the vehicle's current
  // one (0 off the line or without a pilot).
  static float LapDistance(CKD_Vehicle& vehicle, CKD_AIManager* ai);

 private:
  const CAbsRace& m_oRace;
  int32_t m_iVehicle = -1;
};
