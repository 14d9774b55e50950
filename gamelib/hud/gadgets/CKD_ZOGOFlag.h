// CKD_ZOGOFlag: one marshal flag image of the flag manager.
#pragma once

#include "gamelib/menus/gadgets/CKD_ZOGOImage.h"

class CKD_ZOGOFlag : public CKD_ZOGOImage {
 public:
  explicit CKD_ZOGOFlag(const char* name) : CKD_ZOGOImage(name) {}
};
