// CDB_RaceAdvice: one advice pushed into the engineer's queue, with the
// texts it shows, when it was pushed and whether the player has read it.
#pragma once

#include <cstdint>

#include "gamelib/database/master/CDB_TextEntry.h"
#include "gamelib/database/master/SDB_Key.h"
#include "gamelib/files/saves/SaveObj.h"

class CDB_RaceAdvice : public CKD_SaveObj {
 public:
  void Serialize(uint16_t id) override;

  SDB_Key m_oAdvice;  // not saved
  float m_fTime = 0.0f;
  int32_t m_iSession = 0;
  CDB_TextEntry m_oTitle;
  CDB_TextEntry m_oDescription;
  CDB_TextEntry m_oCategoryText;
  int32_t m_iRead = 0;
  int32_t m_iShowMode = 0;
};
