// SKD_RaceVehicleData: the race's record of one vehicle: the local rider's
// input device, the vehicle, its race-time record inside its entry, the
// entry's flags (bit 0 human, bit 1 remote), its index and whether its laps
// and times count yet.
#pragma once

#include <cstdint>

class CKD_Vehicle;
struct SKD_RaceTimeRecord;

struct SKD_RaceVehicleData {
  int32_t m_iInputDevice = -1;
  CKD_Vehicle* m_poVehicle = nullptr;
  SKD_RaceTimeRecord* m_poTimes = nullptr;
  uint8_t m_uFlags = 0;
  int32_t m_iIndex = 0;
  bool m_bStarted = false;
  bool m_bLapInvalid = false;

  bool IsLocalHuman() const { return (m_uFlags & 0x3) == 0x1; }
};
