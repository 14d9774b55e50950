/*
 * Keeps the events and walks of the tags and picks the state each event leads to. SetEvent stores
 * an event in a tag, Update ticks the tags in use, and an idle tag holding an event calls back
 * into FindTarget, which asks the current state first and the global pseudo-state second. Reset
 * has to run before events can lead anywhere, since it gives tag 0 its machine and the initial
 * state to walk into.
 */
#include "libs/genericlib/CFSMMachine.h"

#include <cstring>

#include "libs/genericlib/CVariant.h"
#include "libs/genericlib/GenericReport.h"
#include "libs/genericlib/KDNarrowText.h"
#include "libs/genericlib/ModulePools.h"

using namespace GenericLib;

namespace {
bool IsNumber(const CVariant* v) {
  return v && (v->GetType() == CVariant::eType_Int || v->GetType() == CVariant::eType_Double);
}
}  // namespace

// Registering the pseudo-state as a child gives it this machine. It floats so that leaving it
// clears its super state, which lets FindTarget hang it beneath another state later.
CFSMMachine::CFSMMachine() {
  m_oGlobalState.SetName("Global");
  m_oGlobalState.m_bFloating = true;
  AddState(&m_oGlobalState);
}

CFSMMachine::~CFSMMachine() {
  // The member pseudo-state is destroyed before the base class gives back the child list, so its
  // entry goes first.
  RemoveChild(&m_oGlobalState);
  if (m_poGlobalStates) FreePooledList(GetStateListPool(), m_poGlobalStates);
  m_poGlobalStates = nullptr;
}

// The parameters are chained through m_poNextParam. The answer 1 says the command had a known
// form, not that the event was stored: the tag may still refuse it.
int CFSMMachine::ExecuteCommand(const char* command, int parameterCount, CVariant* first, void* extra) {
  if (command && KDNamesEqual(command, "SetEvent") && (parameterCount == 2 || parameterCount == 3) && first &&
      first->GetText()) {
    CVariant* priority = first->m_poNextParam;
    CVariant* tag = priority ? priority->m_poNextParam : nullptr;
    if (parameterCount == 2 && IsNumber(priority)) {
      SetEvent(first->GetText(), priority->GetInt(), 0);
      return 1;
    }
    if (parameterCount == 3 && IsNumber(priority) && IsNumber(tag)) {
      SetEvent(first->GetText(), priority->GetInt(), tag->GetInt());
      return 1;
    }
  }
  return IObject::ExecuteCommand(command, parameterCount, first, extra);
}

void CFSMMachine::AddState(CFSMState* state) {
  if (!state) return;
  if (state->m_poMachine && state->m_poMachine != this) {
    Report("CFSMMachine::AddState", "State already have a different machine!");
    return;
  }
  if (state->m_poSuperState) {
    Report("CFSMMachine::AddState", "State can't have a super state!");
    return;
  }
  if (!AppendChild(state, "CFSMStateList::AddState")) return;
  state->SetMachine(this);
}

void CFSMMachine::Init() { Reset(); }

void CFSMMachine::Reset() {
  if (!m_poInitialState) Report("CFSMMachine::Reset", "Where is InitialState?");
  m_iTagsInUse = 1;
  // Without an initial state the tag starts with neither current state nor target, and its first
  // tick just turns it idle.
  m_aTags[0].Init(this, m_poInitialState);
}

bool CFSMMachine::CheckTag(int tagIndex, const char* context) const {
  if (tagIndex < 0 || tagIndex >= kMaxTags) {
    Report(context, "Tag index out of bounds!");
    return false;
  }
  // With one tag in use, index 0 passes, 1 to 4 are reported here, and 5 or -1 above.
  if (tagIndex >= m_iTagsInUse) {
    Report(context, "You try to use an invalid tag!");
    return false;
  }
  return true;
}

bool CFSMMachine::SetEvent(const char* event, int priority, int tagIndex) {
  if (!CheckTag(tagIndex, "CFSMMachine::SetEvent")) return false;
  return m_aTags[tagIndex].SetEvent(event, priority);
}

