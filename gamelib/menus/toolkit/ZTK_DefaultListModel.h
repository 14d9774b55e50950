// ZTK_DefaultListModel: the numbers from min to max in steps, each shown as
// its literal number; a step that would pass an end stays where it is.
#pragma once

#include "gamelib/menus/toolkit/ZTK_ListModel.h"

class ZTK_DefaultListModel : public ZTK_ListModel {
 public:
  ZTK_DefaultListModel(int min, int max, int step) : m_iMin(min), m_iMax(max), m_iStep(step > 0 ? step : 1) {}

  int GetTextColumnCount() override { return 1; }
  int GetFirst() override { return m_iMin; }
  int GetLast() override { return m_iMax; }
  int Next(int row) override { return row + m_iStep > m_iMax ? row : row + m_iStep; }
  int Prev(int row) override { return row - m_iStep < m_iMin ? row : row - m_iStep; }
  bool GetItemText(int row, int column, CKD_ZTextEntry& text) override;

 private:
  int m_iMin, m_iMax, m_iStep;
};
