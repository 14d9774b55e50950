// CFSMMachine: the hierarchical state machine of the game flow. It owns the
// top states of the graph and the pending events of its tags (only tag 0 is
// used) and walks between states one step per tag and Update; the frame
// calls Update until it answers false, so a chain of walks and events
// completes within one frame. Events are posted by name with SetEvent on
// the game thread.
//
// Global transitions belong to a floating pseudo-state owned by the
// machine: when the current state has no transition for an event, the
// pseudo-state is hung beneath it and asked, so a global target opens above
// the current state without leaving it.
#pragma once

#include <cstddef>

#include "libs/genericlib/CFSMGroupMng.h"
#include "libs/genericlib/CFSMState.h"
#include "libs/genericlib/CKD_FSMTag.h"

class CFSMMachine : public CFSMStateList {
 public:
  static constexpr int kMaxTags = 5;

  CFSMMachine();
  ~CFSMMachine() override;

  // "SetEvent" with a text and a number (tag 0) or a text and two numbers
  // (priority, tag) answers 1; anything else as IObject.
  int ExecuteCommand(const char* command, int parameterCount, CVariant* firstParameter,
                     void* extra) override;
  // Adds a top state (no super state) and gives it this machine.
  void AddState(CFSMState* state) override;
  // Resets the walk into the initial state.
  virtual void Init();
  // Tag 0 only, no current state, walking into m_poInitialState.
  virtual void Reset();

  bool SetEvent(const char* event, int priority, int tagIndex = 0);
  CFSMState* GetCurrentState(int tagIndex = 0);
  // One step for every tag in use; true when any tag did one.
  bool Update(float frameTime);

  void AddGlobalState(CFSMState* state);
  // A global kind-1 transition; only to a state added with AddGlobalState.
  bool AddGlobalTransition(const char* event, FSMCondition condition, CFSMState* target, bool replace = false,
                           bool noReturn = false);
  // The state to enter for event from tag 0's current state, falling back
  // to the global transitions; null when none applies.
  CFSMState* FindTarget(const char* event);

  CFSMState* GetGlobalState() { return &m_oGlobalState; }
  CFSMGroupMng& GetGroupMng() { return m_oGroupMng; }
  CKD_FSMTag& GetTag(int index) { return m_aTags[index]; }
  int GetTagsInUse() const { return m_iTagsInUse; }
  bool IsGlobalState(const CFSMState* state) const;

  // Names of the current state of a tag and of its super states, outermost
  // first, joined by '/' ("Menus/Main/Options"); "" when there is no
  // current state. Cut to capacity, always terminated. Answers the length.
  size_t GetStatePath(char* out, size_t capacity, int tagIndex = 0);

  CFSMState* m_poInitialState = nullptr;

 private:
  bool CheckTag(int tagIndex, const char* context) const;

  CKD_FSMTag m_aTags[kMaxTags];
  int m_iTickedTag = -1;
  int m_iTagsInUse = 1;
  CFSMGroupMng m_oGroupMng;
  StateList* m_poGlobalStates = nullptr;
  CFSMState m_oGlobalState;
};
