// CDB_CheatList: the five cheats in their fixed order. "Data\DB_Cheats.xml"
// fills each by its key ("big_head", "grip", "drift", "speed", "brake", in
// any letter case); other keys are ignored.
#pragma once

#include "gamelib/database/unlocks/CDB_Cheat.h"

class CDB_CheatList {
 public:
  enum ECheat { BIG_HEAD = 0, GRIP, DRIFT, SPEED, BRAKE, CHEAT_COUNT };

  CDB_CheatList();
  ~CDB_CheatList();
  CDB_CheatList(const CDB_CheatList&) = delete;
  CDB_CheatList& operator=(const CDB_CheatList&) = delete;
  static CDB_CheatList* Instance();

  bool Load(const char* path);
  CDB_Cheat* GetCheat(int index) { return index >= 0 && index < CHEAT_COUNT ? &m_aoCheats[index] : nullptr; }
  bool IsActive(int index) const { return index >= 0 && index < CHEAT_COUNT && m_aoCheats[index].m_bActive; }

  CDB_Cheat m_aoCheats[CHEAT_COUNT];
};
