// ZTK_TextfieldVectorListModel: texts listed in the order they were added.
#pragma once

#include <vector>

#include "gamelib/menus/toolkit/ZTK_ListModel.h"
#include "libs/plyxplayer/ZTextEntry.h"

// Rows are the vector's indices, so a row number stays valid until Clear. GetFirst and GetLast
// both answer -1 for an empty list.
class ZTK_TextfieldVectorListModel : public ZTK_ListModel {
 public:
  int GetTextColumnCount() override { return 1; }
  int GetFirst() override { return m_oItems.empty() ? -1 : 0; }
  // An empty list gives 0 - 1 = -1, the same mark GetFirst uses.
  int GetLast() override { return static_cast<int>(m_oItems.size()) - 1; }
  bool GetItemText(int row, int column, CKD_ZTextEntry& text) override {
    if (column != 0 || row < 0 || row >= static_cast<int>(m_oItems.size())) return false;
    text.Assign(m_oItems[row]);
    return true;
  }
  void AddItem(const CKD_ZTextEntry& text) {
    // Room grows before the push: 16 places at the first item, then 32 when those are full, then
    // 64.
    if (m_oItems.size() == m_oItems.capacity()) m_oItems.reserve(m_oItems.size() < 8 ? 16 : 2 * m_oItems.size());
    m_oItems.push_back(text);
  }
  void Clear() { m_oItems.clear(); }

 private:
  std::vector<CKD_ZTextEntry> m_oItems;
};
