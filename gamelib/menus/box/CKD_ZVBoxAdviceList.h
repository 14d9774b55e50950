// CKD_ZVBoxAdviceList ("Menu\box_eng_meeting_advice."): the engineer's
// advices in a table of seven row buttons ("BTN_item0" to "_6" inside
// "MOV_table": session, time, list title, and the new mark "IMG_new" of
// an unread advice) scrolled one at a time under the focused second row,
// the current advice. Confirm opens it (refused when there is none);
// extra 1 sorts by title, session and time, extra 2 by session and time.
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/toolkit/ZTK_BoxAdviceListModel.h"
#include "gamelib/menus/toolkit/ZTK_ScrolledTable.h"
#include "gamelib/menus/toolkit/ZTK_Table.h"

class CKD_ZVBoxAdviceList : public CVOS_ZView {
 public:
  static constexpr int kRows = 7;

  explicit CKD_ZVBoxAdviceList(CKD_ZFlashFile* movie);
  ~CKD_ZVBoxAdviceList() override;

  bool RegisterObj(CKD_ZPlacedObj* object) override;
  int OnTransition(SKD_ZTransition* transition) override;

  ZTK_Table& Table() { return m_oTable; }
  ZTK_ScrolledTable& Scroller() { return m_oScroller; }

 private:
  ZTK_BoxAdviceListModel m_oModel;
  ZTK_Table m_oTable;
  ZTK_ScrolledTable m_oScroller;
};
