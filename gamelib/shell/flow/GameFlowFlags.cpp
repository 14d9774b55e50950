/*
 * Holds the shared flow values in one function-local static, built with its member defaults on
 * first use, and links a state to the controller or machine that owns it.
 */
#include "gamelib/shell/flow/GameFlowFlags.h"

#include <cstdio>

#include "gamelib/shell/flow/CGDController.h"
#include "gamelib/shell/app/ShellReport.h"

SKD_GameFlowFlags& GameFlowFlags() {
  static SKD_GameFlowFlags flags;
  return flags;
}

void ResetGameFlowFlags() { GameFlowFlags() = SKD_GameFlowFlags(); }

void SetFlowPageName(char (&buffer)[SKD_GameFlowFlags::kPageNameSize], const char* name) {
  // A null name empties the buffer; a longer name is cut to 127 characters plus the terminator.
  std::snprintf(buffer, sizeof buffer, "%s", name ? name : "");
}

CGDController* FlowController(CFSMState* state) {
  CGDController* controller = state ? dynamic_cast<CGDController*>(state->m_poMachine) : nullptr;
  if (!controller) Shell::Report("FlowController", "state %s is not in the game flow", state ? state->GetName() : "null");
  return controller;
}

void PostFlowEvent(CFSMState* state, const char* event) {
  if (state && state->m_poMachine) state->m_poMachine->SetEvent(event, 1, 0);
}
