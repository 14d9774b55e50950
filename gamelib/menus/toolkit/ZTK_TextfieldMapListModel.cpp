/*
 * Keeps up to 256 texts in an array sorted by key, with the used slots packed at the front. The
 * lookups go through one binary search: GetEntry inserts at the place it finds, while Next, Prev
 * and GetItemText act only on an exact match. Callers walk the list by key, not by index.
 */
#include "gamelib/menus/toolkit/ZTK_TextfieldMapListModel.h"

// With keys 10, 20, 30 and key 25: mid 1 holds 20, so lo becomes 2; mid 2 holds 30, so hi becomes
// 2, and 2 is returned. A key above them all gives m_uCount, so callers check the index before
// reading.
unsigned ZTK_TextfieldMapListModel::LowerBound(int key) const {
  unsigned lo = 0, hi = m_uCount;
  while (lo < hi) {
    const unsigned mid = (lo + hi) / 2;
    if (m_aEntries[mid].key < key)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

int ZTK_TextfieldMapListModel::Find(int key) const {
  const unsigned i = LowerBound(key);
  return i < m_uCount && m_aEntries[i].key == key ? static_cast<int>(i) : -1;
}

// The reference names a slot, not a key: inserting a smaller key later shifts another text into
// it, so write through it before asking for a new key.
CKD_ZTextEntry& ZTK_TextfieldMapListModel::GetEntry(uint8_t key) {
  const unsigned i = LowerBound(key);
  if (i < m_uCount && m_aEntries[i].key == key) return m_aEntries[i].text;
  // 256 keys fit: a missing key always has room.
  for (unsigned j = m_uCount; j > i; --j) {
    // Runs from the top down, so each entry is copied before its slot is overwritten.
    m_aEntries[j].key = m_aEntries[j - 1].key;
    m_aEntries[j].text.Assign(m_aEntries[j - 1].text);
  }
  m_aEntries[i].key = key;
  m_aEntries[i].text.Clear();
  ++m_uCount;
  return m_aEntries[i].text;
}

int ZTK_TextfieldMapListModel::Next(int key) {
  const int i = Find(key);
  // The last key and a missing key both return key itself, whereas Prev answers -1 at the first
  // key.
  return i < 0 || i + 1 >= static_cast<int>(m_uCount) ? key : m_aEntries[i + 1].key;
}

int ZTK_TextfieldMapListModel::Prev(int key) {
  const int i = Find(key);
  if (i < 0) return key;
  return i == 0 ? -1 : m_aEntries[i - 1].key;
}

bool ZTK_TextfieldMapListModel::GetItemText(int key, int column, CKD_ZTextEntry& text) {
  const int i = column == 0 ? Find(key) : -1;
  if (i < 0) return false;
  text.Assign(m_aEntries[i].text);
  return true;
}

void ZTK_TextfieldMapListModel::Clear() {
  for (unsigned i = 0; i < m_uCount; ++i) m_aEntries[i].text.Clear();
  m_uCount = 0;
}

void ZTK_TextfieldMapListModel::CopyFrom(const ZTK_TextfieldMapListModel& other) {
  // Copying from itself would otherwise clear the source first.
  if (&other == this) return;
  Clear();
  for (unsigned i = 0; i < other.m_uCount; ++i) {
    m_aEntries[i].key = other.m_aEntries[i].key;
    m_aEntries[i].text.Assign(other.m_aEntries[i].text);
  }
  m_uCount = other.m_uCount;
}
