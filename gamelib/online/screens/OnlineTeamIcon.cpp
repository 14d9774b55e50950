/*
 * Turns a session player's team index into an icon texture name; without a session, player data or
 * an index in range it returns false and leaves the image untouched.
 */
#include "gamelib/online/screens/OnlineTeamIcon.h"

#include <cstdio>

#include "gamelib/online/OnlineManagerBase.h"
#include "gamelib/online/OnlineSessionBase.h"
#include "gamelib/online/PlayerData.h"

bool KD_SetOnlineTeamIcon(ONLINE::OnlineManagerBase* manager, uint64_t playerId,
                          CVOS_ZOBitmap::CKD_ZOBitmapData& image) {
  ONLINE::OnlineSessionBase* session = manager ? manager->GetSession() : nullptr;
  const ONLINE::PlayerDataPtr data = session ? session->GetPlayerData(playerId) : nullptr;
  if (!data || data->m_iTeam < 0 || data->m_iTeam >= ONLINE::PlayerData::TEAM_COUNT) return false;
  char name[32];  // room for any int
  // Texture names count from one, so team index 2 gives "team03".
  std::snprintf(name, sizeof name, "team0%d", static_cast<int>(data->m_iTeam) + 1);
  image.SetTextureName(name);
  return true;
}
