// A chain of name tables (each with its entry count, its entries and the
// next table), searched by exact name. Entries start with their name.
#pragma once

#include <cstddef>
#include <cstring>

template <class Entry>
struct TKD_NamedTable {
  size_t m_uCount;
  Entry* m_paEntries;  // each begins with `const char* m_szName`
  const TKD_NamedTable* m_poNext;
};

// The first entry whose name equals name exactly; null when none or name is null.
template <class Entry>
Entry* FindNamedEntry(const TKD_NamedTable<Entry>* table, const char* name) {
  if (!name) return nullptr;
  for (; table; table = table->m_poNext)
    for (size_t i = 0; i < table->m_uCount; ++i)
      if (table->m_paEntries[i].m_szName && std::strcmp(table->m_paEntries[i].m_szName, name) == 0)
        return &table->m_paEntries[i];
  return nullptr;
}
