/*
 * Tracks which graphic libraries a movie holds, with two counts for each entry. The count uses
 * stands for requests by name, while loads stands for references taken from the manager, which
 * UnloadEntry gives back one by one. A single LoadLibrary call can return several handles, so
 * entries also appear for libraries that were not named. An entry with a null library is free.
 */
#include "libs/plyxplayer/ZTextureDependencyList.h"

#include "libs/plyxplayer/ZGfxLib.h"
#include "libs/plyxplayer/ZGfxLibMng.h"

void CKD_ZTextureDependencyList::LoadFileList(const char* name, bool direct) {
  if (!m_poManager || !name) return;
  const uint32_t id = CKD_ZGfxLibMng::LibraryId(name);
  for (SEntry& e : m_aEntries) {
    if (e.library && e.library->id == id) {
      ++e.uses;
      return;
    }
  }
  const CKD_ZHandleGfxLibList handles = m_poManager->LoadLibrary(name, direct);
  SEntry* requested = nullptr;
  for (int h = 0; h < handles.count; ++h) {
    SKD_ZGfxLib* lib = m_poManager->GetLibrary(handles.items[h].slot);
    SEntry* entry = nullptr;
    for (SEntry& e : m_aEntries)
      if (!entry && e.library == lib) entry = &e;
    if (entry) {
      ++entry->loads;
      if (entry->order < h) entry->order = static_cast<int16_t>(h);
    } else {
      for (SEntry& e : m_aEntries)
        if (!entry && !e.library) entry = &e;
      if (!entry) {
        // No room in this movie's list: the manager's count goes back.
        m_poManager->UnloadLibrary(handles.items[h].id);
        continue;
      }
      *entry = SEntry{handles.items[h].slot, lib, 0, 1, static_cast<int16_t>(h)};
      ++m_iCount;
    }
    if (handles.items[h].id == id) requested = entry;
  }
  // If a request for B returns handles for new libraries A and B, both get loads 1 but only B gets
  // uses 1.
  if (requested) ++requested->uses;
}

void CKD_ZTextureDependencyList::UnloadEntry(SEntry& e) {
  if (e.library && m_poManager) {
    // The id is taken before the loop, so the library is not read again once the manager has begun
    // to unload it.
    const uint32_t id = e.library->id;
    for (int16_t i = 0; i < e.loads; ++i) m_poManager->UnloadLibrary(id);
  }
  if (e.library) --m_iCount;
  e = SEntry();
}

void CKD_ZTextureDependencyList::ReleaseLibrary(const char* name) {
  if (!name) return;
  const uint32_t id = CKD_ZGfxLibMng::LibraryId(name);
  for (SEntry& e : m_aEntries) {
    if (!e.library || e.library->id != id) continue;
    // After two requests by the same name, the first release lowers uses from 2 to 1 and the
    // second unloads the entry.
    if (--e.uses <= 0) UnloadEntry(e);
    return;
  }
  // No entry carries this id, so the manager's slot for it is tried; 255 stands for no slot.
  const uint8_t slot = m_poManager ? m_poManager->FindSlot(id) : 255;
  if (slot == 255) return;
  for (SEntry& e : m_aEntries) {
    if (e.library && e.slot == slot) {
      UnloadEntry(e);
      return;
    }
  }
}

void CKD_ZTextureDependencyList::ReleaseAll() {
  for (SEntry& e : m_aEntries)
    if (e.library) UnloadEntry(e);
}

SKD_ZGfxSprite* CKD_ZTextureDependencyList::FindSprite(uint32_t id) {
  for (SEntry& e : m_aEntries)
    if (e.library)
      if (SKD_ZGfxSprite* s = e.library->FindSprite(id)) return s;
  return nullptr;
}

void CKD_ZTextureDependencyList::ReleaseSprite(SKD_ZGfxSprite* sprite) {
  for (SEntry& e : m_aEntries)
    if (e.library && e.loads > 0 && e.library->ReleaseSprite(sprite)) return;
}
