// CReboot: the game's restart service, one per application (made by the
// application's start-up, released by its shutdown). On this platform a
// restart is not offered: asking for one does nothing and answers 0, and
// its query answers -1, so callers carry on as if no restart were pending.
#pragma once

#include <cstdint>

class CReboot {
 public:
  // Makes the one instance; a second call keeps the first (reported).
  static CReboot* CreateSingletone();
  static CReboot* GetInstance();
  // Releases the instance; nothing when there is none.
  static void ReleaseSingletone();

  int32_t Query(int32_t first, int32_t second);
  int32_t Reboot();

 private:
  CReboot() = default;
  ~CReboot();
  uint8_t m_aBuffer[3072] = {};
  int32_t m_iIndex = -1;
  uint32_t m_auWords[3] = {};
};
