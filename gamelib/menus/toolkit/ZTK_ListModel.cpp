/*
 * Turns display columns into model columns before asking the model: without a map the two are
 * equal, and a negative result shows nothing.
 */
#include "gamelib/menus/toolkit/ZTK_ListModel.h"

bool ZTK_ListModel::GetMappedItemText(int row, int displayColumn, CKD_ZTextEntry& text) {
  const int column = m_poTextMap ? m_poTextMap->Map(displayColumn) : displayColumn;
  return column >= 0 && GetItemText(row, column, text);
}

bool ZTK_ListModel::GetMappedItemImage(int row, int displayColumn, CVOS_ZOBitmap::CKD_ZOBitmapData& image) {
  const int column = m_poImageMap ? m_poImageMap->Map(displayColumn) : displayColumn;
  return column >= 0 && GetItemImage(row, column, image);
}
