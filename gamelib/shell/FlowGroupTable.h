// A group of the game flow written as data: a table of states (name, how
// to make it, the state it sits in, its dialog settings or parameter) and
// a table of transitions (from, event, condition, target), read by one
// builder. A builder of the controller calls BuildFlowGroup with its
// tables and a fresh wrapper: the first call creates the registered group
// state and everything beneath it, later calls find the group by name and
// only hand out the wrapper, so every caller shares one set of states.
//
// Targets in the transitions table: a state's name; ">EVENT" for a group
// exit (the event forwarded to the nearest enclosing group, that is to the
// wrapper's transitions in the caller's graph); null for the previous
// state. A "from" cell may list several states separated by commas: the
// same transitions are added to each, in table order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gamelib/shell/CGDController.h"
#include "libs/genericlib/CFSMGroup.h"
#include "libs/genericlib/SKD_FSMTransition.h"

struct SKD_FlowText {
  const char* key = nullptr;
  uint16_t index = 0;
};

// The settings of a dialog row (CZDialog and its kinds).
struct SKD_FlowDialog {
  enum : uint8_t { kSaveTitle = 1, kWatchStorage = 2, kNotifyOpened = 4, kTimeout = 8 };
  static constexpr float kTimeoutSeconds = 1.5f;
  SKD_FlowText message;
  SKD_FlowText title;
  SKD_FlowText buttons[3];
  uint8_t flags = 0;
  int8_t focus = 0;  // the button (1-based) with the focus; 0 the dialog's own
};

struct SKD_FlowStateRow {
  const char* name;
  // Makes the state; null when makeIn makes it.
  CFSMState* (*make)();
  const char* within = nullptr;  // null: the registered group state
  SKD_FlowDialog dialog = {};
  // Sets a working state's parameter (a save kind, all kinds...); null: none.
  void (*configure)(CFSMState*) = nullptr;
  // A nested group: its builder's wrapper (see FlowGroupOf).
  CFSMState* (*makeIn)(CGDController*) = nullptr;
};

struct SKD_FlowTransitionRow {
  const char* from;
  const char* event;
  const char* target;
  FSMCondition condition = nullptr;
  FSMConditionData dataCondition = nullptr;
  const char* data = nullptr;  // the data condition's parameter (a constant text)
};

struct SKD_FlowGroupTable {
  const char* name;
  const char* initial;
  const SKD_FlowStateRow* states;
  size_t stateCount;
  const SKD_FlowTransitionRow* transitions;
  size_t transitionCount;
};

template <class T>
CFSMState* MakeFlowState() {
  return new T;
}

// The wrapper of a nested group, for a row's makeIn:
// FlowGroupOf<&CGDController::BuildSetAutoSave>.
template <CFSMGroup* (CGDController::*Builder)()>
CFSMState* FlowGroupOf(CGDController* controller);

// Builds the group once (see above) and answers the wrapper with the group
// as its initial sub-state; the controller owns both. Null (reported) when
// the wrapper is null or the group cannot be registered.
CFSMGroup* BuildFlowGroup(CGDController* controller, const SKD_FlowGroupTable& table, CFSMGroup* wrapper);

template <CFSMGroup* (CGDController::*Builder)()>
CFSMState* FlowGroupOf(CGDController* controller) {
  return (controller->*Builder)();
}
