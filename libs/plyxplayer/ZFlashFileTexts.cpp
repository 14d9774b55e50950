// The movie's text dictionary: loaded when the movie opens, freed with its
// parts, read again when the language changes.
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZTextDictionary.h"

void CKD_ZFlashFile::LoadDictionary() {
  FreeDictionary();
  CKD_ZTextDictionarySet* globals = m_poPlayer ? &m_poPlayer->GetTexts() : nullptr;
  m_poDictionary = CKD_ZTextDictionary::LoadForMovie(globals, this, GetFileName());
  // Keyed texts of a movie without its own dictionary come from the global set.
  if (!m_poDictionary) m_poDictionary = CKD_ZTextDictionary::Empty(globals, this);
}

void CKD_ZFlashFile::FreeDictionary() {
  if (m_poDictionary) m_poDictionary->Free();
  m_poDictionary = nullptr;
}

CKD_ZTextDictionary* CKD_ZFlashFile::ReloadDictionary() {
  LoadDictionary();
  return m_poDictionary;
}
