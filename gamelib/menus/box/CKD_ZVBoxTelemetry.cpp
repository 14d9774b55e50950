/*
 * Builds the telemetry menu and settles in the constructor whether Save can be used, from the lap
 * time held by the telemetry manager. RegisterObj takes the session clock's object before the base
 * view sees it.
 */
#include "gamelib/menus/box/CKD_ZVBoxTelemetry.h"

#include "gamelib/database/telemetry/CDB_TelemetryMng.h"
#include "libs/plyxplayer/ZFlashFile.h"

CKD_ZVBoxTelemetry::CKD_ZVBoxTelemetry(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  AddPlugin(&m_oLoad);
  AddPlugin(&m_oSave);
  AddPlugin(&m_oDelete);
  if (movie) movie->AddTextureLibrary("IconsTrackLogo.lib", true);
  OfferPcButton(kBack);
  // The disabled looks are never chosen by moving the focus.
  for (CKD_ZOMultiStateTextButton* b : {&m_oSave, &m_oDelete}) {
    b->SetEnabled(false, CKD_ZOMultiStateObject::kDisabled);
    b->SetState(CKD_ZOMultiStateObject::kNormal);
  }
  // This must follow the loop above, which puts Save in its normal state and would undo the
  // disabled one set here.
  const bool recorded = HasRecordedLap();
  m_oSave.SetEnabled(recorded);
  m_oSave.SetFiresTransitions(CKD_ZOMultiStateObject::kAllStates, recorded);
  if (!recorded) m_oSave.SetState(CKD_ZOMultiStateObject::kDisabled);
  m_oRemainingTime.SetActive(false);
  m_aoPcButtons[kBack].SetEnabled(true);
  Title().SetId("BOX_TELEMETRY_TITLE", 0);
}

bool CKD_ZVBoxTelemetry::HasRecordedLap() {
  const CDB_TelemetryMng* manager = CDB_TelemetryMng::GetInstance();
  // A time of exactly -1 marks that no lap is recorded; without a manager the answer is false too.
  return manager && manager->m_fTimeA != -1.0f;
}

bool CKD_ZVBoxTelemetry::RegisterObj(CKD_ZPlacedObj* object) {
  if (m_oRemainingTime.Bind(object)) return true;
  return CVOS_ZView::RegisterObj(object);
}
