/*
 * Connects the objects of one clip to arrays of texts, pictures and nested sets, then shows one
 * model row in them. SetItems must supply the arrays before objects are placed or rows filled,
 * since the counts it stores bound the later loops. OnPlaceObject binds by name; FillFromModel
 * then asks the model item by item, and the answer decides whether the item is active.
 */
#include "gamelib/menus/toolkit/ZTK_AbstractObjectSet.h"

#include "gamelib/menus/toolkit/ZTK_ListModel.h"
#include "gamelib/menus/toolkit/ZTK_TimeModel.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZPlacedObj.h"

namespace {
// Null for an unbound object or one outside the navigation pool; the pool test is what makes the
// unchecked static_cast valid.
CKD_ZNavigationObj* ObjectSetNavigation(CKD_ZPlacedObj* o) {
  return o && o->FromNavigationPool() ? static_cast<CKD_ZNavigationObj*>(o) : nullptr;
}
}  // namespace

void ZTK_AbstractObjectSet::SetItems(bool applyNavigable, CVOS_ZOText* texts, int textCount, CVOS_ZOBitmap* images,
                                     CVOS_ZOBitmap::CKD_ZOBitmapData* imageData, int imageCount,
                                     ZTK_AbstractObjectSet** times, int timeCount) {
  m_bApplyNavigable = applyNavigable;
  m_pTexts = textCount > 0 ? texts : nullptr;
  m_iTextCount = m_pTexts ? textCount : 0;
  // Pictures need both arrays: imageCount 3 with null imageData leaves no images and a count of 0,
  // so code that tests the count may index either array.
  m_pImages = imageCount > 0 && imageData ? images : nullptr;
  m_pImageData = m_pImages ? imageData : nullptr;
  m_iImageCount = m_pImages ? imageCount : 0;
  for (int i = 0; i < m_iImageCount; ++i) m_pImages[i].SetActive(false);
  m_ppTimes = timeCount > 0 ? times : nullptr;
  m_iTimeCount = m_ppTimes ? timeCount : 0;
  for (int i = 0; i < m_iTextCount; ++i) m_pTexts[i].SetActive(false);
  // Slots are emptied because SetTimeItem refuses one that is already filled.
  for (int i = 0; i < m_iTimeCount; ++i) m_ppTimes[i] = nullptr;
}

void ZTK_AbstractObjectSet::OnBind() {
  CKD_ZMovieInterface::OnBind();
  // A SetNavigable call made before the clip was bound had no object to act on, so its stored wish
  // is applied now.
  if (m_bApplyNavigable)
    if (CKD_ZNavigationObj* n = ObjectSetNavigation(GetPlacedObj())) n->SetEnabled(m_bNavigable);
}

void ZTK_AbstractObjectSet::SetNavigable(bool navigable) {
  m_bNavigable = navigable;
  if (m_bApplyNavigable)
    if (CKD_ZNavigationObj* n = ObjectSetNavigation(GetPlacedObj())) n->SetEnabled(navigable);
}

// False while unbound, for a clip that is not navigable, or when the clip has no manager.
bool ZTK_AbstractObjectSet::TakeFocus() {
  CKD_ZNavigationObj* n = ObjectSetNavigation(GetPlacedObj());
  if (!n || !n->GetManager()) return false;
  n->GetManager()->SetFocus(n);
  return true;
}

void ZTK_AbstractObjectSet::SetTextName(int index, const char* name) {
  if (CVOS_ZOText* t = GetText(index)) t->SetName(name);
}

void ZTK_AbstractObjectSet::SetImageName(int index, const char* name) {
  if (CVOS_ZOBitmap* b = GetImage(index)) b->SetName(name);
}

void ZTK_AbstractObjectSet::SetTimeItem(int index, ZTK_AbstractObjectSet* item) {
  if (index < 0 || index >= m_iTimeCount || m_ppTimes[index]) return;
  m_ppTimes[index] = item;
  if (item) item->SetActive(false);
}

bool ZTK_AbstractObjectSet::OnPlaceObject(CKD_ZPlacedObj* object) {
  for (int i = 0; i < m_iTextCount; ++i)
    if (m_pTexts[i].Bind(object)) return true;
  for (int i = 0; i < m_iImageCount; ++i)
    if (m_pImages[i].Bind(object)) return true;
  // A nested set may be the placed clip itself or may hold an item that is, so it gets both
  // chances.
  for (int i = 0; i < m_iTimeCount; ++i)
    if (m_ppTimes[i] && (m_ppTimes[i]->Bind(object) || m_ppTimes[i]->OnPlaceObject(object))) return true;
  return false;
}

void ZTK_AbstractObjectSet::FillText(int index, int row, ZTK_ListModel* model) {
  CVOS_ZOText* t = GetText(index);
  if (!t || !model) return;
  // The text is itself the entry the model writes into, and the model's answer becomes its active
  // state.
  t->SetActive(model->GetMappedItemText(row, index, *t));
}

void ZTK_AbstractObjectSet::FillImage(int index, int row, ZTK_ListModel* model) {
  CVOS_ZOBitmap* image = GetImage(index);
  if (!image || !model) return;
  CVOS_ZOBitmap::CKD_ZOBitmapData& data = m_pImageData[index];
  const bool shown = model->GetMappedItemImage(row, index, data);
  image->SetActive(shown);
  if (!shown) return;
  // The model has just filled the slot at this index; it is handed over by address as a list of
  // one, hence item 0.
  image->SetMaxItemNr(&data, 1);
  image->ShowItem(0);
}

void ZTK_AbstractObjectSet::FillTime(int index, int row, ZTK_ListModel* model) {
  ZTK_AbstractObjectSet* item = GetTimeItem(index);
  if (!item || !model) return;
  // Unlike texts and images, times pass through no column map: the slot index is the model column.
  ZTK_TimeModel* time = model->GetItemTime(row, index);
  item->SetActive(time != nullptr);
  if (time) item->FillFromModel(row, time);
}

void ZTK_AbstractObjectSet::FillFromModel(int row, ZTK_ListModel* model) {
  if (!model) return;
  for (int i = 0; i < m_iTextCount; ++i) FillText(i, row, model);
  for (int i = 0; i < m_iImageCount; ++i) FillImage(i, row, model);
  for (int i = 0; i < m_iTimeCount; ++i) FillTime(i, row, model);
}
