/*
 * Gives three slot types of one, three and three slots a different header class each, and ties the
 * life of those headers to CreateSlotObjects and FreeSlotObjects.
 */
#include "gamelib/files/saves/SaveMngSettWeekChamp.h"

#include "gamelib/files/saves/SHeaderChamp.h"
#include "gamelib/files/saves/SHeaderGameSett.h"
#include "gamelib/files/saves/SHeaderWeekEnd.h"

CKD_SaveMngSettWeekChamp::CKD_SaveMngSettWeekChamp() {
  AddSlotType(0, 1, nullptr, nullptr);
  AddSlotType(1, 3, nullptr, nullptr);
  AddSlotType(2, 3, nullptr, nullptr);
}

CKD_SaveMngSettWeekChamp::~CKD_SaveMngSettWeekChamp() { CKD_SaveMngSettWeekChamp::FreeSlotObjects(); }

void CKD_SaveMngSettWeekChamp::CreateSlotObjects() {
  if (m_apoHeaders[0]) return;
  m_apoHeaders[0] = CreateHeaders<CKD_SHeaderGameSett>(1);
  m_apoHeaders[1] = CreateHeaders<CKD_SHeaderWeekEnd>(3);
  m_apoHeaders[2] = CreateHeaders<CKD_SHeaderChamp>(3);
  // Ids and counts have to agree with the constructor's AddSlotType calls and with
  // FreeSlotObjects: type 2, for example, is registered, created, attached and freed with 3 slots.
  SetSlotTypeObjects(0, 1, m_apoHeaders[0], GetMasterDataObject());
  SetSlotTypeObjects(1, 3, m_apoHeaders[1], GetMasterDataObject());
  SetSlotTypeObjects(2, 3, m_apoHeaders[2], GetMasterDataObject());
  CKD_SlotMng::CreateSlotObjects();
}

void CKD_SaveMngSettWeekChamp::FreeSlotObjects() {
  CKD_SlotMng::FreeSlotObjects();
  FreeHeaders(m_apoHeaders[0], 1);
  FreeHeaders(m_apoHeaders[1], 3);
  FreeHeaders(m_apoHeaders[2], 3);
}
