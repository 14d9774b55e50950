// CDB_OLPlayer: one player of an online race as the database keeps it: the
// name, the rider and team chosen, the bike settings a remote player rides
// with, whether it is the player on this machine and the two identity
// words the online layer knows it by.
#pragma once

#include <cstdint>

#include "gamelib/database/roster/CDB_VehicleSettings.h"

class CDB_Pilot;
class CDB_Team;

struct CDB_OLPlayer {
  static constexpr int kNameChars = 32;  // 31 characters and the terminating zero

  char16_t m_acName[kNameChars] = {};
  CDB_VehicleSettings m_oSettings;  // a remote player's settings
  CDB_Pilot* m_poPilot = nullptr;
  CDB_Team* m_poTeam = nullptr;
  int32_t m_iReserved = -1;
  int32_t m_iValue = 0;  // given with the player by the online layer
  bool m_bLocal = false;
  bool m_bUsed = false;
  uint32_t m_auIds[2] = {};
};
