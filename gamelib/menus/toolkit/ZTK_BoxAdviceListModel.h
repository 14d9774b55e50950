// ZTK_BoxAdviceListModel: the engineer's advices, one row each, read from
// the race advice queue whenever asked: column 0 the session's title,
// column 1 the time the advice came in, column 2 its text.
//
// The time shows hours, minutes under 60 and seconds (FormatAdviceTime);
// the advice page shows times the same way.
#pragma once

#include "gamelib/menus/toolkit/ZTK_ListModel.h"

class ZTK_BoxAdviceListModel : public ZTK_ListModel {
 public:
  int GetTextColumnCount() override { return 3; }
  int GetImageColumnCount() override { return 1; }
  int GetLast() override;
  bool GetItemText(int row, int column, CKD_ZTextEntry& text) override;

  // "hh:mm:ss" of a time in seconds: hours, then minutes under 60.
  static void FormatAdviceTime(float seconds, CKD_ZTextEntry& text);
};
