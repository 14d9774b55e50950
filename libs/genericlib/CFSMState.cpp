/*
 * Builds the graph of states and decides where an event leads from one of them. Resolve goes
 * through FindTransitionRecord, which takes the state's own first matching record and, for a
 * forward, asks the super state; it then settles the target, hangs floating states in place and
 * notes the way back, all before the tag starts walking. Records are tried in the order they were
 * added. A per-thread counter tells conditions whether the caller only asks.
 */
#include "libs/genericlib/CFSMState.h"

#include <cstdio>
#include <cstring>

#include "libs/genericlib/CFSMMachine.h"
#include "libs/genericlib/GenericReport.h"
#include "libs/genericlib/KDNarrowText.h"
#include "libs/genericlib/ModulePools.h"

using namespace GenericLib;

namespace {

// Look-ups nest (a condition may ask another state); the flag holds until
// the outermost ends.
thread_local int t_iLookUps = 0;

struct LookUpScope {
  LookUpScope() { ++t_iLookUps; }
  ~LookUpScope() { --t_iLookUps; }
  LookUpScope(const LookUpScope&) = delete;
  LookUpScope& operator=(const LookUpScope&) = delete;
};

}  // namespace

CFSMState::~CFSMState() {
  if (m_poTransitions) FreePooledList(GetTransitionPool(), m_poTransitions);
  m_poTransitions = nullptr;
}

void CFSMState::AddState(CFSMState* child) {
  if (!child || child == this) {
    Report("CFSMState::AddState", "State is NULL!");
    return;
  }
  if (child->m_poMachine && m_poMachine && child->m_poMachine != m_poMachine) {
    Report("CFSMState::AddState", "State already have a differentmachine!");
    return;
  }
  if (child->m_poSuperState) {
    Report("CFSMState::AddState", "State already have a super state!");
    return;
  }
  // If A already contains B, B->AddState(A) gets this far because A itself has no super state;
  // linking it would close a loop.
  if (child->IsAncestorOf(this)) {
    Report("CFSMState::AddState", "State would contain itself!");
    return;
  }
  if (!AppendChild(child, "CFSMStateList::AddState")) return;
  // A parent that has no machine yet passes it on later, when SetMachine runs down through its
  // children.
  if (m_poMachine) child->SetMachine(m_poMachine);
  child->m_poSuperState = this;
}

const char* CFSMState::GetPageName() { return ""; }
void CFSMState::NotifyEvent(const char*) {}
void CFSMState::OnTransition(const char*, bool, CFSMState*) {}
void CFSMState::OnEnter() {}
void CFSMState::OnExit() {}
void CFSMState::OnAfterExit() {}

// Does not look at this state's own records, so a forward climbs through plain states until an
// override answers, or ends in null at the top.
const SKD_FSMTransition* CFSMState::FindTransition(const char* event) {
  return m_poSuperState ? m_poSuperState->FindTransition(event) : nullptr;
}

void CFSMState::SetMachine(CFSMMachine* machine) {
  if (m_poMachine == machine) return;
  if (m_poMachine) Report("CFSMState::SetMachine", "Machine already present!");
  m_poMachine = machine;
  if (!m_poChildren) return;
  for (StateList::Node* n = m_poChildren->m_poFirst; n; n = n->m_poNext)
    if (n->m_oPayload) n->m_oPayload->SetMachine(machine);
}

void CFSMState::SetName(const char* name) {
  if (!name) name = "";
  if (std::strlen(name) >= kNameSize) Report("CFSMState::SetName", "Name too long: %.40s...", name);
  std::snprintf(m_szName, sizeof m_szName, "%s", name);
}

