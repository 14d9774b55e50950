// CDB_Award: a game condition and what it gives the first time it is met.
// Its given flag is part of the saved progression.
#pragma once

#include <cstdint>

#include "gamelib/database/unlocks/CDB_GameCondition.h"
#include "gamelib/files/saves/SaveObj.h"

class CKD_AbsXmlElement;
class IDB_AwardItemInterface;

class CDB_Award : public CKD_SaveObj {
 public:
  CDB_Award() = default;
  ~CDB_Award() override;

  void ReadXML(CKD_AbsXmlElement* element);
  void Serialize(uint16_t id) override;
  bool Matches(const CDB_GameCondition& situation) const;
  // Sets the given flag and gives every award item in order.
  void Give();

  int32_t m_iConditionKind = 0;  // 1 a game condition, 0 none
  CDB_GameCondition m_oCondition;
  IDB_AwardItemInterface* m_poFirstItem = nullptr;
  IDB_AwardItemInterface* m_poLastItem = nullptr;
  bool m_bGiven = false;
  CDB_Award* m_poNextNew = nullptr;  // the new-awards list of the award manager

 private:
  void Append(IDB_AwardItemInterface* item);
};
