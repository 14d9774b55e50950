/*
 * Shows a scrolling list of unlockable media and opens the current item. SetCategory loads the
 * items and thumbnails, and must run before Refresh, which lays them out around the shared
 * position m_iCurrent. A step begins in Move, which starts the swap clip; OnFrameLabel then
 * changes the position at the swap label and redraws at "FRM_start". A press on the current row
 * arrives through OnTransition, and Open fills the shared gallery selection before it queues a
 * viewer's event.
 */
#include "gamelib/menus/extras/CVOS_ZVTabGallery.h"

#include <cstdio>
#include <cstring>

#include "gamelib/database/unlocks/CDB_LockableItem.h"
#include "gamelib/menus/base/IKD_BoxCamera.h"
#include "gamelib/menus/extras/ExtrasState.h"
#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"

namespace {

// "EXTRA_PHOTOS" columns of each category: the title, then the item type.
struct SCategoryTexts {
  int32_t category;
  uint16_t lockTitle;
  uint16_t type;
};
// kNone has no entry, so for it SetCategory leaves both texts as they were.
constexpr SCategoryTexts kCategoryTexts[] = {
    {ExtrasState::kSponsorCar, 16, 9},     {ExtrasState::kSponsorPictures, 17, 5}, {ExtrasState::kSponsorVideos, 18, 6},
    {ExtrasState::kRacePictures, 12, 5},   {ExtrasState::kUmbrellaGirls, 13, 8},   {ExtrasState::kVideos, 14, 6},
    {ExtrasState::kCups, 15, 7},
};

constexpr const char* kSwapClip = "MOV_swap";

}  // namespace

CVOS_ZVTabGallery::CVOS_ZVTabGallery(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  for (int r = 0; r < kRows; ++r) {
    char name[24];
    std::snprintf(name, sizeof name, "BTN_option%d", r + 1);
    m_aoOptions[r].SetName(name);
    m_aoOptions[r].SetTextName("TXT_op_value");
    std::snprintf(name, sizeof name, "BTN_locked%d", r + 1);
    m_aoLocked[r].SetName(name);
    m_aoLocked[r].SetTextName("TXT_op_value");
  }
  // The arrows are pressed from the pad only.
  m_oUp.SetEnabled(false);
  m_oDown.SetEnabled(false);
  // A click on an arrow moves the list as up or down do, and on a row
  // beside the current one (the second) a step towards it.
  ClickStandsFor(m_oUp, CKD_ZInputMng::kPovUp);
  ClickStandsFor(m_oDown, CKD_ZInputMng::kPovDown);
  for (int r = 0; r < kRows; ++r) {
    if (r == 1) continue;
    // A click is one step however far away the row is: index 5 shows the item four places further
    // on, yet clicking it moves the list by one.
    const uint8_t towards = r == 0 ? CKD_ZInputMng::kPovUp : CKD_ZInputMng::kPovDown;
    ClickStandsFor(m_aoOptions[r], towards);
    ClickStandsFor(m_aoLocked[r], towards);
  }
  m_oPhotoUnlocked.Link(&m_oPhoto);
  m_oPhotoNew.Link(&m_oPhotoNewImage);
  if (movie) movie->AddTextureLibrary(kPreviewLibrary, true);
  PcButton(kConfirm).SetEnabled(true);
  PcButton(kBack).SetEnabled(true);
}

CVOS_ZVTabGallery::~CVOS_ZVTabGallery() {
  // The pictures let go of the thumbnails before these go.
  m_oPhoto.SetMaxItemNr(nullptr, 0);
  m_oPhotoNewImage.SetMaxItemNr(nullptr, 0);
}

bool CVOS_ZVTabGallery::InitWindow(int initParameter) {
  const bool opened = CVOS_ZView::InitWindow(initParameter);
  SetCategory(ExtrasState::GetMediaCategory());
  Refresh();
  return opened;
}

void CVOS_ZVTabGallery::SetCategory(int32_t category) {
  m_iCategory = category;
  m_aoItems = KD_GalleryItems(category);
  const uint32_t count = static_cast<uint32_t>(m_aoItems.size());
  // Keeps m_iCurrent a valid index, or 0 for an empty list: position 9 in a new list of 4 items
  // becomes 3.
  if (m_iCurrent >= static_cast<int32_t>(count)) m_iCurrent = count ? static_cast<int32_t>(count) - 1 : 0;
  m_oTotal.SetNumber(static_cast<int32_t>(count), 0, 9999);
  for (const SCategoryTexts& t : kCategoryTexts) {
    if (t.category != category) continue;
    m_oLockTitle.SetId("EXTRA_PHOTOS", t.lockTitle);
    m_oType.SetId("EXTRA_PHOTOS", t.type);
  }
  // One thumbnail per item; an item without a plain file name shows none.
  std::unique_ptr<CVOS_ZOBitmap::CKD_ZOBitmapData[]> thumbnails(
      count ? new CVOS_ZOBitmap::CKD_ZOBitmapData[count] : nullptr);
  // Sized once before the loop, so no later growth moves a string whose c_str() was already handed
  // to a thumbnail.
  m_aThumbnailNames.assign(count, std::string());
  for (uint32_t i = 0; i < count; ++i) {
    const char* file = m_aoItems[i].file;
    if (!KD_IsPlainMediaName(file)) continue;
    m_aThumbnailNames[i] = std::string(file) + "_preview";
    thumbnails[i].SetTextureName(m_aThumbnailNames[i].c_str());
  }
  // Both pictures switch to the new array before the move below frees the old one, so neither is
  // left pointing at freed thumbnails.
  m_oPhoto.SetMaxItemNr(thumbnails.get(), count);
  m_oPhotoNewImage.SetMaxItemNr(thumbnails.get(), count);
  m_pThumbnails = std::move(thumbnails);
}

