// CFSMGroupMng: the machine's table of named groups. A graph builder
// creates a group state by name once and finds it again by name, so one
// sub-graph serves several places. At most 45 names of at most 23
// characters; names compare without regard to case. The manager owns the
// group states it creates and releases them with itself.
#pragma once

#include <cstdint>

class CFSMState;
class CFSMStateList;

#define KD_GROUP_MANAGER_MAX_GROUPS 45

class CFSMGroupMng {
 public:
  static constexpr unsigned kMaxGroups = KD_GROUP_MANAGER_MAX_GROUPS;
  static constexpr unsigned kNameSize = 24;  // 23 characters and the terminator

  CFSMGroupMng() = default;
  ~CFSMGroupMng() { Clear(); }
  CFSMGroupMng(const CFSMGroupMng&) = delete;
  CFSMGroupMng& operator=(const CFSMGroupMng&) = delete;

  // A floating plain state named name, added beneath owner. An existing
  // name answers its state (reported, no second entry); a name of 24 or
  // more characters, a full table or a refused allocation answer null.
  CFSMState* CreateGroup(const char* name, CFSMStateList* owner);
  bool Exists(const char* name) const;
  CFSMState* GetGroup(const char* name) const;
  unsigned GetCount() const;
  // Releases every group state and empties the table.
  void Clear();

 private:
  struct SEntry {
    char m_szName[kNameSize];
    CFSMState* m_poState;
  };
  const SEntry* Find(const char* name) const;

  SEntry m_aEntries[kMaxGroups] = {};
};
