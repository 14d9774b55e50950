// CDB_GameCondition: what must happen for an award (or an achievement) to
// be given: the game modes it counts in, a result kind (with a position for
// kind 7) and optionally the tracks, teams, riders or races it must happen
// on. The award check builds the same record from the race just run and
// asks each award whether it matches.
#pragma once

#include <cstdint>

#include "gamelib/database/master/CDB_TextEntry.h"
#include "gamelib/database/master/SDB_Key.h"

class CKD_AbsXmlElement;

enum EDB_ResultKind : int32_t {
  RESULT_COMPLETED = 0,
  RESULT_RECORD = 1,
  RESULT_BEAT_GHOST = 2,
  RESULT_BRONZE = 3,
  RESULT_SILVER = 4,
  RESULT_GOLD = 5,
  RESULT_PLATINUM = 6,
  RESULT_POSITION = 7,
};

class CDB_GameCondition {
 public:
  struct SKeyEntry {
    int32_t kind;  // the key of "Track", "Team", "Pilot" or "Race"
    int32_t key;
  };
  static constexpr uint32_t kMaxKeys = 64;
  static constexpr uint8_t kMaxModes = 16;

  CDB_GameCondition() = default;
  ~CDB_GameCondition();
  CDB_GameCondition(const CDB_GameCondition&) = delete;
  CDB_GameCondition& operator=(const CDB_GameCondition&) = delete;

  void ReadXML(CKD_AbsXmlElement* element);
  // A situation of the running game: one mode, a result and its keys.
  void SetSituation(int32_t mode, int32_t result, int32_t position);
  bool AddKey(const char* kind, int32_t key);
  // This condition (an award's) holds in the given situation.
  bool Matches(const CDB_GameCondition& situation) const;
  bool HasMode(int32_t mode) const;

  int32_t m_iResult = RESULT_COMPLETED;
  int32_t m_iPosition = 0;
  SKeyEntry m_aKeys[kMaxKeys] = {};
  uint32_t m_uKeyCount = 0;
  CDB_TextEntry m_oDescription;
  uint8_t m_uModeCount = 0;
  int32_t m_aiModes[kMaxModes] = {};  // 0: a word that named no mode
};