// Gives null for an index outside the list and for an item whose file name was not plain, as its
// stored name stays empty.
const char* CVOS_ZVTabGallery::GetThumbnailName(int32_t item) const {
  return item >= 0 && static_cast<size_t>(item) < m_aThumbnailNames.size() && !m_aThumbnailNames[item].empty()
             ? m_aThumbnailNames[item].c_str()
             : nullptr;
}

void CVOS_ZVTabGallery::Refresh() {
  const int32_t count = GetCount();
  // Row r shows item m_iCurrent + r - 1, so at the first item row 0 would reach index -1 and is
  // left out.
  const int first = m_iCurrent == 0 ? 1 : 0;
  // With 10 items and m_iCurrent at 7, left is 3, so rows 0 to 3 show items 6 to 9. An empty list
  // gives first 1 and last 0, which hides every row.
  const int32_t left = count - m_iCurrent;
  const int last = left < 8 ? static_cast<int>(left) : 8;
  for (int r = 0; r < kRows; ++r) {
    if (r < first || r > last) {
      m_aoOptions[r].Hide();
      m_aoLocked[r].Hide();
      continue;
    }
    const SKD_GalleryItem& item = m_aoItems[static_cast<size_t>(m_iCurrent + r - 1)];
    const bool locked = item.item && item.item->m_bLocked;
    CKD_ZOTextButton& shown = locked ? m_aoLocked[r] : m_aoOptions[r];
    (locked ? m_aoOptions[r] : m_aoLocked[r]).Hide();
    shown.Show();
    KD_ShowDbText(shown.Label(), item.title, 0);
  }
  if (m_iCurrent > 0)
    m_oUp.Show();
  else
    m_oUp.Hide();
  // In an empty list count - 1 is -1, so the arrow is hidden there too.
  if (m_iCurrent >= count - 1)
    m_oDown.Hide();
  else
    m_oDown.Show();
  // The current row may have switched between its open and its locked button, so the focus is set
  // again on the one now shown.
  if (m_poNavigation && count > 0) {
    const SKD_GalleryItem& current = m_aoItems[static_cast<size_t>(m_iCurrent)];
    CKD_ZOTextButton& row = current.item && current.item->m_bLocked ? m_aoLocked[1] : m_aoOptions[1];
    if (CKD_ZNavigationObj* focus = row.GetNavigationObj()) m_poNavigation->SetFocus(focus);
  }
  RefreshPreview();
}

void CVOS_ZVTabGallery::RefreshPreview() {
  const int32_t count = GetCount();
  m_oFound.SetNumber(count > 0 ? m_iCurrent + 1 : 0, 0, 9999);
  const SKD_GalleryItem* item = count > 0 ? &m_aoItems[static_cast<size_t>(m_iCurrent)] : nullptr;
  // An empty list or an item without a record counts as locked, which also keeps the lines below
  // from reading through a null pointer.
  const bool locked = !item || !item->item || item->item->m_bLocked;
  const bool fresh = !locked && item->item->m_bNew;
  if (locked) {
    m_oPreview.SetId("EMPTY_STRING", 1);
  } else {
    KD_ShowDbText(m_oPreview, item->title, 0);
    (fresh ? m_oPhotoNewImage : m_oPhoto).ShowItem(static_cast<uint32_t>(m_iCurrent));
  }
  m_oPhotoLocked.SetActive(locked);
  m_oPhotoUnlocked.SetActive(!locked && !fresh);
  m_oPhotoNew.SetActive(fresh);
}

bool CVOS_ZVTabGallery::RegisterObj(CKD_ZPlacedObj* object) {
  for (int r = 0; r < kRows; ++r)
    if (m_aoOptions[r].Bind(object) || m_aoLocked[r].Bind(object)) return true;
  if (m_oUp.Bind(object) || m_oDown.Bind(object) || m_oPhotoLocked.Bind(object) || m_oPhotoUnlocked.Bind(object) ||
      m_oPhotoNew.Bind(object) || m_oPhoto.Bind(object) || m_oPhotoNewImage.Bind(object) || m_oFound.Bind(object) ||
      m_oTotal.Bind(object) || m_oType.Bind(object) || m_oPreview.Bind(object) || m_oLockTitle.Bind(object))
    return true;
  return CVOS_ZView::RegisterObj(object);
}

