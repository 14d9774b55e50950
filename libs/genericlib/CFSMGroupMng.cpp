/*
 * Keeps named group states in a fixed table filled from the front without gaps. The first entry
 * without a state marks its end, which both Find and GetCount rely on. CreateGroup checks its
 * arguments, looks for the name and then appends at the index GetCount gives. Clear destroys the
 * states and empties every entry, so the table can be filled again.
 */
#include "libs/genericlib/CFSMGroupMng.h"

#include <cstring>

#include "libs/genericlib/CFSMState.h"
#include "libs/genericlib/EngineDelete.h"
#include "libs/genericlib/GenericReport.h"
#include "libs/genericlib/KDNarrowText.h"

using namespace GenericLib;

const CFSMGroupMng::SEntry* CFSMGroupMng::Find(const char* name) const {
  if (!name) return nullptr;
  for (const SEntry& e : m_aEntries) {
    if (!e.m_poState) break;
    if (KDNamesEqual(e.m_szName, name)) return &e;
  }
  return nullptr;
}

bool CFSMGroupMng::Exists(const char* name) const { return Find(name) != nullptr; }

CFSMState* CFSMGroupMng::GetGroup(const char* name) const {
  const SEntry* e = Find(name);
  return e ? e->m_poState : nullptr;
}

unsigned CFSMGroupMng::GetCount() const {
  unsigned n = 0;
  while (n < kMaxGroups && m_aEntries[n].m_poState) ++n;
  return n;
}

CFSMState* CFSMGroupMng::CreateGroup(const char* name, CFSMStateList* owner) {
  if (!name || !owner) {
    Report("CFSMGroupMng::CreateGroup", "Group name or owner is NULL!");
    return nullptr;
  }
  // A length of 24 is refused too, since the terminator needs the last byte.
  if (std::strlen(name) >= kNameSize) {
    Report("CFSMGroupMng::CreateGroup", "Name of the group too long: %.40s", name);
    return nullptr;
  }
  // Comes before the check for a full table, so an existing name is still answered when no slot is
  // left.
  if (const SEntry* e = Find(name)) {
    Report("CFSMGroupMng::CreateGroup", "The group already exist! (%s)", name);
    return e->m_poState;
  }
  const unsigned slot = GetCount();
  if (slot >= kMaxGroups) {
    Report("CFSMGroupMng::CreateGroup", "Too much groups! Increase the define KD_GROUP_MANAGER_MAX_GROUPS");
    return nullptr;
  }
  CFSMState* state = EngineNew<CFSMState>();
  if (!state) {
    Report("CFSMGroupMng::CreateGroup", "Out of memory!");
    return nullptr;
  }
  state->SetName(name);
  owner->AddState(state);
  state->m_bFloating = true;
  std::memcpy(m_aEntries[slot].m_szName, name, std::strlen(name) + 1);
  m_aEntries[slot].m_poState = state;
  return state;
}

void CFSMGroupMng::Clear() {
  for (SEntry& e : m_aEntries) {
    if (e.m_poState) EngineDestroy(e.m_poState);
    // Resets the entry so that no destroyed state can be found, and a second Clear does nothing.
    e = SEntry{};
  }
}
