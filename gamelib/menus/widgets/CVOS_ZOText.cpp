/*
 * Lends a widget's own text value to the movie field it binds to, and withdraws it on unbinding or
 * destruction. Bind applies the text mode, may copy the movie's default text into the value, and
 * then points the field at this object, which must therefore outlive that link.
 */
#include "gamelib/menus/widgets/CVOS_ZOText.h"

#include "libs/plyxplayer/ZCharacter.h"
#include "libs/plyxplayer/ZEditText.h"
#include "libs/plyxplayer/ZPlacedObj.h"

CVOS_ZOText::CVOS_ZOText(const char* name, const char* key, uint16_t column) : CKD_ZMovieInterface(name) {
  SetId(key, column);
}

CVOS_ZOText::~CVOS_ZOText() {
  // A field still on screen must not draw a destroyed value.
  for (CKD_ZPlacedObj* o : m_apObject) LetGo(o);
}

void CVOS_ZOText::LetGo(CKD_ZPlacedObj* object) {
  // A field that has since been given another entry is left alone.
  if (object && object->GetTextEntry() == static_cast<CKD_ZTextEntry*>(this)) object->BindTextEntry(nullptr);
}

bool CVOS_ZOText::Bind(CKD_ZPlacedObj* object) {
  if (!CKD_ZMovieInterface::Bind(object)) return false;
  if (m_iTextMode != kKeepMovieMode) object->SetTextMode(static_cast<uint8_t>(m_iTextMode), m_pModeCharacters);
  CKD_ZCharacter* character = object->GetCharacter();
  if (character && character->GetType() == kCharEditText && (m_bTakeMovieText || IsEmpty())) {
    const CKD_ZTextEntry& movieText = static_cast<CKD_ZEditText*>(character)->GetDefaultEntry();
    if (!movieText.IsEmpty()) Assign(movieText);
  }
  object->BindTextEntry(this);
  SetChanged(true);
  object->MarkDirty();
  return true;
}

void CVOS_ZOText::Unbind() {
  LetGo(GetPlacedObj());
  CKD_ZMovieInterface::Unbind();
}
