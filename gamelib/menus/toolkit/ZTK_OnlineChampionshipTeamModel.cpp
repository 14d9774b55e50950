/*
 * Answers a fixed list where the row picks both the name's column and the picture, so the order of
 * kPictures must follow the columns of the text key.
 */
#include "gamelib/menus/toolkit/ZTK_OnlineChampionshipTeamModel.h"

#include "gamelib/database/online/CDB_OLChampionship.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "libs/plyxplayer/ZTextEntry.h"

bool ZTK_OnlineChampionshipTeamModel::GetItemText(int row, int column, CKD_ZTextEntry& text) {
  if (column != 0 || row < 0 || row >= kTeams) return false;
  text.SetId("OL_TEAM_NAMES", static_cast<uint16_t>(row));
  return true;
}

bool ZTK_OnlineChampionshipTeamModel::GetItemImage(int row, int column, CVOS_ZOBitmap::CKD_ZOBitmapData& image) {
  static const char* const kPictures[kTeams] = {"team01", "team02", "team03", "team04", "team05", "team06"};
  if (column != 0 || row < 0 || row >= kTeams) return false;
  const CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  // Outside a team championship only the picture is refused; the names still show.
  if (!db || !db->m_poOLChampionship || !db->m_poOLChampionship->m_bTeam) return false;
  image.SetTextureName(kPictures[row]);
  return true;
}
