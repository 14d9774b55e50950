// The game-settings slot header (type 0): the base members and one value
// its users set.
#pragma once

#include <cstdint>

#include "gamelib/files/saves/SHeaderDated.h"

class CKD_SHeaderGameSett : public CKD_SHeaderDated {
 public:
  CKD_SHeaderGameSett();
  void Serialize(uint16_t id) override;
  void Reset() override;
  void Stamp() override;
  int32_t m_iValue = 0;  // set by its users
};
