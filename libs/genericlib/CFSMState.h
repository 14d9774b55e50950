// CFSMState: a state of the game-flow machine. States nest: a state is
// entered from its super state downwards and left from the inside out. Each
// keeps its transitions keyed by event name, the child entered when the
// state itself is the target (m_poInitialSubState), and where it was last
// entered from, for transitions that go back.
//
// A floating state (groups created by name, the machine's global
// pseudo-state) has no fixed place: it opens beneath the state it is reached
// from and loses its super state when it is left.
#pragma once

#include "libs/genericlib/CFSMStateList.h"
#include "libs/genericlib/SKD_FSMTransition.h"

class CFSMMachine;

class CFSMState : public CFSMStateList {
 public:
  using TransitionList = SKD_PooledList<SKD_FSMTransition>;
  static constexpr unsigned kNameSize = 64;

  CFSMState() = default;
  ~CFSMState() override;

  // Makes child a child of this state: it takes this state's machine and
  // this state as super state. Refused (reported) when child already has
  // another machine or a super state.
  void AddState(CFSMState* child) override;
  // What a menu page asks of the state it belongs to (the movie-page states
  // answer their page file); "" here.
  virtual const char* GetPageName();
  virtual bool IsGroup() const { return false; }
  // A notification the movie-page states pass on to their page.
  virtual void NotifyEvent(const char* event);
  // Called on the state a transition leaves from.
  virtual void OnTransition(const char* event, bool forwarded, CFSMState* target);
  virtual void OnEnter();
  virtual void OnExit();
  // Called at the start of the machine step that follows the exit.
  virtual void OnAfterExit();
  // The record that decides a forwarded event: a plain state asks its super
  // state; a group looks among its own transitions.
  virtual const SKD_FSMTransition* FindTransition(const char* event);

  // Gives this state and its children, recursively, the machine.
  void SetMachine(CFSMMachine* machine);
  void SetName(const char* name);
  const char* GetName() const { return m_szName; }

  // Kind-1 transition to target (null: back to the previous state). With
  // replace, records of exactly this event name are removed first. False
  // when the transition pool is full (reported).
  bool AddTransition(const char* event, FSMCondition condition, CFSMState* target, bool replace = false,
                     bool noReturn = false);
  // Kind-2 transition: forwards targetEvent to the nearest enclosing group.
  bool AddTransition(const char* event, FSMCondition condition, const char* targetEvent, bool replace = false,
                     bool noReturn = false);
  bool AddTransition(const char* event, FSMConditionData condition, CFSMState* target, void* userData,
                     bool replace = false, bool noReturn = false);
  bool AddTransition(const char* event, FSMConditionData condition, const char* targetEvent, void* userData,
                     bool replace = false, bool noReturn = false);
  // A kind-2 transition, left out when the machine's global transitions
  // already accept the event (their conditions asked as by a look-up). True when added.
  bool AddGroupExit(const char* event, FSMCondition condition, const char* targetEvent, bool replace = false,
                    bool noReturn = false);
  bool AddGroupExit(const char* event, FSMConditionData condition, const char* targetEvent, void* userData,
                    bool replace = false, bool noReturn = false);

  // The first of this state's own records that applies to event (names
  // compared without regard to case, empty name for any event, condition
  // holding); null when none.
  const SKD_FSMTransition* MatchOwnTransition(const char* event);
  // The kind-1 record that decides event from this state, forwards
  // followed; matched receives this state's own record (null when none).
  const SKD_FSMTransition* FindTransitionRecord(const char* event, const SKD_FSMTransition** matched = nullptr);
  // The record FindTransitionRecord would find, for a caller that only
  // asks (a menu judging a button before the flow takes it): while it
  // looks, IsLookingUp() holds and conditions that act (post a label, set a
  // flag, take a one-shot value) answer without acting, so the action runs
  // once, when the machine takes the transition.
  const SKD_FSMTransition* LookUpTransitionRecord(const char* event);
  // True while a look-up runs on this thread (for any state).
  static bool IsLookingUp();
  // The state to enter for event from this state, initial sub-states
  // descended; null when no transition applies. Updates floating super
  // states and the previous state, and calls OnTransition.
  CFSMState* Resolve(const char* event);

  // a, its super state and so on: the first that is b or one of b's
  // ancestors; null when none.
  static CFSMState* CommonAncestor(CFSMState* a, CFSMState* b);
  bool IsAncestorOf(const CFSMState* state) const;

  uint32_t GetTransitionCount() const { return m_poTransitions ? m_poTransitions->m_uCount : 0; }

  CFSMMachine* m_poMachine = nullptr;
  CFSMState* m_poSuperState = nullptr;
  bool m_bFloating = false;
  CFSMState* m_poInitialSubState = nullptr;
  CFSMState* m_poPreviousState = nullptr;

 protected:
  bool AppendTransition(const SKD_FSMTransition& record, bool replace);

  TransitionList* m_poTransitions = nullptr;
  char m_szName[kNameSize] = {};
};

// Nesting deeper than this is taken for a loop of super states and cut.
constexpr int kFSMMaxDepth = 64;