bool CFSMState::AppendTransition(const SKD_FSMTransition& record, bool replace) {
  if (!record.m_szEvent) {
    Report("CFSMState::AddTransition", "Event is NULL!");
    return false;
  }
  if (!m_poTransitions) {
    m_poTransitions = AllocPooledList(GetTransitionPool());
    if (!m_poTransitions) {
      Report("CFSMState::AddTransition", "Out of memory!");
      return false;
    }
  }
  if (replace) {
    for (TransitionList::Node* n = m_poTransitions->m_poFirst; n;) {
      TransitionList::Node* next = n->m_poNext;
      // Case counts here but not in MatchOwnTransition: replacing Back leaves an older BACK in
      // place, and that one is still tried first.
      if (std::strcmp(n->m_oPayload.m_szEvent, record.m_szEvent) == 0) m_poTransitions->RemoveNode(n);
      n = next;
    }
  }
  if (!m_poTransitions->PushBack(record)) {
    Report("CFSMState::AddTransition", "Out of memory!");
    return false;
  }
  return true;
}

// A bare nullptr as third argument fits both the state and the event overload and does not
// compile; the way back needs a null of type CFSMState*.
bool CFSMState::AddTransition(const char* event, FSMCondition condition, CFSMState* target, bool replace,
                              bool noReturn) {
  SKD_FSMTransition r{event, condition, nullptr, nullptr, target, nullptr, SKD_FSMTransition::eKind_State,
                      static_cast<uint8_t>(noReturn)};
  return AppendTransition(r, replace);
}

bool CFSMState::AddTransition(const char* event, FSMCondition condition, const char* targetEvent, bool replace,
                              bool noReturn) {
  if (!targetEvent) {
    Report("CFSMState::AddTransition", "Forwarded event is NULL!");
    return false;
  }
  SKD_FSMTransition r{event, condition, nullptr, nullptr, nullptr, targetEvent, SKD_FSMTransition::eKind_Forward,
                      static_cast<uint8_t>(noReturn)};
  return AppendTransition(r, replace);
}

bool CFSMState::AddTransition(const char* event, FSMConditionData condition, CFSMState* target, void* userData,
                              bool replace, bool noReturn) {
  SKD_FSMTransition r{event, nullptr, condition, userData, target, nullptr, SKD_FSMTransition::eKind_State,
                      static_cast<uint8_t>(noReturn)};
  return AppendTransition(r, replace);
}

bool CFSMState::AddTransition(const char* event, FSMConditionData condition, const char* targetEvent,
                              void* userData, bool replace, bool noReturn) {
  if (!targetEvent) {
    Report("CFSMState::AddTransition", "Forwarded event is NULL!");
    return false;
  }
  SKD_FSMTransition r{event, nullptr, condition, userData, nullptr, targetEvent, SKD_FSMTransition::eKind_Forward,
                      static_cast<uint8_t>(noReturn)};
  return AppendTransition(r, replace);
}

// The current state is asked before the global transitions, so an exit added here would hide a
// global one for the same event. The test happens once, when adding, with the global conditions as
// they stand then. It is skipped while the state has no machine, so attach the state first.
bool CFSMState::AddGroupExit(const char* event, FSMCondition condition, const char* targetEvent, bool replace,
                             bool noReturn) {
  if (m_poMachine && event) {
    LookUpScope asking;
    if (m_poMachine->GetGlobalState()->MatchOwnTransition(event)) return false;
  }
  return AddTransition(event, condition, targetEvent, replace, noReturn);
}

bool CFSMState::AddGroupExit(const char* event, FSMConditionData condition, const char* targetEvent, void* userData,
                             bool replace, bool noReturn) {
  if (m_poMachine && event) {
    LookUpScope asking;
    if (m_poMachine->GetGlobalState()->MatchOwnTransition(event)) return false;
  }
  return AddTransition(event, condition, targetEvent, userData, replace, noReturn);
}

