/*
 * Registers one type of 40 slots and creates its telemetry headers only when the slot objects are
 * asked for.
 */
#include "gamelib/files/saves/SaveMngTelemetry.h"

#include "gamelib/files/saves/SHeaderTelemetry.h"

CKD_SaveMngTelemetry::CKD_SaveMngTelemetry() { AddSlotType(8, 40, nullptr, nullptr); }

CKD_SaveMngTelemetry::~CKD_SaveMngTelemetry() { CKD_SaveMngTelemetry::FreeSlotObjects(); }

void CKD_SaveMngTelemetry::CreateSlotObjects() {
  if (m_apoHeaders[0]) return;
  m_apoHeaders[0] = CreateHeaders<CKD_SHeaderTelemetry>(40);
  SetSlotTypeObjects(8, 40, m_apoHeaders[0], GetMasterDataObject());
  CKD_SlotMng::CreateSlotObjects();
}

void CKD_SaveMngTelemetry::FreeSlotObjects() {
  // The base runs first, while the headers it was handed still exist.
  CKD_SlotMng::FreeSlotObjects();
  FreeHeaders(m_apoHeaders[0], 40);
}
