/*
 * Keeps one lazily made dispatcher that either posts a leave request at once or holds it as a flag
 * until DispatchPending finds it enabled.
 */
#include "gamelib/shell/flow/LeaveBoxDispatcher.h"

#include "gamelib/shell/flow/CGDController.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"
#include "libs/genericlib/EngineDelete.h"

namespace {
LeaveBoxDispatcher* g_poDispatcher = nullptr;
}

LeaveBoxDispatcher* LeaveBoxDispatcher::GetInstance() {
  if (!g_poDispatcher) g_poDispatcher = GenericLib::EngineNew<LeaveBoxDispatcher>();
  return g_poDispatcher;
}

LeaveBoxDispatcher* LeaveBoxDispatcher::Peek() { return g_poDispatcher; }

void LeaveBoxDispatcher::DestroyInstance() {
  if (g_poDispatcher) GenericLib::EngineDestroy(g_poDispatcher);
  // Cleared so that Peek does not return the destroyed object and GetInstance can make a new one.
  g_poDispatcher = nullptr;
}

void LeaveBoxDispatcher::DispatchEndRace() {
  if (CGDController* controller = CGDController::GetInstance()) controller->SetEvent("END_RACE", 1, 0);
  m_bPending = 0;
}

void LeaveBoxDispatcher::DispatchPending() {
  if (m_bPending && m_bEnabled) DispatchEndRace();
}

void LeaveBoxDispatcher::OnEvent(IObject* sender, int32_t a, int32_t) {
  IObject* race = Shell::Neighbours().race->GetCurrentRace();
  if (!race || sender != race || a != kLeaveBoxNotification) return;
  // Only the current race's own notification gets this far. Repeated requests while disabled
  // collapse into one, because a flag is kept and not a count.
  if (m_bEnabled)
    DispatchEndRace();
  else
    m_bPending = 1;
}
