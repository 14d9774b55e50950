/*
 * Connects the advice model, a table and a scroller, and turns the confirm and sort buttons into
 * calls on the advice manager. The scroller holds the current position, which confirm passes to
 * the manager as the selection; CKD_ZVBoxAdvice reads that selection in its constructor, so it has
 * to be made before that page is built.
 */
#include "gamelib/menus/box/CKD_ZVBoxAdviceList.h"

#include "gamelib/database/weekend/CDB_RaceAdviceMng.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"

CKD_ZVBoxAdviceList::CKD_ZVBoxAdviceList(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  if (movie) movie->AddTextureLibrary(ZTK_BoxAdviceListModel::kPictureLibrary, false);
  m_oTable.Init(kRows, 3, 1, 0, false, true, "", "BTN_item", "MOV_table");
  m_oTable.SetTextName(0, "TXT_session");
  m_oTable.SetTextName(1, "TXT_date");
  m_oTable.SetTextName(2, "TXT_title");
  m_oTable.SetImageName(0, "IMG_new");
  m_oTable.SetModel(&m_oModel);
  m_oScroller.SetFocusMode(true);
  m_oScroller.SetTable(&m_oTable);
  AddPlugin(&m_oScroller);
  for (ePcButton b : {kConfirm, kBack, kExtra1, kExtra2}) OfferPcButton(b);
}

// Detaches the model while it and the table both still exist.
CKD_ZVBoxAdviceList::~CKD_ZVBoxAdviceList() { m_oTable.SetModel(nullptr); }

bool CKD_ZVBoxAdviceList::RegisterObj(CKD_ZPlacedObj* object) {
  if (CVOS_ZView::RegisterObj(object)) return true;
  return m_oTable.Bind(object);
}

int CKD_ZVBoxAdviceList::OnTransition(SKD_ZTransition* transition) {
  const int answer = CVOS_ZView::OnTransition(transition);
  if (!transition) return answer;
  CDB_RaceAdviceMng* advices = CDB_RaceAdviceMng::Existing();
  const uint32_t count = advices ? advices->GetCount() : 0;
  if (ZEqualNoCase(transition->name, "PCBTN_CONFIRM")) {
    if (count == 0) return 0;
    const int index = m_oScroller.GetIndex();
    // The scroller's index serves as the position in the manager's queue, so the table has to list
    // advices in queue order.
    if (index >= 0 && static_cast<uint32_t>(index) < count) advices->SelectAdvice(static_cast<uint32_t>(index));
    return answer;
  }
  const bool byTitle = ZEqualNoCase(transition->name, "PCBTN_EXTRA1");
  if (byTitle || ZEqualNoCase(transition->name, "PCBTN_EXTRA2")) {
    if (advices) advices->SortQueue(byTitle ? 1 : 0);
    // Sorting changes which advice stands at each index, so both the table and the scroller are
    // refreshed before the next confirm.
    m_oTable.Refresh();
    m_oScroller.Refresh();
    return 0;
  }
  return answer;
}
