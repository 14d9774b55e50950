/*
 * Keeps two sets of 15 ghost headers, one for type 48 and one for type 80, created on demand and
 * handed to the slot types together with the master data object.
 */
#include "gamelib/files/saves/SaveMngGhosts.h"

#include "gamelib/files/saves/SHeaderGhosts.h"

CKD_SaveMngGhosts::CKD_SaveMngGhosts() {
  AddSlotType(48, 15, nullptr, nullptr);
  AddSlotType(80, 15, nullptr, nullptr);
}

CKD_SaveMngGhosts::~CKD_SaveMngGhosts() { CKD_SaveMngGhosts::FreeSlotObjects(); }

void CKD_SaveMngGhosts::CreateSlotObjects() {
  // Headers that already exist make a repeat call do nothing.
  if (m_apoHeaders[0]) return;
  m_apoHeaders[0] = CreateHeaders<CKD_SHeaderGhosts>(15);
  m_apoHeaders[1] = CreateHeaders<CKD_SHeaderGhosts>(15);
  SetSlotTypeObjects(48, 15, m_apoHeaders[0], GetMasterDataObject());
  SetSlotTypeObjects(80, 15, m_apoHeaders[1], GetMasterDataObject());
  CKD_SlotMng::CreateSlotObjects();
}

void CKD_SaveMngGhosts::FreeSlotObjects() {
  CKD_SlotMng::FreeSlotObjects();
  FreeHeaders(m_apoHeaders[0], 15);
  FreeHeaders(m_apoHeaders[1], 15);
}