const SKD_FSMTransition* CFSMState::MatchOwnTransition(const char* event) {
  if (!event || !m_poTransitions) return nullptr;
  for (TransitionList::Node* n = m_poTransitions->m_poFirst; n; n = n->m_poNext) {
    const SKD_FSMTransition& r = n->m_oPayload;
    // A record with an empty name accepts whatever event arrives; when its condition holds, the
    // records after it are not reached.
    if (r.m_szEvent[0] && !KDNamesEqual(r.m_szEvent, event)) continue;
    if (r.m_pfnConditionData) {
      if (!r.m_pfnConditionData(this, event, r.m_pUserData)) continue;
    } else if (r.m_pfnCondition && !r.m_pfnCondition(this)) {
      continue;
    }
    return &r;
  }
  return nullptr;
}

const SKD_FSMTransition* CFSMState::FindTransitionRecord(const char* event, const SKD_FSMTransition** matched) {
  const SKD_FSMTransition* r = MatchOwnTransition(event);
  // Set before the early returns, so the caller learns this state's own record even when a forward
  // finds no decision further up.
  if (matched) *matched = r;
  if (!r) return nullptr;
  if (r->m_uKind == SKD_FSMTransition::eKind_State) return r;
  return m_poSuperState ? m_poSuperState->FindTransition(r->m_szTargetEvent) : nullptr;
}

const SKD_FSMTransition* CFSMState::LookUpTransitionRecord(const char* event) {
  // Lives until the return expression is evaluated, so conditions asked in super states by a
  // forward see the flag too.
  LookUpScope asking;
  return FindTransitionRecord(event);
}

bool CFSMState::IsLookingUp() { return t_iLookUps > 0; }

bool CFSMState::IsAncestorOf(const CFSMState* state) const {
  int depth = 0;
  // The walk starts at state itself, so a state counts as its own ancestor.
  for (const CFSMState* s = state; s && depth < kFSMMaxDepth; s = s->m_poSuperState, ++depth)
    if (s == this) return true;
  return false;
}

// From Menus/Main/Options and Menus/Main/Load the answer is Main; when b lies beneath a, it is a
// itself.
CFSMState* CFSMState::CommonAncestor(CFSMState* a, CFSMState* b) {
  int depth = 0;
  for (CFSMState* s = a; s && depth < kFSMMaxDepth; s = s->m_poSuperState, ++depth)
    if (s->IsAncestorOf(b)) return s;
  return nullptr;
}

CFSMState* CFSMState::Resolve(const char* event) {
  const SKD_FSMTransition* matched = nullptr;
  const SKD_FSMTransition* r = FindTransitionRecord(event, &matched);
  if (!r) return nullptr;
  // A record without a target goes back to where this state came from, also when a super state's
  // record decided a forward.
  CFSMState* target = r->m_poTarget ? r->m_poTarget : m_poPreviousState;
  if (!target) return nullptr;  // a way back with nowhere to go back to
  // A floating target that already shares an ancestor keeps its place. That covers target == this,
  // which must not become its own super state.
  if (target->m_bFloating && !CommonAncestor(this, target)) target->m_poSuperState = this;
  // Only the innermost state is answered; the tag enters the states around it by following their
  // super states. The limit ends a loop of initial sub-states.
  for (int depth = 0; target->m_poInitialSubState && depth < kFSMMaxDepth; ++depth) {
    CFSMState* child = target->m_poInitialSubState;
    // A floating initial sub-state opens beneath its state, unless that
    // would make a loop of super states.
    if (child->m_bFloating && !child->IsAncestorOf(target)) child->m_poSuperState = target;
    target = child;
  }
  // A transition of a state to itself (a swallowed event) keeps the way
  // back it had: a state is never its own previous state.
  if (!r->m_bNoReturn && r->m_poTarget && m_poSuperState != target && target != this)
    target->m_poPreviousState = this;
  // The hook gets the event name of this state's own record, not the forwarded one, and runs while
  // nothing has been exited yet.
  OnTransition(matched->m_szEvent, matched->m_uKind == SKD_FSMTransition::eKind_Forward, target);
  return target;
}
