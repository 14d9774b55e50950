// ZTK_BoxAdviceListModel: the engineer's advices, one row each, read from
// the race advice queue whenever asked: column 0 the session's title
// (outside a weekend the mode's name),
// column 1 the time the advice came in, column 2 its list title (the
// advice's category); image column 0 the "icon_new" picture of
// "Advices.lib" while the advice is unread, nothing once read.
//
// The time shows hours, minutes under 60 and seconds (FormatAdviceTime);
// the advice page shows times the same way.
#pragma once

#include <cstdint>

#include "gamelib/menus/toolkit/ZTK_ListModel.h"

class ZTK_BoxAdviceListModel : public ZTK_ListModel {
 public:
  static constexpr const char* kPictureLibrary = "Advices.lib";
  static constexpr const char* kUnreadPicture = "icon_new";

  int GetTextColumnCount() override { return 3; }
  int GetImageColumnCount() override { return 1; }
  int GetLast() override;
  bool GetItemText(int row, int column, CKD_ZTextEntry& text) override;
  bool GetItemImage(int row, int column, CVOS_ZOBitmap::CKD_ZOBitmapData& image) override;

  // The session's title; outside a weekend (no session) the mode's name
  // (the time attack, the quick race) where it has one.
  static void FormatAdviceSession(int32_t session, CKD_ZTextEntry& text);
  // "hh:mm:ss" of a time in seconds: hours, then minutes under 60.
  static void FormatAdviceTime(float seconds, CKD_ZTextEntry& text);
};
