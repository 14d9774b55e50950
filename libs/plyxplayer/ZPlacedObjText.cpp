// The text side of placed objects: the entry a screen binds to an
// instance, its text mode and precached static texts.
#include "libs/plyxplayer/ZEditText.h"
#include "libs/plyxplayer/ZPlacedObj.h"

void CKD_ZPlacedObj::SetTextMode(uint8_t mode, const char16_t* characters) {
  m_uTextMode = mode;
  if (mode != 1 || !m_poCharacter || m_poCharacter->GetType() != kCharEditText) return;
  static_cast<CKD_ZEditText*>(m_poCharacter)->AddDynamicCharacters(characters);
}

void CKD_ZPlacedObj::BindTextEntry(CKD_ZTextEntry* entry) {
  if (m_poTextEntry == entry) return;
  m_poTextEntry = entry;
  // The bound entry decides what shows from the next update on.
  if (entry) entry->SetChanged(true);
  MarkDirty();
}

void CKD_ZPlacedObj::AddPrecachedText(CKD_ZTextEntry* entry) {
  if (!entry || !m_poCharacter || m_poCharacter->GetType() != kCharEditText) return;
  auto* text = static_cast<CKD_ZEditText*>(m_poCharacter);
  const char16_t* string = entry->GetStringFrom(text->GetDictionary());
  if (!text->FindStaticText(string)) text->CreateStaticText(string, CKD_ZEditText::VerticalCode(this));
}
