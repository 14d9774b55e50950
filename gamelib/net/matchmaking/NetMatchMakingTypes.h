// The numbers the matchmaker shares with its users and its peers: result
// codes and reasons, matchmaker states, matchmaking message kinds and the
// session channels. Peers and the online layer store these values, so
// they are fixed.
#pragma once

#include <cstdint>

namespace NET {

// Failure codes raised through OnError / OnDisconnected.
enum ENetMatchMakingError : uint32_t {
  MM_ERROR_HOST_LOST = 0x8100000,
  MM_ERROR_FORCED_CLOSE = 0x8100002,
  MM_ERROR_SESSION = 0x8100003,
  MM_ERROR_TRANSPORT = 0x8100005,
  MM_ERROR_SEARCH = 0x8100006,
  MM_ERROR_JOIN = 0x8200000,
  MM_ERROR_QUICKJOIN = 0x8200001,
  MM_ERROR_ARBITRATION = 0x8200002,
  MM_ERROR_KICKED = 0x8200003,
  MM_ERROR_BROWSE_REFUSED = 0x8000000,  // a search's own error value
};

// Reasons that go with the codes above.
enum ENetMatchMakingReason : uint32_t {
  MM_REASON_NONE_LEFT = 1,         // quick join: no (more) session to try
  MM_REASON_ABORTED = 2,           // quick join aborted
  MM_REASON_TIMEOUT = 3,
  MM_REASON_SESSION_FULL = 5,
  MM_REASON_IN_PROGRESS = 6,
  MM_REASON_NOT_HOSTING = 7,
  MM_REASON_GENERIC = 9,
  MM_REASON_OTHER = 11,
  MM_REASON_CABLE = 12,
  MM_REASON_DUPLICATE_LOGIN = 14,
};

enum ENetMatchMakerState : int32_t {
  MM_STATE_IDLE = 0,
  MM_STATE_SEARCHING = 1,
  MM_STATE_CREATING = 2,
  MM_STATE_JOINING = 3,
  MM_STATE_QUICKJOINING = 4,
  MM_STATE_LOBBY = 5,
  MM_STATE_LOBBY_SPECTATOR = 6,
  MM_STATE_ARBITRATING = 7,
  MM_STATE_ARBITRATED = 8,
  MM_STATE_STARTING = 9,
  MM_STATE_INGAME = 10,
  MM_STATE_ENDING = 11,
  MM_STATE_ENDED = 12,
  MM_STATE_LEAVING = 13,
  MM_STATE_ERROR = 14,
};

// "IDLE", "LOBBY", ... for log lines; "?" outside the table.
const char* NetMatchMakerStateName(int32_t state);

// First byte of a matchmaking message (below 64; 64 and above belong to
// the game's own session messages).
enum ENetMatchMakingMsg : uint8_t {
  MM_MSG_CONNECTION_ESTABLISHED = 2,
  MM_MSG_CLIENT_INFO = 3,
  MM_MSG_CLIENT_REMOVED = 4,
  MM_MSG_KICK = 5,
  MM_MSG_START_GAME = 6,
  MM_MSG_END_GAME = 7,
  MM_MSG_ARBITRATION_START = 9,
  MM_MSG_STATS_SESSION_INFO = 10,
  MM_MSG_STATS_ACK = 11,
  MM_MSG_CLOCK_REQUEST = 12,
  MM_MSG_CLOCK_REPLY = 13,
  MM_MSG_VOICE_INFO = 14,
  MM_MSG_MUTE = 16,
  MM_MSG_FIRST_GAME_KIND = 64,
};

// Session channels: one voice channel per voice index, then matchmaking
// and game messages, the clock, and a sequential channel for the game.
constexpr uint32_t MM_CHANNEL_VOICE_COUNT = 16;
constexpr uint32_t MM_CHANNEL_SESSION = 16;
constexpr uint32_t MM_CHANNEL_CLOCK = 17;
constexpr uint32_t MM_CHANNEL_GAME_SEQUENTIAL = 18;
constexpr uint32_t MM_CHANNEL_COUNT = 19;

// Join reply results (in the host's connection reply).
enum ENetJoinResult : uint32_t {
  JOIN_ACCEPTED = 0,
  JOIN_SESSION_FULL = 1,
  JOIN_IN_PROGRESS = 2,
  JOIN_NOT_HOSTING = 3,
};

constexpr uint32_t MM_MAX_CLIENTS = 16;
constexpr uint32_t MM_REMOTE_POOL = 15;
constexpr uint32_t MM_HOST_VOICE_INDEX = 15;
constexpr uint32_t MM_LOGIN_CERTIFICATE_BYTES = 896;
constexpr uint32_t MM_COMP_ID_BYTES = 40;

}  // namespace NET
