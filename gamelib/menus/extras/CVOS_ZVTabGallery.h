// CVOS_ZVTabGallery: the gallery of the extras ("Menu\extra_photo"): the
// items of the media category the extras menu chose, nine rows around the
// current one (the second row always holds it, the first the one before),
// a locked row for an item still locked, the arrows "BTN_up" and
// "BTN_down", and a preview of the current item: its thumbnail from
// "IconsPreview.lib" ("<file>_preview"), in the new clip while the item is
// new. Opening the current item (the second row's button) clears its new
// mark and hands it to a viewer through the gallery selection: a picture
// or cup ("VIEW_PICTURE"), a video ("VIEW_VIDEO") or a car of the pit box
// ("CAM<n>", the box camera moved to the car first).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/extras/CKD_GalleryItems.h"
#include "gamelib/menus/widgets/CKD_ZOImageButton.h"
#include "gamelib/menus/widgets/CKD_ZOTextButton.h"
#include "gamelib/menus/widgets/CVOS_ZOBitmap.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"

class CVOS_ZVTabGallery : public CVOS_ZView {
 public:
  static constexpr int kRows = 9;
  static constexpr const char* kPreviewLibrary = "IconsPreview.lib";

  explicit CVOS_ZVTabGallery(CKD_ZFlashFile* movie);
  ~CVOS_ZVTabGallery() override;

  bool InitWindow(int initParameter) override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;
  bool OnInput(const SInputMessage* message) override;
  void OnFrameLabel(const char* label) override;
  int OnTransition(SKD_ZTransition* transition) override;

  // The category's column of "EXTRA_PHOTOS" for the title (-1: unknown).
  void SetCategory(int32_t category);
  void Refresh();

  int32_t GetCategory() const { return m_iCategory; }
  int32_t GetCount() const { return static_cast<int32_t>(m_aoItems.size()); }
  int32_t GetCurrent() const { return m_iCurrent; }
  CKD_ZOTextButton& Option(int row) { return m_aoOptions[Row(row)]; }
  CKD_ZOTextButton& Locked(int row) { return m_aoLocked[Row(row)]; }
  CKD_ZOImageButton& Up() { return m_oUp; }
  CKD_ZOImageButton& Down() { return m_oDown; }
  CKD_ZMovieInterface& PhotoLocked() { return m_oPhotoLocked; }
  CKD_ZMovieInterface& PhotoUnlocked() { return m_oPhotoUnlocked; }
  CKD_ZMovieInterface& PhotoNew() { return m_oPhotoNew; }
  CVOS_ZOBitmap& Photo() { return m_oPhoto; }
  CVOS_ZOBitmap& PhotoNewImage() { return m_oPhotoNewImage; }
  CVOS_ZOText& Found() { return m_oFound; }
  CVOS_ZOText& Total() { return m_oTotal; }
  CVOS_ZOText& Type() { return m_oType; }
  CVOS_ZOText& Preview() { return m_oPreview; }
  CVOS_ZOText& LockTitle() { return m_oLockTitle; }
  const char* GetThumbnailName(int32_t item) const;

 private:
  static int Row(int r) { return r >= 0 && r < kRows ? r : 0; }
  // Plays the swap clip toward the next (down) or previous item; without
  // the clip the list moves at once.
  bool Move(bool down);
  void RefreshPreview();
  void Open();

  std::vector<SKD_GalleryItem> m_aoItems;
  std::unique_ptr<CVOS_ZOBitmap::CKD_ZOBitmapData[]> m_pThumbnails;
  std::vector<std::string> m_aThumbnailNames;
  int32_t m_iCategory = 0;
  int32_t m_iCurrent = 0;
  bool m_bRefreshPending = false;
  CKD_ZOTextButton m_aoOptions[kRows];
  CKD_ZOTextButton m_aoLocked[kRows];
  CKD_ZOImageButton m_oUp{"BTN_up"};
  CKD_ZOImageButton m_oDown{"BTN_down"};
  CKD_ZMovieInterface m_oPhotoLocked{"MOV_photo_locked"};
  CKD_ZMovieInterface m_oPhotoUnlocked{"MOV_photo_unlocked"};
  CKD_ZMovieInterface m_oPhotoNew{"MOV_photo_new"};
  CVOS_ZOBitmap m_oPhoto{"IMG_photo"};
  CVOS_ZOBitmap m_oPhotoNewImage{"IMG_photo_new"};
  CVOS_ZOText m_oFound{"TXT_found"};
  CVOS_ZOText m_oTotal{"TXT_total"};
  CVOS_ZOText m_oType{"TXT_type"};
  CVOS_ZOText m_oPreview{"TXT_preview"};
  CVOS_ZOText m_oLockTitle{"TXT_lock_title"};
};
