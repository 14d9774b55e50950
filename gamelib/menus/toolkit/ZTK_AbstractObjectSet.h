// ZTK_AbstractObjectSet: the items of one row clip (or of one display)
// bound by name inside it: texts and time displays, filled together from
// one row of a list model. Items a model does not answer for are made
// inactive, so an old value never stays on screen. Objects the clip places
// are offered to the texts, then to the time items.
//
// ZTK_TemplatedObjectSet<N, M, K> holds N texts and K time items of its
// own. Image items come with the bitmap widget; M must be 0 until then.
#pragma once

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
  void SetItems(bool applyNavigable, CVOS_ZOText* texts, int textCount, ZTK_AbstractObjectSet** times,
                int timeCount);
  void SetNavigable(bool navigable);
  void SetTextName(int index, const char* name);
  CVOS_ZOText* GetText(int index) { return index >= 0 && index < m_iTextCount ? &m_pTexts[index] : nullptr; }
  // Keeps the first item set in a slot.
  void SetTimeItem(int index, ZTK_AbstractObjectSet* item);
  ZTK_AbstractObjectSet* GetTimeItem(int index) const {
    return index >= 0 && index < m_iTimeCount ? m_ppTimes[index] : nullptr;
  }
  void FillFromModel(int row, ZTK_ListModel* model);
  // One item of the set only (a column refresh).
  void FillText(int index, int row, ZTK_ListModel* model);
  void FillTime(int index, int row, ZTK_ListModel* model);
  int GetTextCount() const { return m_iTextCount; }
  int GetTimeCount() const { return m_iTimeCount; }
  // Gives the bound clip the focus (navigable clips only).
  bool TakeFocus();

 protected:
  CVOS_ZOText* m_pTexts = nullptr;
  ZTK_AbstractObjectSet** m_ppTimes = nullptr;
  int m_iTextCount = 0;
  int m_iTimeCount = 0;
  bool m_bNavigable = false;
  bool m_bApplyNavigable = false;
};

template <int N, int M, int K>
class ZTK_TemplatedObjectSet : public ZTK_AbstractObjectSet {
  static_assert(M == 0, "image items come with the bitmap widget");

 public:
  explicit ZTK_TemplatedObjectSet(const char* name = nullptr) : ZTK_AbstractObjectSet(name) {
    SetItems(false, N ? m_aTexts : nullptr, N, K ? m_apTimes : nullptr, K);
  }

 private:
  CVOS_ZOText m_aTexts[N ? N : 1];
  ZTK_AbstractObjectSet* m_apTimes[K ? K : 1] = {};
};

template <int N>
using ZTK_DummyTextTemplate = ZTK_TemplatedObjectSet<N, 0, 0>;
