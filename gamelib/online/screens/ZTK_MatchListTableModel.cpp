/*
 * Shows the results held by the online search manager as table rows. Text and image calls both go
 * through Fetch, which copies one listing into a single-row cache, so drawing the columns of a row
 * costs one lookup. The cache is keyed by row number alone, so Invalidate has to be called when
 * the results change.
 */
#include "gamelib/online/screens/ZTK_MatchListTableModel.h"

#include "gamelib/online/OnlineManagerBase.h"
#include "libs/plyxplayer/ZTextEntry.h"

ONLINE::CKD_OnlineSearchManager* ZTK_MatchListTableModel::Search() const {
  return m_poManager ? m_poManager->GetSearchManager() : nullptr;
}

int ZTK_MatchListTableModel::GetLast() {
  ONLINE::CKD_OnlineSearchManager* search = Search();
  if (!search || !search->HasResults()) return -1;
  return static_cast<int>(search->GetResultCount()) - 1;
}

bool ZTK_MatchListTableModel::Fetch(int row) {
  ONLINE::CKD_OnlineSearchManager* search = Search();
  if (!search || !search->HasResults() || row < 0) return false;
  if (row == m_iCached) return true;
  ONLINE::SessionListing listing;
  if (!search->GetResultInfo(static_cast<uint32_t>(row), &listing)) {
    // The failed lookup also drops the older cached row, so the next call asks the search manager
    // again.
    Invalidate();
    return false;
  }
  m_oCached = listing;
  m_iCached = row;
  return true;
}

bool ZTK_MatchListTableModel::GetItemText(int row, int column, CKD_ZTextEntry& text) {
  if (!Fetch(row)) return false;
  switch (column) {
    case 0:
      text.SetNumber(row + 1, 0, 0);
      return true;
    case 1:
      text.SetString(m_oCached.m_oHostName.c_str(), true);
      return true;
    case 2:
      text.SetNumber(static_cast<int32_t>(m_oCached.m_uFilledSlots), 0, 0);
      return true;
    case 3:
      // A listing can come without match data; its slot count and its image are then left out,
      // while the other columns still answer.
      if (!m_oCached.m_pMatchData) return false;
      text.SetNumber(m_oCached.m_pMatchData->m_iPublicSlots, 0, 0);
      return true;
    default:
      return false;
  }
}

bool ZTK_MatchListTableModel::GetItemImage(int row, int column, CVOS_ZOBitmap::CKD_ZOBitmapData& image) {
  if (column != 0 || !Fetch(row) || !m_oCached.m_pMatchData) return false;
  image.SetTextureName(m_oCached.m_bGameStarted ? "mp_inrace" : "mp_inlobby");
  return true;
}
