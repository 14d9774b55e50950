#include "gamelib/shell/flow/CKD_ZFSMTransitionBehaviour.h"

#include "libs/genericlib/CFSMMachine.h"

int CKD_ZFSMTransitionBehaviour::CanTransit(const char* event) {
  if (!m_poMachine || !event) return eRefused;
  CFSMState* current = m_poMachine->GetCurrentState(0);
  // Only a look-up: conditions that act (a page label, a flag) act when the
  // machine takes the event, not when the menu asks.
  const SKD_FSMTransition* record = current ? current->LookUpTransitionRecord(event) : nullptr;
  if (!record) record = m_poMachine->GetGlobalState()->LookUpTransitionRecord(event);
  if (!record) return eRefused;
  CFSMState* target = record->m_poTarget;
  // A target that opens above the current state, or lies within it, keeps
  // the movie's state.
  if (target && (target->m_bFloating || (current && CFSMState::CommonAncestor(target, current) == current)))
    return eAccepted;
  return m_bExitAnimation ? eAcceptedWithExit : eAccepted;
}

bool CKD_ZFSMTransitionBehaviour::DoTransition(const char* event) {
  if (!m_poMachine) return false;
  return m_poMachine->SetEvent(event, 1, 0);
}
