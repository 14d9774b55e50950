// CKD_FSMTag: one event cursor of the machine. It holds the pending event
// and walks from the current state to the target one step per Tick: out of
// the current state up to the common ancestor, then down into the target.
// OnExit calls thus run innermost first and OnEnter outermost first, each
// in its own step.
//
// A pending event is replaced only by one of a strictly lower priority
// number (0 quit, 1 ordinary, 2 options request; 4 none). Event names hold
// up to 31 characters; a longer one is refused whole, never cut into
// another name.
#pragma once

#include <cstdint>

class CFSMMachine;
class CFSMState;

class CKD_FSMTag {
 public:
  enum EPhase : int32_t { ePhase_Idle = 0, ePhase_Exiting = 1, ePhase_Entering = 2 };
  static constexpr unsigned kEventSize = 32;  // 31 characters and the terminator
  static constexpr int32_t kNoPriority = 4;

  CKD_FSMTag() = default;
  virtual ~CKD_FSMTag() = default;

  // No current state, target as the state to walk into, no event.
  void Init(CFSMMachine* machine, CFSMState* target);
  bool SetEvent(const char* event, int32_t priority);
  void ClearEvent();
  // One step; false when nothing happened.
  bool Tick();

  bool HasEvent() const { return m_szEvent[0] != 0; }
  const char* GetEvent() const { return m_szEvent; }
  int32_t GetPriority() const { return m_iPriority; }

  int32_t m_iPhase = ePhase_Idle;
  CFSMState* m_poCurrent = nullptr;
  CFSMState* m_poTarget = nullptr;
  CFSMState* m_poCommonAncestor = nullptr;
  CFSMState* m_poExited = nullptr;  // whose after-exit hook runs at the next step

 private:
  void Exit(CFSMState* state);
  // Enters the next state on the way from the current one to the target;
  // false when the target does not lie beneath the current state.
  bool EnterOneLevel();

  CFSMMachine* m_poMachine = nullptr;
  char m_szEvent[kEventSize] = {};
  int32_t m_iPriority = kNoPriority;
  uint8_t m_bInitA = 0;
  uint8_t m_bInitB = 0;
};