CFSMState* CFSMMachine::GetCurrentState(int tagIndex) {
  if (!CheckTag(tagIndex, "CFSMMachine::GetCurrentState")) return nullptr;
  return m_aTags[tagIndex].m_poCurrent;
}

bool CFSMMachine::Update(float) {
  bool stepped = false;
  for (int i = 0; i < m_iTagsInUse; ++i) {
    m_iTickedTag = i;
    // The tags after this one get their step too, even when the answer is already true.
    if (m_aTags[i].Tick()) stepped = true;
  }
  m_iTickedTag = -1;
  return stepped;
}

void CFSMMachine::AddGlobalState(CFSMState* state) {
  if (!state) return;
  if (state->m_poMachine && state->m_poMachine != this) {
    Report("CFSMMachine::AddGlobalState", "State already have a different machine!");
    return;
  }
  if (!m_poGlobalStates) m_poGlobalStates = AllocPooledList(GetStateListPool());
  if (!m_poGlobalStates || !m_poGlobalStates->PushBack(state)) {
    Report("CFSMMachine::AddGlobalState", "Out of memory!");
    return;
  }
  state->SetMachine(this);
}

bool CFSMMachine::IsGlobalState(const CFSMState* state) const {
  return state && m_poGlobalStates && m_poGlobalStates->Find(const_cast<CFSMState*>(state));
}

// A null target fails the test too, so no way back to a previous state can be added here.
bool CFSMMachine::AddGlobalTransition(const char* event, FSMCondition condition, CFSMState* target, bool replace,
                                      bool noReturn) {
  if (!IsGlobalState(target)) return false;
  return m_oGlobalState.AddTransition(event, condition, target, replace, noReturn);
}

// Say Play is current, has no transition for the event, and a floating Pause is the global target:
// the pseudo-state goes beneath Play and Resolve hangs Pause beneath the pseudo-state. Play is
// then an ancestor of the target, so the walk exits nothing.
CFSMState* CFSMMachine::FindTarget(const char* event) {
  CFSMState* current = m_aTags[0].m_poCurrent;
  if (current) {
    if (CFSMState* target = current->Resolve(event)) return target;
  }
  // The pseudo-state hangs beneath the current state while a global target
  // is open; when no global transition applies either it is taken down
  // again, so a later global transition never opens beneath a state the
  // flow has left since.
  const bool attached = !m_oGlobalState.m_poSuperState && current != &m_oGlobalState;
  if (attached) m_oGlobalState.m_poSuperState = current;
  CFSMState* target = m_oGlobalState.Resolve(event);
  if (!target && attached) m_oGlobalState.m_poSuperState = nullptr;
  // The way back from a global state leads to the state the flow was in,
  // not to the pseudo-state that opened it.
  if (target && current && target->m_poPreviousState == &m_oGlobalState) target->m_poPreviousState = current;
  return target;
}

size_t CFSMMachine::GetStatePath(char* out, size_t capacity, int tagIndex) {
  if (!out || !capacity) return 0;
  out[0] = 0;
  if (tagIndex < 0 || tagIndex >= m_iTagsInUse) return 0;
  const CFSMState* chain[kFSMMaxDepth];
  int depth = 0;
  for (const CFSMState* s = m_aTags[tagIndex].m_poCurrent; s && depth < kFSMMaxDepth; s = s->m_poSuperState)
    chain[depth++] = s;
  size_t length = 0;
  for (int i = depth - 1; i >= 0; --i) {
    const char* name = chain[i]->GetName()[0] ? chain[i]->GetName() : "?";
    if (i != depth - 1 && length + 1 < capacity) out[length++] = '/';
    // One byte stays reserved for the terminator: with capacity 8, Menus/Main becomes Menus/M and
    // the answer is 7.
    for (; *name && length + 1 < capacity; ++name) out[length++] = *name;
  }
  out[length] = 0;
  return length;
}
