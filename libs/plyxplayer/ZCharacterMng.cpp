/*
 * Stores a movie's characters in one table and destroys them, either when garbage is collected or
 * when everything is released. The table is allocated by the first AddCharacter, so the number of
 * file-defined identifiers has to be set before that. Characters with no holders queue in a doubly
 * linked list threaded through the characters themselves, which lets one leave from the middle
 * without a search.
 */
#include "libs/plyxplayer/ZCharacterMng.h"

#include <cstring>

#include "libs/plyxplayer/ZCharacter.h"
#include "orv/Memory.h"
#include "orv/Report.h"

// Characters call back into LeaveGarbage from their destructors, so they have to go while the list
// heads still exist.
CKD_ZCharacterMng::~CKD_ZCharacterMng() { ReleaseAll(); }

bool CKD_ZCharacterMng::AddCharacter(CKD_ZCharacter* character) {
  const uint16_t id = character->GetId();
  if (id == 0) {
    // Slot id - 1 would lie before the table.
    ORV::Report("CKD_ZCharacterMng::AddCharacter: invalid character identifier 0, definition ignored");
    return false;
  }
  if (!m_ppTable) {
    const size_t count = size_t{m_uFileDefined} + m_uExtra;
    m_ppTable = static_cast<CKD_ZCharacter**>(ORV::GMemAlignedAlloc(count * sizeof(CKD_ZCharacter*), 16));
    if (!m_ppTable) {
      ORV::Report("CKD_ZCharacterMng::AddCharacter: Unable to allocate the character table");
      return false;
    }
    std::memset(m_ppTable, 0, count * sizeof(CKD_ZCharacter*));
  }
  // With 50 file-defined identifiers, 50 goes to slot 49, while 51 takes the first free slot from
  // 50 to 149. An extra slot therefore says nothing about the identifier in it, and FindCharacter
  // has to compare them one by one.
  if (id <= m_uFileDefined) {
    if (m_ppTable[id - 1]) {
      ORV::Report("CKD_ZCharacterMng::AddCharacter: The character is already inserted!");
      return false;
    }
    m_ppTable[id - 1] = character;
    return true;
  }
  for (uint32_t i = m_uFileDefined; i < m_uFileDefined + m_uExtra; ++i) {
    if (!m_ppTable[i]) {
      m_ppTable[i] = character;
      return true;
    }
  }
  ORV::Report(
      "CKD_ZCharacterMng::AddCharacter: Character slot free not found, increase the user defined number into the "
      "constructor of your view!");
  return false;
}

CKD_ZCharacter* CKD_ZCharacterMng::FindCharacter(uint16_t id) const {
  if (!m_ppTable || id == 0) return nullptr;
  if (id <= m_uFileDefined) return m_ppTable[id - 1];
  for (uint32_t i = m_uFileDefined; i < m_uFileDefined + m_uExtra; ++i)
    if (m_ppTable[i] && m_ppTable[i]->GetId() == id) return m_ppTable[i];
  return nullptr;
}

CKD_ZCharacter* CKD_ZCharacterMng::GetCharacter(uint16_t id) const {
  if (!m_ppTable) {
    ORV::Report("CKD_ZCharacterMng::GetCharacter: La lista dei character non esiste, richiesta non valida");
    return nullptr;
  }
  CKD_ZCharacter* c = FindCharacter(id);
  if (!c) ORV::Report("CKD_ZCharacterMng::GetCharacter: The character does not exist!! (%u)", unsigned{id});
  return c;
}

bool CKD_ZCharacterMng::Holds(const CKD_ZCharacter* character) const {
  if (!m_ppTable || !character) return false;
  for (uint32_t i = 0; i < m_uFileDefined + m_uExtra; ++i)
    if (m_ppTable[i] == character) return true;
  return false;
}

// Searches by pointer, since the slot of an extra character cannot be worked out from its
// identifier.
void CKD_ZCharacterMng::Unlist(CKD_ZCharacter* character) {
  if (!m_ppTable) return;
  for (uint32_t i = 0; i < m_uFileDefined + m_uExtra; ++i)
    if (m_ppTable[i] == character) m_ppTable[i] = nullptr;
}

void CKD_ZCharacterMng::CollectGarbage() {
  while (m_poGarbageHead) {
    CKD_ZCharacter* c = static_cast<CKD_ZCharacter*>(m_poGarbageHead);
    // Unlinking moves the head on, which is what ends the loop, and it makes the LeaveGarbage call
    // in the destructor do nothing. As the head is read again each time, a character that enters
    // the list during a deletion is collected in the same run.
    LeaveGarbage(c);
    Unlist(c);
    ORV::GMemDelete(ORV::gmem, c);
  }
}

void CKD_ZCharacterMng::ReleaseAll() {
  // Garbage goes first, while the table still exists: Unlist empties those slots, so the loop
  // below does not delete the same characters twice.
  CollectGarbage();
  if (m_ppTable) {
    for (uint32_t i = 0; i < m_uFileDefined + m_uExtra; ++i) {
      CKD_ZCharacter* c = m_ppTable[i];
      m_ppTable[i] = nullptr;
      if (c) ORV::GMemDelete(ORV::gmem, c);
    }
    ORV::GMemAlignedFree(m_ppTable);
    m_ppTable = nullptr;
  }
  m_oExports.Clear();
}

void CKD_ZCharacterMng::SetNFlashDefinedChars(uint16_t count) {
  // The table's size and the start of the extra slots follow from this count, so changing it now
  // would misplace entries. After ReleaseAll a new count is accepted again.
  if (m_ppTable) {
    ORV::Report("CKD_ZCharacterMng::SetNFlashDefinedChars:  List already init, characters already inserted!");
    return;
  }
  m_uFileDefined = count;
}

void CKD_ZCharacterMng::EnterGarbage(CKD_ZGarbage* node) {
  // A repeated Release may send a node that is already queued; linking it twice would corrupt the
  // list.
  if (node->m_iGarbageState == 0) return;
  node->m_iGarbageState = 0;
  node->m_poGarbageNext = nullptr;
  node->m_poGarbagePrev = m_poGarbageTail;
  if (m_poGarbageTail)
    m_poGarbageTail->m_poGarbageNext = node;
  else
    m_poGarbageHead = node;
  m_poGarbageTail = node;
}

void CKD_ZCharacterMng::LeaveGarbage(CKD_ZGarbage* node) {
  // An unlisted node has null links, so without this test it would pass for the only entry and set
  // both head and tail to null, losing the queue.
  if (node->m_iGarbageState != 0) return;
  if (node->m_poGarbagePrev)
    node->m_poGarbagePrev->m_poGarbageNext = node->m_poGarbageNext;
  else
    m_poGarbageHead = node->m_poGarbageNext;
  if (node->m_poGarbageNext)
    node->m_poGarbageNext->m_poGarbagePrev = node->m_poGarbagePrev;
  else
    m_poGarbageTail = node->m_poGarbagePrev;
  node->m_poGarbageNext = node->m_poGarbagePrev = nullptr;
  node->m_iGarbageState = -1;
}

uint32_t CKD_ZCharacterMng::GetGarbageCount() const {
  uint32_t n = 0;
  for (CKD_ZGarbage* g = m_poGarbageHead; g; g = g->m_poGarbageNext) ++n;
  return n;
}
