// ZTK_AbstractObjectSet: the items of one row clip (or of one display)
// bound by name inside it: texts and time displays, filled together from
// one row of a list model. Items a model does not answer for are made
// inactive, so an old value never stays on screen. Objects the clip places
// are offered to the texts, then the images, then the time items.
//
// ZTK_TemplatedObjectSet<N, M, K> holds N texts, M images (each with its
// one picture item) and K time items of its own.
#pragma once

#include "gamelib/menus/widgets/CVOS_ZOBitmap.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"

class ZTK_ListModel;

class ZTK_AbstractObjectSet : public CKD_ZMovieInterface {
 public:
  ZTK_AbstractObjectSet() = default;
  explicit ZTK_AbstractObjectSet(const char* name) : CKD_ZMovieInterface(name) {}

  void OnBind() override;
  bool OnPlaceObject(CKD_ZPlacedObj* object) override;

  // The caller's arrays (kept only when their count is not 0); every item
  // starts inactive and every time slot empty.
  void SetItems(bool applyNavigable, CVOS_ZOText* texts, int textCount, CVOS_ZOBitmap* images,
                CVOS_ZOBitmap::CKD_ZOBitmapData* imageData, int imageCount, ZTK_AbstractObjectSet** times,
                int timeCount);
  void SetNavigable(bool navigable);
  void SetTextName(int index, const char* name);
  CVOS_ZOText* GetText(int index) { return index >= 0 && index < m_iTextCount ? &m_pTexts[index] : nullptr; }
  void SetImageName(int index, const char* name);
  CVOS_ZOBitmap* GetImage(int index) { return index >= 0 && index < m_iImageCount ? &m_pImages[index] : nullptr; }
  CVOS_ZOBitmap::CKD_ZOBitmapData* GetImageData(int index) {
    return index >= 0 && index < m_iImageCount ? &m_pImageData[index] : nullptr;
  }
  // Keeps the first item set in a slot.
  void SetTimeItem(int index, ZTK_AbstractObjectSet* item);
  ZTK_AbstractObjectSet* GetTimeItem(int index) const {
    return index >= 0 && index < m_iTimeCount ? m_ppTimes[index] : nullptr;
  }
  void FillFromModel(int row, ZTK_ListModel* model);
  // One item of the set only (a column refresh).
  void FillText(int index, int row, ZTK_ListModel* model);
  void FillImage(int index, int row, ZTK_ListModel* model);
  void FillTime(int index, int row, ZTK_ListModel* model);
  int GetTextCount() const { return m_iTextCount; }
  int GetImageCount() const { return m_iImageCount; }
  int GetTimeCount() const { return m_iTimeCount; }
  // Gives the bound clip the focus (navigable clips only).
  bool TakeFocus();

 protected:
  CVOS_ZOText* m_pTexts = nullptr;
  CVOS_ZOBitmap* m_pImages = nullptr;
  CVOS_ZOBitmap::CKD_ZOBitmapData* m_pImageData = nullptr;
  ZTK_AbstractObjectSet** m_ppTimes = nullptr;
  int m_iTextCount = 0;
  int m_iImageCount = 0;
  int m_iTimeCount = 0;
  bool m_bNavigable = false;
  bool m_bApplyNavigable = false;
};

template <int N, int M, int K>
class ZTK_TemplatedObjectSet : public ZTK_AbstractObjectSet {
 public:
  explicit ZTK_TemplatedObjectSet(const char* name = nullptr) : ZTK_AbstractObjectSet(name) {
    SetItems(false, N ? m_aTexts : nullptr, N, M ? m_aImages : nullptr, M ? m_aImageData : nullptr, M,
             K ? m_apTimes : nullptr, K);
  }

 private:
  // The picture items outlive the images that show them.
  CVOS_ZOBitmap::CKD_ZOBitmapData m_aImageData[M ? M : 1];
  CVOS_ZOBitmap m_aImages[M ? M : 1];
  CVOS_ZOText m_aTexts[N ? N : 1];
  ZTK_AbstractObjectSet* m_apTimes[K ? K : 1] = {};
};

template <int N, int M>
using ZTK_DummyImageTemplate = ZTK_TemplatedObjectSet<N, M, 0>;

template <int N>
using ZTK_DummyTextTemplate = ZTK_TemplatedObjectSet<N, 0, 0>;
