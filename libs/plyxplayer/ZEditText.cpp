/*
 * Makes, refreshes and draws the text objects shown by the placed instances of a text character.
 * The instance's text mode settles ownership: in modes 0 and 1 it has a text of its own, from mode
 * 2 on it points to a static text that the character keeps in a list and shares by string. Update
 * and OnEvent both lead to UpdateText, which makes a missing text through GetGfxText and refreshes
 * it when the text entry has changed. Draw makes nothing and shows only what is already there.
 */
#include "libs/plyxplayer/ZEditText.h"

#include <cmath>

#include "libs/genericlib/KDWideString.h"
#include "libs/plyxplayer/ZBoxGeometry.h"
#include "libs/plyxplayer/ZCharacterMng.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZFont.h"
#include "libs/plyxplayer/ZGfxText.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZTextDictionary.h"
#include "orv/Report.h"

CKD_ZEditText::CKD_ZEditText(uint16_t id, CKD_ZCharacterMng* manager, CKD_ZFlashFile* movie)
    : CKD_ZCharacter(id, manager), m_poMovie(movie) {
  m_iType = kCharEditText;
  m_poDictionary = movie ? movie->GetDictionary() : nullptr;
}

CKD_ZEditText::~CKD_ZEditText() {
  CKD_ZObjectFactory* factory = Factory();
  while (CKD_ZGfxStaticText* t = m_poStaticTexts) {
    // The head moves on before the text is destroyed, since the link is stored in the text itself.
    m_poStaticTexts = t->m_poNextStatic;
    CKD_ZGfxText::Destroy(t, factory);
  }
  // The glyph table is given back while the font reference is still held.
  if (m_bHoldsGlyphTable && m_poFont) m_poFont->ReleaseGlyphTable();
  if (m_poFont) m_poFont->Release();
}

CKD_ZObjectFactory* CKD_ZEditText::Factory() const {
  CKD_ZPlayer* player = m_poMovie ? m_poMovie->GetPlayer() : nullptr;
  return player ? &player->GetFactory() : nullptr;
}

IKD_ZGlyphPainter* CKD_ZEditText::Painter() const {
  CKD_ZPlayer* player = m_poMovie ? m_poMovie->GetPlayer() : nullptr;
  return player ? player->GetGlyphPainter() : nullptr;
}

bool CKD_ZEditText::SetFont(const char* name) {
  if (!name) {
    ORV::Report("CKD_ZEditText::SetFont: NULL font assignment not valid!");
    return false;
  }
  CKD_ZPlayer* player = m_poMovie ? m_poMovie->GetPlayer() : nullptr;
  // The new font is fetched before the old one is released, so setting the same font again does
  // not drop it in between. Unlike SetFontObject, no reference is added here: the one released
  // later has to come with GetFont.
  CKD_ZFont* font = player ? player->GetFonts().GetFont(name) : nullptr;
  if (m_poFont) {
    if (m_bHoldsGlyphTable) m_poFont->ReleaseGlyphTable();
    m_bHoldsGlyphTable = false;
    m_poFont->Release();
  }
  // An unknown name leaves the character without a font, whereas a null name keeps the old one.
  m_poFont = font;
  return font != nullptr;
}

void CKD_ZEditText::SetFontObject(CKD_ZFont* font) {
  // Counted up before the old font is released, so passing the current font is harmless; null just
  // clears it.
  if (font) font->IncreaseReference();
  if (m_poFont) {
    if (m_bHoldsGlyphTable) m_poFont->ReleaseGlyphTable();
    m_bHoldsGlyphTable = false;
    m_poFont->Release();
  }
  m_poFont = font;
}

void CKD_ZEditText::SetFontHeight(uint16_t height) {
  if (m_poFont) m_poFont->SetFontHeight(height);
}

bool CKD_ZEditText::SetText(uint32_t textId) {
  m_oEntry.SetKey(textId, 0);
  // The flag stays set until Store clears it, so a change not yet shown also counts.
  return m_oEntry.IsChanged();
}

unsigned CKD_ZEditText::GetStaticTextCount() const {
  unsigned n = 0;
  for (CKD_ZGfxStaticText* t = m_poStaticTexts; t; t = t->m_poNextStatic) ++n;
  return n;
}

CKD_ZTextEntry* CKD_ZEditText::EntryOf(CKD_ZPlacedObj* instance) {
  // An instance's own entry takes precedence over the character's.
  return instance && instance->GetTextEntry() ? instance->GetTextEntry() : &m_oEntry;
}

const char16_t* CKD_ZEditText::StringOf(CKD_ZPlacedObj* instance) {
  return EntryOf(instance)->GetStringFrom(m_poDictionary);
}

