/*
 * Reads the advice queue afresh on each call and keeps no copy, so a row number is simply a
 * position in the queue. A missing manager or advice makes the item calls return false, which
 * leaves the matching display item inactive.
 */
#include "gamelib/menus/toolkit/ZTK_BoxAdviceListModel.h"

#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/database/weekend/CDB_RaceAdvice.h"
#include "gamelib/database/weekend/CDB_RaceAdviceMng.h"
#include "gamelib/menus/base/MenuTextRoutines.h"
#include "libs/plyxplayer/ZTextEntry.h"

int ZTK_BoxAdviceListModel::GetLast() {
  CDB_RaceAdviceMng* advices = CDB_RaceAdviceMng::Existing();
  // An empty queue gives 0 - 1 = -1, the same as no manager, and IsEmpty takes any negative last
  // row as empty.
  return advices ? static_cast<int>(advices->GetCount()) - 1 : -1;
}

void ZTK_BoxAdviceListModel::FormatAdviceSession(int32_t session, CKD_ZTextEntry& text) {
  // Outside a weekend an advice has no session; the queue is emptied as a
  // mode ends, so it came in the mode still in force.
  const CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  // Without a database the mode matches neither special case, so the session title is used.
  const int32_t mode = db ? db->m_eGameMode : DB::GAMEMODE_NONE;
  if (session == DB::SESSION_NONE && mode == DB::TIMEATTACK) {
    text.SetId("TIME_ATTACK", 0);
    return;
  }
  if (session == DB::SESSION_NONE && (mode == DB::QUICKRACE || mode == DB::ONLINE_QUICKRACE)) {
    text.SetId("QUICKRACE", 0);
    return;
  }
  text.SetId("RACE_SESSION_TITLE", GetRaceSessionTextColumn(session));
}

void ZTK_BoxAdviceListModel::FormatAdviceTime(float seconds, CKD_ZTextEntry& text) {
  // For example 3725 seconds is 1 hour, 2 minutes and 5 seconds.
  text.FormatTime(seconds, CKD_ZTextEntry::kHours | CKD_ZTextEntry::kMinutes | CKD_ZTextEntry::kSeconds, nullptr);
}

bool ZTK_BoxAdviceListModel::GetItemText(int row, int column, CKD_ZTextEntry& text) {
  CDB_RaceAdviceMng* advices = CDB_RaceAdviceMng::Existing();
  // The sign is tested before the cast, as row -1 would otherwise become 4294967295.
  CDB_RaceAdvice* advice = advices && row >= 0 ? advices->GetAdvice(static_cast<uint32_t>(row)) : nullptr;
  if (!advice) return false;
  switch (column) {
    case 0:
      FormatAdviceSession(advice->m_iSession, text);
      return true;
    case 1:
      FormatAdviceTime(advice->m_fTime, text);
      return true;
    case 2:
      text.SetKey(static_cast<uint32_t>(advice->m_oCategoryText.m_iEntry), advice->m_oCategoryText.m_uRow);
      return true;
    default:
      return false;
  }
}

bool ZTK_BoxAdviceListModel::GetItemImage(int row, int column, CVOS_ZOBitmap::CKD_ZOBitmapData& image) {
  CDB_RaceAdviceMng* advices = CDB_RaceAdviceMng::Existing();
  CDB_RaceAdvice* advice = advices && row >= 0 ? advices->GetAdvice(static_cast<uint32_t>(row)) : nullptr;
  // A read advice answers false, so FillImage switches the picture off at the next refresh.
  if (!advice || column != 0 || advice->m_iRead) return false;
  image.SetTextureName(kUnreadPicture);
  return true;
}
