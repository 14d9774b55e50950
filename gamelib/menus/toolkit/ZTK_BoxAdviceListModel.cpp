#include "gamelib/menus/toolkit/ZTK_BoxAdviceListModel.h"

#include "gamelib/database/weekend/CDB_RaceAdvice.h"
#include "gamelib/database/weekend/CDB_RaceAdviceMng.h"
#include "gamelib/menus/base/MenuTextRoutines.h"
#include "libs/plyxplayer/ZTextEntry.h"

int ZTK_BoxAdviceListModel::GetLast() {
  CDB_RaceAdviceMng* advices = CDB_RaceAdviceMng::Existing();
  return advices ? static_cast<int>(advices->GetCount()) - 1 : -1;
}

void ZTK_BoxAdviceListModel::FormatAdviceTime(float seconds, CKD_ZTextEntry& text) {
  text.FormatTime(seconds, CKD_ZTextEntry::kHours | CKD_ZTextEntry::kMinutes | CKD_ZTextEntry::kSeconds, nullptr);
}

bool ZTK_BoxAdviceListModel::GetItemText(int row, int column, CKD_ZTextEntry& text) {
  CDB_RaceAdviceMng* advices = CDB_RaceAdviceMng::Existing();
  CDB_RaceAdvice* advice = advices && row >= 0 ? advices->GetAdvice(static_cast<uint32_t>(row)) : nullptr;
  if (!advice) return false;
  switch (column) {
    case 0:
      text.SetId("RACE_SESSION_TITLE", GetRaceSessionTextColumn(advice->m_iSession));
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
  if (!advice || column != 0 || advice->m_iRead) return false;
  image.SetTextureName(kUnreadPicture);
  return true;
}