int CKD_ZEditText::VerticalCode(const CKD_ZPlacedObj* instance) {
  const uint8_t mode = instance ? instance->GetVerticalAlign() : 0;
  // Any mode other than 1 or 2, and a missing instance, means centred.
  return mode == 1 ? CKD_ZRenderString::kVTop : mode == 2 ? CKD_ZRenderString::kVBottom : CKD_ZRenderString::kVCentre;
}

CKD_ZGfxStaticText* CKD_ZEditText::FindStaticText(const char16_t* text) {
  if (!text) return nullptr;
  for (CKD_ZGfxStaticText* t = m_poStaticTexts; t; t = t->m_poNextStatic)
    if (t->GetString() && GenericLib::KDwcscmp(t->GetString(), text) == 0) return t;
  return nullptr;
}

CKD_ZGfxStaticText* CKD_ZEditText::CreateStaticText(const char16_t* text, int verticalAlign) {
  auto* t = static_cast<CKD_ZGfxStaticText*>(CKD_ZGfxText::Create(CKD_ZGfxText::kStatic, Factory()));
  if (!t) return nullptr;
  // Linked in before Init, so from here on the destructor frees it. Callers look through
  // FindStaticText first to keep one text per string.
  t->m_poNextStatic = m_poStaticTexts;
  m_poStaticTexts = t;
  t->Init(this);
  t->ResetMatrices();
  t->SetText(text, verticalAlign);
  return t;
}

void CKD_ZEditText::ReleaseGfxText(CKD_ZGfxText* text) { CKD_ZGfxText::Destroy(text, Factory()); }

void CKD_ZEditText::Store(CKD_ZPlacedObj* instance, CKD_ZGfxText* text) {
  instance->MarkDirty();
  instance->SetGfxText(text);
  // Clearing the flag keeps the next UpdateText from setting the same string again.
  EntryOf(instance)->SetChanged(false);
}

CKD_ZGfxText* CKD_ZEditText::GetGfxText(CKD_ZPlacedObj* instance) {
  if (!instance) return nullptr;
  // An existing text is returned as it is, even if the mode or the entry has changed since;
  // UpdateText deals with both.
  if (CKD_ZGfxText* existing = instance->GetGfxText()) return existing;
  const char16_t* text = StringOf(instance);
  const int vertical = VerticalCode(instance);
  CKD_ZGfxText* made = nullptr;
  switch (instance->GetTextMode()) {
    case 0:
    case 1:
      made = CKD_ZGfxText::Create(instance->GetTextMode() == 0 ? CKD_ZGfxText::kSemistatic : CKD_ZGfxText::kDynamic,
                                  Factory());
      if (made) {
        made->Init(this);
        made->ResetMatrices();
        made->SetText(text, vertical);
      }
      break;
    default:
      made = FindStaticText(text);
      if (!made) made = CreateStaticText(text, vertical);
      break;
  }
  if (made) Store(instance, made);
  return made;
}

void CKD_ZEditText::UpdateText(CKD_ZPlacedObj* instance) {
  if (!instance) return;
  // A text mode changed since the text was made: it is made again.
  if (CKD_ZGfxText* existing = instance->GetGfxText()) {
    const uint8_t mode = instance->GetTextMode();
    const CKD_ZGfxText::eKind wanted = mode == 0   ? CKD_ZGfxText::kSemistatic
                                       : mode == 1 ? CKD_ZGfxText::kDynamic
                                                   : CKD_ZGfxText::kStatic;
    // With the old text gone, GetGfxText below makes one of the wanted kind.
    if (existing->GetKind() != wanted) ReleaseInstanceData(instance);
  }
  CKD_ZGfxText* current = GetGfxText(instance);
  // A text just made has been through Store, so its entry no longer counts as changed and the work
  // ends here.
  if (!current || !EntryOf(instance)->IsChanged()) return;
  const char16_t* text = StringOf(instance);
  const int vertical = VerticalCode(instance);
  CKD_ZGfxText* shown = current;
  // A static text may be shown by other instances, so its string is left alone and the instance is
  // pointed elsewhere. Going from "Yes" to "No", mode 0 rewrites its own text, while mode 2 finds
  // or creates "No" and "Yes" stays in the list.
  if (instance->GetTextMode() >= 2) {
    shown = FindStaticText(text);
    if (!shown) shown = CreateStaticText(text, vertical);
    // The old text stays on show and the entry stays changed, so the next update tries again.
    if (!shown) return;
  } else {
    current->SetText(text, vertical);
  }
  Store(instance, shown);
}

void CKD_ZEditText::Update(CKD_ZPlacedObj* instance, float /*dt*/) {
  if (instance && instance->IsActive()) UpdateText(instance);
}

