#include "gamelib/menus/toolkit/ZTK_ListModel.h"

bool ZTK_ListModel::GetMappedItemText(int row, int displayColumn, CKD_ZTextEntry& text) {
  const int column = m_poTextMap ? m_poTextMap->Map(displayColumn) : displayColumn;
  return column >= 0 && GetItemText(row, column, text);
}
