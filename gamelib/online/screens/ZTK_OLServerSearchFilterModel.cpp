/*
 * Wraps another list model and puts one entry in front of it, answering for that entry itself and
 * passing rows with other numbers through unchanged.
 */
#include "gamelib/online/screens/ZTK_OLServerSearchFilterModel.h"

#include "libs/plyxplayer/ZTextEntry.h"

ZTK_OLServerSearchFilterModel::ZTK_OLServerSearchFilterModel(ZTK_ListModel* inner, const char* labelKey)
    : m_poInner(inner), m_sLabel(labelKey ? labelKey : "") {
  if (m_sLabel.size() > 63) m_sLabel.resize(63);
}

int ZTK_OLServerSearchFilterModel::Next(int row) {
  return row == kExtra ? m_poInner->GetFirst() : m_poInner->Next(row);
}

int ZTK_OLServerSearchFilterModel::Prev(int row) {
  // The walk back stops at the extra entry: from the inner model's first row it gives -1, and from
  // -1 it gives -1 again, so the inner model is never asked to step from -1.
  return row == m_poInner->GetFirst() ? kExtra : row == kExtra ? kExtra : m_poInner->Prev(row);
}

bool ZTK_OLServerSearchFilterModel::GetItemText(int row, int column, CKD_ZTextEntry& text) {
  if (row != kExtra) return m_poInner->GetItemText(row, column, text);
  if (column != 0) return false;
  text.SetId(m_sLabel.c_str(), 0);
  return true;
}

bool ZTK_OLServerSearchFilterModel::GetItemImage(int row, int column, CVOS_ZOBitmap::CKD_ZOBitmapData& image) {
  return row != kExtra && m_poInner->GetItemImage(row, column, image);
}
