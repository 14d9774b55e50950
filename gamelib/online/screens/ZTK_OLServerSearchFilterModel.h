// ZTK_OLServerSearchFilterModel: a list model with one extra entry, -1,
// before the entries of the model it wraps: "not important" on the search
// page, "free" on the create page. The extra entry shows its label key in
// text column 0; everything else is the wrapped model's.
#pragma once

#include <string>

#include "gamelib/menus/toolkit/ZTK_ListModel.h"

class ZTK_OLServerSearchFilterModel : public ZTK_ListModel {
 public:
  static constexpr int kExtra = -1;

  // inner is not owned and outlives this model; the label key is kept to
  // 63 characters.
  ZTK_OLServerSearchFilterModel(ZTK_ListModel* inner, const char* labelKey);

  int GetTextColumnCount() override { return m_poInner->GetTextColumnCount(); }
  int GetImageColumnCount() override { return m_poInner->GetImageColumnCount(); }
  int GetFirst() override { return kExtra; }
  int GetLast() override { return m_poInner->GetLast(); }
  int Next(int row) override;
  int Prev(int row) override;
  bool GetItemText(int row, int column, CKD_ZTextEntry& text) override;
  bool GetItemImage(int row, int column, CVOS_ZOBitmap::CKD_ZOBitmapData& image) override;

  ZTK_ListModel* GetInner() const { return m_poInner; }
  const char* GetLabelKey() const { return m_sLabel.c_str(); }

 private:
  ZTK_ListModel* m_poInner;
  std::string m_sLabel;
};
