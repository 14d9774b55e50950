// CDB_ELOMng: the parameters of the online skill rating, read from
// "Data\DB_ELOConfig.xml". A process-wide singleton that the database
// creates and keeps for the whole run; nothing else destroys it.
#pragma once

#include <cstdint>

class CDB_ELOMng {
 public:
  static constexpr uint32_t kTableSize = 12;
  static constexpr uint32_t kNormCount = 11;  // races of 2 to 12 players
  struct SWorkEntry {
    uint8_t bytes[32];
  };

  CDB_ELOMng();
  virtual ~CDB_ELOMng();
  CDB_ELOMng(const CDB_ELOMng&) = delete;
  CDB_ELOMng& operator=(const CDB_ELOMng&) = delete;

  // The singleton, created and loaded on the first call; null when it
  // cannot be allocated.
  static CDB_ELOMng* GetInstance();
  // Frees the instance (module shutdown); the next GetInstance makes a new one.
  static void DestroyInstance();
  // Reads the parameters; false (defaults kept) when the file cannot be read.
  bool LoadConfig(const char* path);

  SWorkEntry* m_poTable = nullptr;
  uint32_t m_auReserved[2] = {};
  uint32_t m_uMinScore = 200;
  int32_t m_iTableSize = kTableSize;
  uint32_t m_uRaceToken = 25;
  uint32_t m_uFactorStep = 4;
  uint32_t m_uMaxFactor = 24;
  uint32_t m_uMinFactor = 16;
  bool m_bSkillOnWin = false;
  // Entries the file does not give stay 1.0: no normalisation.
  float m_afNorm[kNormCount];
  uint32_t m_uReserved = 0;
};