bool CVOS_ZVTabGallery::Move(bool down) {
  CKD_ZOImageButton& arrow = down ? m_oDown : m_oUp;
  if (!arrow.ShowPressed(true)) return false;
  // "FRM_swap_left" brings the next item, "FRM_swap_right" the one before.
  const char* label = down ? "FRM_swap_left" : "FRM_swap_right";
  if (KD_PlaySwapClip(m_poMovie, kSwapClip, label)) {
    // No input while the list slides.
    m_poMovie->SetInputEnabled(false);
  } else {
    // Without the clip both labels are sent by hand, and in this order: "FRM_start" redraws
    // nothing until the swap label has set m_bRefreshPending.
    OnFrameLabel(label);
    OnFrameLabel("FRM_start");
  }
  return true;
}

bool CVOS_ZVTabGallery::OnInput(const SInputMessage* message) {
  if (!message) return CVOS_ZView::OnInput(message);
  switch (message->action) {
    case CKD_ZInputMng::kPovUp:
    case CKD_ZInputMng::kJoy1Up:
      return !Move(false);
    case CKD_ZInputMng::kPovDown:
    case CKD_ZInputMng::kJoy1Down:
      return !Move(true);
    // Confirm opens nothing here; Open runs from OnTransition, once the transition for the current
    // row's button comes in.
    case CKD_ZInputMng::kOk:
      return true;
    default:
      return CVOS_ZView::OnInput(message);
  }
}

void CVOS_ZVTabGallery::OnFrameLabel(const char* label) {
  if (label && std::strcmp(label, "FRM_swap_left") == 0) {
    if (m_iCurrent + 1 < GetCount()) ++m_iCurrent;
    // Set even when the position could not change, because the "FRM_start" that follows turns
    // input back on only while this is set.
    m_bRefreshPending = true;
  } else if (label && std::strcmp(label, "FRM_swap_right") == 0) {
    if (m_iCurrent > 0) --m_iCurrent;
    m_bRefreshPending = true;
  } else if (label && std::strcmp(label, "FRM_start") == 0 && m_bRefreshPending) {
    m_bRefreshPending = false;
    if (m_poMovie) m_poMovie->SetInputEnabled(true);
    Refresh();
  }
  CVOS_ZView::OnFrameLabel(label);
}

int CVOS_ZVTabGallery::OnTransition(SKD_ZTransition* transition) {
  const int answer = CVOS_ZView::OnTransition(transition);
  // The second row holds the current item (an open one: a locked item's
  // row is another button).
  CKD_ZPlacedObj* current = m_aoOptions[1].GetPlacedObj();
  if (!transition || !current || !transition->IsForObject(current)) return answer;
  PcButton(kConfirm).ShowPressed(true);
  Open();
  return 0;
}

void CVOS_ZVTabGallery::Open() {
  if (m_iCurrent < 0 || m_iCurrent >= GetCount()) return;
  SKD_GalleryItem& item = m_aoItems[static_cast<size_t>(m_iCurrent)];
  if (!item.item || item.item->m_bLocked) return;
  if (item.item->m_bNew) {
    ExtrasState::SetExtrasChanged(true);
    // Cleared through the item's pointer, so the mark goes from the record itself and not just
    // from this list's entry.
    item.item->m_bNew = false;
    RefreshPreview();
  }
  CKD_ZTransitionMng* transitions = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr;
  SKD_GallerySelection& selection = KD_GallerySelection();
  char event[16];
  switch (item.kind) {
    case ITEM_LEGENDS_GALLERY: {
      selection.title = item.title;
      selection.second = item.second;
      char node[24];
      // Cars count from 1: m_iCurrent 2 gives the node "Car3_Start" and the event "CAM3".
      std::snprintf(node, sizeof node, "Car%d_Start", static_cast<int>(m_iCurrent + 1));
      if (IKD_BoxCamera* box = IKD_BoxCamera::Instance()) box->TeleportCameraTo(node);
      std::snprintf(event, sizeof event, "CAM%d", static_cast<int>(m_iCurrent + 1));
      if (transitions) transitions->AddTransition(event, 60, nullptr);
      break;
    }
    case ITEM_LEGENDS_PICTURE:
    case ITEM_UMBRELLA_PICTURE:
    case ITEM_RACE_PICTURE:
    case ITEM_CUP:
      selection.pictures.clear();
      // An item without a file still adds an empty name, so that selected, an index into the
      // items, fits the pictures as well.
      for (const SKD_GalleryItem& i : m_aoItems) selection.pictures.emplace_back(i.file ? i.file : "");
      selection.selected = m_iCurrent;
      if (transitions) transitions->AddTransition("VIEW_PICTURE", 60, nullptr);
      break;
    case ITEM_LEGENDS_VIDEO:
    case ITEM_RACE_VIDEO:
    case ITEM_VIDEO:
      selection.video = item.file ? item.file : "";
      if (transitions) transitions->AddTransition("VIEW_VIDEO", 60, nullptr);
      break;
    default:
      break;
  }
}
