/*
 * Walks a tag through its phases, one small step per Tick: idle picks a target for the pending
 * event, exiting climbs to the common ancestor, entering descends. Going from Menus/Main to
 * Menus/Load takes five ticks: pick the target, exit Main, turn to entering, enter Load, turn
 * idle. Init starts in the entering phase with no current state, so the first walk only enters.
 */
#include "libs/genericlib/CKD_FSMTag.h"

#include <cstring>

#include "libs/genericlib/CFSMMachine.h"
#include "libs/genericlib/CFSMState.h"
#include "libs/genericlib/GenericReport.h"

using namespace GenericLib;

void CKD_FSMTag::Init(CFSMMachine* machine, CFSMState* target) {
  m_poMachine = machine;
  m_poCurrent = nullptr;
  m_poTarget = target;
  m_poCommonAncestor = nullptr;
  m_poExited = nullptr;
  m_iPhase = ePhase_Entering;
  m_bInitA = m_bInitB = 1;
  ClearEvent();
}

void CKD_FSMTag::ClearEvent() {
  m_szEvent[0] = 0;
  m_iPriority = kNoPriority;
}

bool CKD_FSMTag::SetEvent(const char* event, int32_t priority) {
  if (!event) {
    Report("CKD_FSMTag::SetEvent", "Event is NULL!");
    return false;
  }
  const size_t length = strnlen(event, kEventSize);
  if (length >= kEventSize) {
    Report("CKD_FSMTag::SetEvent", "Event size too long! (%.40s...)", event);
    return false;
  }
  if (HasEvent() && priority >= m_iPriority) return false;
  std::memcpy(m_szEvent, event, length + 1);
  m_iPriority = priority;
  return true;
}

void CKD_FSMTag::Exit(CFSMState* state) {
  state->OnExit();
  // Cleared after OnExit, so the hook still sees where the state hung.
  if (state->m_bFloating) state->m_poSuperState = nullptr;
}

bool CKD_FSMTag::EnterOneLevel() {
  CFSMState* next = m_poTarget;
  int depth = 0;
  // Climbs from the target: with Menus current and Menus/Main/Options as target, it stops at Main.
  while (next && next->m_poSuperState != m_poCurrent && depth < kFSMMaxDepth) {
    next = next->m_poSuperState;
    ++depth;
  }
  if (!next || next->m_poSuperState != m_poCurrent) return false;
  next->OnEnter();
  m_poCurrent = next;
  return true;
}

bool CKD_FSMTag::Tick() {
  if (CFSMState* exited = m_poExited) {
    m_poExited = nullptr;
    exited->OnAfterExit();
  }
  switch (m_iPhase) {
    case ePhase_Idle: {
      if (!HasEvent()) return false;
      CFSMMachine* machine = m_poCurrent && m_poCurrent->m_poMachine ? m_poCurrent->m_poMachine : m_poMachine;
      CFSMState* target = machine ? machine->FindTarget(m_szEvent) : nullptr;
      // FindTarget reads the event from the tag's own buffer, so it is cleared only afterwards,
      // whether a target was found or not.
      ClearEvent();
      if (!target) return false;
      m_poTarget = target;
      m_poCommonAncestor = CFSMState::CommonAncestor(m_poCurrent, target);
      m_iPhase = ePhase_Exiting;
      return true;
    }
    case ePhase_Exiting: {
      if (m_poCurrent == m_poCommonAncestor) {
        m_iPhase = ePhase_Entering;
        return true;
      }
      CFSMState* exiting = m_poCurrent;
      // Read before Exit, which cuts the link of a floating state.
      CFSMState* super = exiting->m_poSuperState;
      Exit(exiting);
      if (HasEvent()) Report("CKD_FSMTag::Tick", "SetEvent during exit (%s)", m_szEvent);
      m_poExited = exiting;
      m_poCurrent = super;
      return true;
    }
    case ePhase_Entering: {
      if (m_poCurrent == m_poTarget) {
        m_iPhase = ePhase_Idle;
        m_poTarget = nullptr;
        return true;
      }
      // Runs before each OnEnter, so an event posted by an outer state's OnEnter is dropped at the
      // next level, while one posted by the target's own OnEnter lasts into the idle phase.
      ClearEvent();
      if (!EnterOneLevel()) {
        // The target does not hang beneath the current state (a graph built
        // inconsistently): stop where the walk stands.
        Report("CKD_FSMTag::Tick", "Target %s is not reachable from %s", m_poTarget->GetName(),
               m_poCurrent ? m_poCurrent->GetName() : "(top)");
        m_iPhase = ePhase_Idle;
        m_poTarget = nullptr;
      }
      return true;
    }
    default:
      return false;
  }
}
