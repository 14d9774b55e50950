// CDB_Weekday: a day of the week, 0 Monday to 6 Sunday.
#pragma once

#include <cstdint>

#include "gamelib/files/saves/SaveObj.h"

class CKD_AbsXmlElement;

class CDB_Weekday : public CKD_SaveObj {
 public:
  // The first child's word; an unknown word leaves the weekday unchanged.
  void ReadXML(CKD_AbsXmlElement* element);
  void Serialize(uint16_t id) override;

  int32_t m_iWeekday = 0;
};
