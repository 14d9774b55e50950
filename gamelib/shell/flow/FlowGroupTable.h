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
//
// A state row may carry a text and a number that the builder hands to the
// state by its kind: a page's movie and open argument, a camera
// animation's node, a library's name, a background's page, a scene value.
// A row whose super state is kFlowMachine is a floating top-level state:
// it opens beneath whatever state reaches it.
//
// A state of the CProceed family whose every "PROCEED" transition has a
// condition can find none holding (a label refused while another is
// pending); the builder marks it so that the controller posts "PROCEED"
// again at the next frame while it stays current.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gamelib/shell/flow/CGDController.h"
#include "gamelib/shell/dialogs/CZDialog.h"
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
  SKD_FlowText buttons[CZDialog::kButtons];
  // A button's own event; null: its default ("BTN_CHOICE<n>").
  const char* events[CZDialog::kButtons] = {};
  uint8_t flags = 0;
  int8_t focus = 0;  // the button (1-based) with the focus; 0 the dialog's own
  int8_t back = 0;   // the button (1-based) a step back presses; 0 found from the captions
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
  // Handed to the state by its kind (see above).
  const char* text = nullptr;
  int32_t arg = 0;
  uint8_t options = 0;  // SKD_FlowStateOptions
  // A page's open argument given as a text.
  const char* openText = nullptr;
};

enum SKD_FlowStateOptions : uint8_t {
  kFlowInputOff = 1,     // a page opens with its input off
  kFlow3DLayer = 2,      // a background wants the 3-D layer
  kFlowRenderAll = 4,    // a loading screen that does not only render
  kFlowVideoOnce = 8,    // a background's video plays once, its option set
};

// The super state of a floating top-level state.
inline constexpr const char kFlowMachine[] = "(machine)";

struct SKD_FlowTransitionRow {
  const char* from;
  const char* event;
  const char* target;
  FSMCondition condition = nullptr;
  FSMConditionData dataCondition = nullptr;
  const void* data = nullptr;  // the data condition's parameter (a constant text or FlowParam)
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

// Row makers for the graph tables: a state of class T (text and number as
// above), a nested group's wrapper, a dialog.
template <class T>
SKD_FlowStateRow FlowState(const char* name, const char* within = nullptr, const char* text = nullptr,
                           uint8_t options = 0, int32_t arg = 0) {
  SKD_FlowStateRow row{name, MakeFlowState<T>, within};
  row.text = text;
  row.options = options;
  row.arg = arg;
  return row;
}

template <CFSMGroup* (CGDController::*Builder)()>
SKD_FlowStateRow FlowNested(const char* name, const char* within = nullptr) {
  SKD_FlowStateRow row{name, nullptr, within};
  row.makeIn = [](CGDController* controller) -> CFSMState* { return (controller->*Builder)(); };
  return row;
}

// A dialog's settings: message, buttons 1 to 3, flags, title.
inline SKD_FlowDialog MakeFlowDialog(SKD_FlowText message, SKD_FlowText b1 = {}, SKD_FlowText b2 = {},
                                     SKD_FlowText b3 = {}, uint8_t flags = 0, SKD_FlowText title = {}) {
  SKD_FlowDialog d;
  d.message = message;
  d.title = title;
  d.buttons[0] = b1;
  d.buttons[1] = b2;
  d.buttons[2] = b3;
  d.flags = flags;
  return d;
}

template <class T>
SKD_FlowStateRow FlowDialogState(const char* name, const char* within, const SKD_FlowDialog& dialog) {
  SKD_FlowStateRow row{name, MakeFlowState<T>, within};
  row.dialog = dialog;
  return row;
}

// The wrapper of a nested group, for a row's makeIn:
// FlowGroupOf<&CGDController::BuildSetAutoSave>.
template <CFSMGroup* (CGDController::*Builder)()>
CFSMState* FlowGroupOf(CGDController* controller);

// Builds the group once (see above) and answers the wrapper with the group
// as its initial sub-state; the controller owns both. Null (reported) when
// the wrapper is null or the group cannot be registered.
CFSMGroup* BuildFlowGroup(CGDController* controller, const SKD_FlowGroupTable& table, CFSMGroup* wrapper);

// BuildFlowGroup over two tables and a new wrapper of class Wrapper.
template <class Wrapper, size_t S, size_t T>
CFSMGroup* BuildFlowTables(CGDController* controller, const char* name, const char* initial,
                           const SKD_FlowStateRow (&states)[S], const SKD_FlowTransitionRow (&transitions)[T]) {
  SKD_FlowGroupTable table{name, initial, states, S, transitions, T};
  return BuildFlowGroup(controller, table, new Wrapper);
}

template <CFSMGroup* (CGDController::*Builder)()>
CFSMState* FlowGroupOf(CGDController* controller) {
  return (controller->*Builder)();
}
