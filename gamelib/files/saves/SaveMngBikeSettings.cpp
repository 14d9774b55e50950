/*
 * Registers seven slot types of 15 slots each without headers or data, then attaches headers and
 * the master data object in CreateSlotObjects and takes them down again in FreeSlotObjects.
 */
#include "gamelib/files/saves/SaveMngBikeSettings.h"

#include "gamelib/files/saves/SHeaderBikeSettings.h"

CKD_SaveMngBikeSettings::CKD_SaveMngBikeSettings() {
  for (uint16_t id = 257; id <= 263; ++id) AddSlotType(id, 15, nullptr, nullptr);
}

CKD_SaveMngBikeSettings::~CKD_SaveMngBikeSettings() { CKD_SaveMngBikeSettings::FreeSlotObjects(); }

void CKD_SaveMngBikeSettings::CreateSlotObjects() {
  if (m_apoHeaders[0]) return;
  for (uint16_t i = 0; i < 7; ++i) {
    m_apoHeaders[i] = CreateHeaders<CKD_SHeaderBikeSettings>(15);
    SetSlotTypeObjects(static_cast<uint16_t>(257 + i), 15, m_apoHeaders[i], GetMasterDataObject());
  }
  CKD_SlotMng::CreateSlotObjects();
}

void CKD_SaveMngBikeSettings::FreeSlotObjects() {
  CKD_SlotMng::FreeSlotObjects();
  for (auto& headers : m_apoHeaders) FreeHeaders(headers, 15);
}

CKD_SHeaderBikeSettings* CKD_SaveMngBikeSettings::GetCurrentTypeHeader(int16_t slot) const {
  uint16_t id = GetCurrentTypeId();
  if (id < 257 || id > 263 || slot < 0 || slot >= 15) return nullptr;
  // Type 257 maps to array 0 and 263 to array 6, so id 260 reads array 3. Before the first
  // CreateSlotObjects that array is null, and so is the answer.
  CKD_SlotHeader** headers = m_apoHeaders[id - 257];
  return headers ? static_cast<CKD_SHeaderBikeSettings*>(headers[slot]) : nullptr;
}
