#include "gamelib/menus/toolkit/ZTK_DefaultListModel.h"

#include "libs/plyxplayer/ZTextEntry.h"

bool ZTK_DefaultListModel::GetItemText(int row, int column, CKD_ZTextEntry& text) {
  if (column != 0) return false;
  // Room for the widest number a row shows.
  text.SetNumber(row, 0, 6666);
  return true;
}
