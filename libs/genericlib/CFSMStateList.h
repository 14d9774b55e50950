// CFSMStateList: what states and machines share, a list of child states.
// The list comes from the module's state-list pool (150 lists, 810 entries)
// on the first child, so leaves take none.
#pragma once

#include "libs/genericlib/IObject.h"

class CFSMState;

class CFSMStateList : public IObject {
 public:
  using StateList = SKD_PooledList<CFSMState*>;

  CFSMStateList() = default;
  ~CFSMStateList() override;

  virtual void AddState(CFSMState* state) = 0;

  StateList* GetChildren() const { return m_poChildren; }
  uint32_t GetChildCount() const { return m_poChildren ? m_poChildren->m_uCount : 0; }

 protected:
  // Appends state to the child list; false when the pool is full (reported
  // under context).
  bool AppendChild(CFSMState* state, const char* context);
  void RemoveChild(CFSMState* state);

  StateList* m_poChildren = nullptr;
};
