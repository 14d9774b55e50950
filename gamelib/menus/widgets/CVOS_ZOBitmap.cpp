/*
 * Keeps counted references to library pictures and carries the selected one from the screen's item
 * list to the shape that draws it. Binding finds the library, takes a sprite for each item and
 * publishes the current item into the write copy; PreDraw reads the other side and sets the sprite
 * on the shape. Selecting another item repeats only the publishing step.
 */
#include "gamelib/menus/widgets/CVOS_ZOBitmap.h"

#include "libs/plyxplayer/ZCharacter.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZID.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZShape.h"
#include "libs/plyxplayer/ZTextureDependencyList.h"
#include "orv/Report.h"

void CVOS_ZOBitmap::CKD_ZOBitmapData::SetTextureName(const char* name) {
  const uint32_t newId = name ? CKD_ZID::Compute(name) : 0;
  // The old sprite goes back only when the name changes. The new one is not fetched here but by
  // the next Take.
  if (newId != id) Release();
  id = newId;
}

void CVOS_ZOBitmap::CKD_ZOBitmapData::Take(CKD_ZTextureDependencyList* from) {
  if (sprite || !from || !id) return;
  library = from;
  sprite = from->FindSprite(id);
}

// The id and library stay, so a later Take can fetch the same picture again after a rebind.
void CVOS_ZOBitmap::CKD_ZOBitmapData::Release() {
  if (sprite && library) library->ReleaseSprite(sprite);
  sprite = nullptr;
}

void CVOS_ZOBitmap::CKD_ZOBitmapData::Assign(const CKD_ZOBitmapData& other) {
  if (&other == this) return;
  // Release needs the library the old sprite came from, so it must run before library is
  // overwritten.
  Release();
  id = other.id;
  library = other.library;
  Take(library);
}

CVOS_ZOBitmap::~CVOS_ZOBitmap() {
  for (int i = 0; i < 2; ++i) m_oBuffers.GetBuffer(i).Release();
}

void CVOS_ZOBitmap::TakeAll() {
  if (!m_poLibrary) return;
  for (uint32_t i = 0; i < m_uCount; ++i) m_pItems[i].Take(m_poLibrary);
}

void CVOS_ZOBitmap::Publish() {
  if (!GetPlacedObj() || !m_pItems || m_uCount == 0) return;
  m_oBuffers.GetWriteBuffer().Assign(m_pItems[m_uCurrent]);
}

void CVOS_ZOBitmap::OnBind() {
  CKD_ZPlacedObj* object = GetPlacedObj();
  CKD_ZDisplayList* list = object ? object->GetDisplayList() : nullptr;
  CKD_ZFlashFile* movie = list ? list->GetMovie() : nullptr;
  if (!m_poLibrary && movie) m_poLibrary = movie->GetTextures();
  // Take also records the library in each item. Publish copies from there, so the items must be
  // taken first.
  TakeAll();
  CKD_ZMovieInterface::OnBind();
  m_oBuffers.BindToPlayer(list ? list->GetBufferIndexPointer() : nullptr);
  Publish();
}

void CVOS_ZOBitmap::OnUnbind() {
  for (uint32_t i = 0; i < m_uCount; ++i) m_pItems[i].Release();
  m_oBuffers.GetWriteBuffer().Release();
  CKD_ZMovieInterface::OnUnbind();
}

void CVOS_ZOBitmap::SetMaxItemNr(CKD_ZOBitmapData* items, uint32_t count) {
  if (!items || count == 0) {
    ORV::Report("CVOS_ZOBitmap::SetMaxItemNr: Items and info are needed");
    m_pItems = nullptr;
    m_uCount = 0;
    return;
  }
  m_pItems = items;
  m_uCount = count;
  if (IsInitialised()) TakeAll();
  // The old selection could lie beyond the end of a shorter new list, so it is reset before
  // publishing.
  m_uCurrent = 0;
  Publish();
}

void CVOS_ZOBitmap::ShowItem(uint32_t n) {
  if (m_uCount == 0) return;
  m_uCurrent = n % m_uCount;
  Publish();
}

bool CVOS_ZOBitmap::CKD_ZOBitmapDraw::PreDraw(float /*dt*/) {
  const std::atomic<int>* index = m_poBuffers->GetPhase();
  CKD_ZPlacedObj* object = GetPlacedObj(index ? index->load() : 0);
  const CKD_ZOBitmapData& shown = m_poBuffers->GetReadBuffer();
  // Without a sprite the shape keeps its present fill. The type check is what makes the cast to a
  // shape valid.
  if (shown.sprite && object && object->GetCharacter() && object->GetCharacter()->GetType() == kCharShape)
    static_cast<CKD_ZShape*>(object->GetCharacter())->SetSprite(shown.sprite);
  return true;
}