void CKD_ZEditText::OnEvent(CKD_ZPlacedObj* instance, int /*event*/) {
  if (instance && instance->IsActive()) UpdateText(instance);
}

void CKD_ZEditText::Draw(CKD_ZPlacedObj* instance, float /*dt*/) {
  CKD_ZGfxText* text = instance ? instance->GetGfxText() : nullptr;
  IKD_ZGlyphPainter* painter = Painter();
  if (!text || !painter) return;
  // Both updates come first because the references below are read straight from the instance.
  instance->UpdateWorldMatrix();
  instance->UpdateWorldColor();
  const ORV::GMatrix& world = instance->GetWorldMatrix();
  const SKD_ZColorTransform& color = instance->GetWorldColor();
  if ((instance->GetFlags2() & CKD_ZPlacedObj::kOptionO) && m_poFont) {
    // The shadow: black, the instance's own alpha, moved by the glyph size.
    ORV::GMatrix shadowMatrix = world;
    const float step = static_cast<float>(m_poFont->GetGlyphSize());
    shadowMatrix(3, 0) += step;
    shadowMatrix(3, 1) += step;
    SKD_ZColorTransform shadow;
    for (int i = 0; i < 4; ++i) shadow.mul[i] = shadow.add[i] = 0;
    shadow.mul[3] = color.mul[3];
    // Drawn ahead of the text, which then covers it.
    text->Draw(painter, shadowMatrix, true, shadow);
  }
  text->Draw(painter, world, (instance->GetFlags() & CKD_ZPlacedObj::kWorldColorNotIdentity) != 0, color);
}

void CKD_ZEditText::ReleaseInstanceData(CKD_ZPlacedObj* instance) {
  CKD_ZGfxText* text = instance ? instance->GetGfxText() : nullptr;
  if (!text) return;
  // Static texts belong to the character.
  if (text->GetKind() != CKD_ZGfxText::kStatic) ReleaseGfxText(text);
  instance->SetGfxText(nullptr);
}

// Matches an instance to its twin during synchronisation. An instance without a text is left
// alone, and one whose twin has none loses its own.
void CKD_ZEditText::CopyInstanceData(CKD_ZPlacedObj* instance) {
  CKD_ZPlacedObj* twin = instance ? instance->GetTwin() : nullptr;
  CKD_ZGfxText* own = instance ? instance->GetGfxText() : nullptr;
  if (!twin || !own) return;
  CKD_ZGfxText* theirs = twin->GetGfxText();
  if (!theirs) {
    ReleaseInstanceData(instance);
  } else if (instance->GetTextMode() >= 2) {
    if (own->GetKind() != CKD_ZGfxText::kStatic) ReleaseGfxText(own);
    // Only the pointer is taken over, as the character owns static texts.
    instance->SetGfxText(theirs);
  } else {
    // Texts of modes 0 and 1 are not shared between twins: each instance destroys its own in
    // ReleaseInstanceData, so a shared one would be destroyed twice. The string is set anew
    // instead.
    own->SetText(StringOf(instance), VerticalCode(instance));
  }
}

void CKD_ZEditText::ReloadTexts(CKD_ZTextDictionary* dictionary) {
  // Static texts of the old language stay: instances of the render side
  // may still show them until the next synchronisation.
  m_poDictionary = dictionary;
  // Makes the next UpdateText fetch the string from the new dictionary. Only the character's entry
  // is marked here, not those of instances.
  m_oEntry.SetChanged(true);
}

void CKD_ZEditText::AddDynamicCharacters(const char16_t* characters) {
  if (!m_poFont) return;
  // The table is acquired once per font, however many calls follow; changing the font resets the
  // flag, so the new font's table is acquired on the next call.
  if (!m_bHoldsGlyphTable) {
    m_poFont->AcquireGlyphTable();
    m_bHoldsGlyphTable = true;
  }
  m_poFont->AddGlyphs(characters);
}

bool CKD_ZEditText::Intersection(const ORV::GMatrix& space, const ORV::GVector2& origin,
                                 const ORV::GVector2& direction, ORV::GVector2* hit) {
  // Hits are tested against the character's box, not against the glyphs of the current string.
  return ZBoxGeometry::Intersection(m_oBox, space, origin, direction, hit);
}

bool CKD_ZEditText::IsPointInside(const ORV::GMatrix& space, const ORV::GVector2& point) {
  return ZBoxGeometry::IsPointInside(m_oBox, space, point);
}

bool CKD_ZEditText::GetMiddlePoint(const ORV::GMatrix& space, ORV::GVector2* middle) {
  // The result is true even when middle is null and nothing is written.
  if (middle) *middle = ZBoxGeometry::Middle(m_oBox, space);
  return true;
}
