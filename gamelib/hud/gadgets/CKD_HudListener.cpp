/*
 * Registers a gadget with the current race and the options record, and remembers each one that
 * accepted it. Those pointers decide which events OnEvent passes on and what StopListening has to
 * undo.
 */
#include "gamelib/hud/gadgets/CKD_HudListener.h"

#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"

CKD_HudListener::~CKD_HudListener() { StopListening(); }

void CKD_HudListener::ListenToRace() {
  IKD_HudRace* race = CKD_HudContext::Race();
  if (!race || race == m_poRace) return;
  // Remembered only on success, so a later call can try again.
  if (race->AddListener(this)) m_poRace = race;
}

void CKD_HudListener::ListenToOptions() {
  CDB_Options* options = CKD_HudContext::Options();
  if (!options || options == m_poOptions) return;
  if (options->AddListener(this)) m_poOptions = options;
}

void CKD_HudListener::StopListening() {
  if (m_poRace && m_poRace == CKD_HudContext::Race()) m_poRace->RemoveListener(this);
  m_poRace = nullptr;
  if (m_poOptions && m_poOptions == CKD_HudContext::Options()) m_poOptions->RemoveListener(this);
  m_poOptions = nullptr;
}

void CKD_HudListener::OnEvent(IObject* sender, int32_t code, int32_t data) {
  // An unregistered pointer is null too, so a null sender would otherwise match it.
  if (!sender) return;
  if (sender == m_poRace) {
    OnRaceEvent(code, data);
  } else if (sender == m_poOptions && code == 0) {
    OnOptionsChanged();
  }
}
