#include "gamelib/shell/adapters/IKD_OnlineManager.h"

// A player who left between two calls gives an empty handle, never a look-up
// of an id the session does not hold.
SKD_OLPlayerInfo& IKD_OnlineSession::GetLocalPlayerInfo(SKD_OLPlayerInfo& out) {
  out = SKD_OLPlayerInfo{};
  if (uint64_t id = GetLocalPlayerId()) GetPlayer(id, &out);
  return out;
}

SKD_OLPlayerInfo& IKD_OnlineSession::GetPlayerInfoByIndex(SKD_OLPlayerInfo& out, uint32_t index) {
  out = SKD_OLPlayerInfo{};
  if (uint64_t id = GetPlayerIdByIndex(index)) GetPlayer(id, &out);
  return out;
}
