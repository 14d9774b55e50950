// ONLINE::PlayerData: who a member of an online session is and what it
// rides: its 64-bit player id, its lobby status, bike, rider and team.
// Every machine keeps one per member and sends its own in the session's
// "B" and "C" messages: 24 bytes, every value little-endian. A record read
// from a peer is taken whole or not at all.
#pragma once

#include <cstdint>
#include <memory>

namespace NET {
class BitStream;
}

namespace ONLINE {

// Lobby statuses.
enum EPlayerStatus : uint32_t {
  PLAYER_NONE = 0,
  PLAYER_IN_LOBBY = 1,
  PLAYER_READY = 2,
  PLAYER_RACE_FINISHED = 3,
  PLAYER_SPECTATOR = 4,
  PLAYER_RACE_STARTING = 5,
  PLAYER_BACK_IN_LOBBY = 6,
  PLAYER_RACING_SEEN = 7,
};

class PlayerData;
using PlayerDataPtr = std::shared_ptr<PlayerData>;

class PlayerData {
 public:
  static constexpr uint32_t WIRE_BYTES = 24;
  // A team championship has six teams.
  static constexpr int32_t TEAM_COUNT = 6;

  PlayerData() = default;
  virtual ~PlayerData() = default;

  PlayerDataPtr Clone() const { return std::make_shared<PlayerData>(*this); }
  bool Serialize(NET::BitStream& s) const;
  // False (and nothing changed) when the stream does not hold a whole
  // record or a value is out of its range.
  bool Deserialize(NET::BitStream& s);

  uint64_t m_uPlayerId = 0;
  uint32_t m_uStatus = PLAYER_NONE;
  int32_t m_iBikeId = 0;
  int32_t m_iRiderId = 0;
  int32_t m_iTeam = 0;
};

}  // namespace ONLINE
