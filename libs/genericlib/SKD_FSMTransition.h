// A transition of the game-flow machine: one record in a state's pooled
// transition list. The event name and a forwarded name are kept as pointers
// (the graph passes constant texts; nothing is copied). An empty event name
// takes any event not matched by an earlier record of the same state.
#pragma once

#include <cstdint>

class CFSMState;

// Whether a transition may be taken, asked of the state it leaves from.
using FSMCondition = bool (*)(CFSMState* state);
// The same with the event and the record's user data.
using FSMConditionData = bool (*)(CFSMState* state, const char* event, void* userData);

struct SKD_FSMTransition {
  enum : uint8_t {
    eKind_State = 1,    // go to m_poTarget (null: back to the previous state)
    eKind_Forward = 2,  // raise m_szTargetEvent at the nearest enclosing group
  };

  const char* m_szEvent;
  FSMCondition m_pfnCondition;
  FSMConditionData m_pfnConditionData;  // called instead of m_pfnCondition when set
  void* m_pUserData;
  CFSMState* m_poTarget;
  const char* m_szTargetEvent;
  uint8_t m_uKind;
  uint8_t m_bNoReturn;  // clear: the entered state remembers where it came from
};
