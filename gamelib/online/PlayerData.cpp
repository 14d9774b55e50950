/*
 * Writes and reads the fixed player record. Both methods must handle the fields in the same order
 * and widths, which add up to WIRE_BYTES: 4 + 8 + 4 + 4 + 4 = 24.
 */
#include "gamelib/online/PlayerData.h"

#include "gamelib/net/transport/BitStream.h"
#include "gamelib/net/transport/BitStreamBatch.h"

namespace ONLINE {

bool PlayerData::Serialize(NET::BitStream& s) const {
  NET::BitWriteBatch w(s, WIRE_BYTES * 8);
  w.UInt32(m_uStatus);
  w.UInt64(m_uPlayerId);
  w.UInt32(static_cast<uint32_t>(m_iBikeId));
  w.UInt32(static_cast<uint32_t>(m_iRiderId));
  w.UInt32(static_cast<uint32_t>(m_iTeam));
  return w.Ok();
}

bool PlayerData::Deserialize(NET::BitStream& s) {
  // Values go into a local record first, so any early return leaves this object as it was.
  PlayerData read;
  {
    NET::BitReadBatch r(s, WIRE_BYTES * 8);
    if (!r.Ok()) return false;
    read.m_uStatus = r.UInt32();
    read.m_uPlayerId = r.UInt64();
    read.m_iBikeId = static_cast<int32_t>(r.UInt32());
    read.m_iRiderId = static_cast<int32_t>(r.UInt32());
    read.m_iTeam = static_cast<int32_t>(r.UInt32());
    if (!r.Ok()) return false;
  }
  // Rejects a status above 7, a team outside 0 to 5 and player id 0.
  if (read.m_uStatus > PLAYER_RACING_SEEN || read.m_iTeam < 0 || read.m_iTeam >= TEAM_COUNT ||
      read.m_uPlayerId == 0)
    return false;
  *this = read;
  return true;
}

}  // namespace ONLINE
