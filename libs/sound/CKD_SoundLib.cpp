/*
 * Builds templates for the waves of a loaded pack, links them in pack order and finds them again
 * by index or name. LibFileLoad comes first, since the list is empty and the lookups return null
 * until it succeeds. The templates keep pointers to wave records handed out by the pack, so the
 * pack has to outlive them.
 */
#include "libs/sound/CKD_SoundLib.h"

#include <cstring>
#include <new>

#include "libs/sound/CKD_SoundTemplate.h"
#include "libs/sound/CWavePack.h"
#include "libs/sound/SoundReport.h"

// Deletes the templates from the tail back to the head and the pack last, because their wave
// records come from the pack.
CKD_SoundLib::~CKD_SoundLib() {
  CKD_SoundTemplate* last = m_poFirst;
  while (last && last->m_poNext) last = last->m_poNext;
  while (last) {
    CKD_SoundTemplate* prev = last->m_poPrev;
    delete last;
    last = prev;
  }
  delete m_poPack;
}

bool CKD_SoundLib::LibFileLoad(const char* path, bool report) {
  if (!path || std::strlen(path) >= CWavePack::kNameField) {
    SoundLib::Report("CKD_SoundLib::LibFileLoad", "too long name");
    return false;
  }
  if (m_poPack && m_poPack->IsLoaded()) return true;
  // Reached only without a loaded pack: one left by a failed load is replaced here, so the call
  // can be repeated.
  delete m_poPack;
  m_poPack = new (std::nothrow) CWavePack();
  if (m_poPack && m_poPack->Load(path, report)) {
    BuildTemplates();
    return true;
  }
  if (report) SoundLib::Report("CKD_SoundLib::LibFileLoad", "load failed");
  return false;
}

void CKD_SoundLib::BuildTemplates() {
  CKD_SoundTemplate* tail = nullptr;
  for (int32_t i = 0; i < m_poPack->GetWaveCount(); ++i) {
    auto* t = new (std::nothrow) CKD_SoundTemplate();
    if (!t) {
      SoundLib::Report("CKD_SoundLib::BuildTemplates", "null sound");
      continue;
    }
    t->m_poPrev = tail;
    if (tail)
      tail->m_poNext = t;
    else
      m_poFirst = t;
    tail = t;
    t->SetWave(m_poPack->GetWave(i));
  }
}

CKD_SoundTemplate* CKD_SoundLib::GetSoundTemplate(int index) const {
  if (index < 0 || index >= GetTemplateCount()) return nullptr;
  CKD_SoundTemplate* t = m_poFirst;
  // The list can be shorter than the pack's wave count if a template could not be allocated, hence
  // the test of t.
  for (int i = 0; t && i < index; ++i) t = t->m_poNext;
  return t;
}

CKD_SoundTemplate* CKD_SoundLib::GetTemplateByName(const char* name) const {
  if (!name || std::strlen(name) > CWavePack::kNameField) return nullptr;
  for (CKD_SoundTemplate* t = m_poFirst; t; t = t->m_poNext)
    if (SoundLib::SameName(t->GetName(), name)) return t;
  return nullptr;
}

const char* CKD_SoundLib::GetName() const { return m_poPack ? m_poPack->GetFileName() : nullptr; }

int32_t CKD_SoundLib::GetTemplateCount() const { return m_poPack ? m_poPack->GetWaveCount() : 0; }
