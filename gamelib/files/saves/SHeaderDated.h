// A slot header with the time and date texts every save screen shows,
// built from the stamp's time (an unused slot shows the no-time display).
#pragma once

#include "gamelib/files/saves/SlotMng.h"
#include "gamelib/files/saves/SlotText.h"

class CKD_SHeaderDated : public CKD_SlotHeader {
 public:
  CKD_SlotText m_oTime;  // time of day of the save
  CKD_SlotText m_oDate;  // date of the save
 protected:
  void BuildDateTexts();
};
