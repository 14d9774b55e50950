/*
 * Carries one value plus the time and date texts for a game-settings slot; Reset and Stamp rebuild
 * the texts but leave m_iValue as its users set it.
 */
#include "gamelib/files/saves/SHeaderGameSett.h"

#include "gamelib/files/saves/SaveHeaderTexts.h"

using namespace saveheader;

// Game settings: type 0.
CKD_SHeaderGameSett::CKD_SHeaderGameSett() { CKD_SHeaderGameSett::Reset(); }

void CKD_SHeaderGameSett::Serialize(uint16_t id) {
  if (id != 0) return;
  SerializeBase();
  SerializeGInt32(&m_iValue);
  if (IsWriting()) BuildDateTexts();
}

void CKD_SHeaderGameSett::Reset() {
  CKD_SlotHeader::Reset();
  BuildDateTexts();
}

void CKD_SHeaderGameSett::Stamp() {
  CKD_SlotHeader::Stamp();
  BuildDateTexts();
}
