/*
 * Moves one player between memory and its wire record and keeps the nick and controller
 * consistent. The record opens with a fixed 130-bit part whose last bit, the active flag, decides
 * whether 512 bits of nick follow, so writer and reader must keep the same field order and widths.
 * Host, spectator and private-slot questions go to the owning client and are answered false
 * without one.
 */
#include "gamelib/net/matchmaking/COLS_NetPlayer.h"

#include <cstring>

#include "gamelib/net/matchmaking/COLS_NetClient.h"
#include "gamelib/net/transport/BitStreamBatch.h"
#include "gamelib/net/transport/NetTrace.h"

namespace NET {

bool CNetPlayerBase::IsSpectator() const { return m_client && m_client->IsSpectator(); }
bool CNetPlayerBase::IsHost() const { return m_client && m_client->IsHost(); }
bool CNetPlayerBase::IsPrivate() const { return m_client && m_client->UsePrivateSlot(); }

void CNetPlayerBase::SetNickname(const char16_t* nick) {
  uint32_t n = 0;
  if (nick) {
    for (; n < NICK_UNITS && nick[n]; ++n) m_nick[n] = nick[n];
  }
  // Clears the tail as well as the terminator slot: an active player sends all 32 units, so
  // leftovers of a longer old nick would otherwise travel too.
  for (uint32_t i = n; i <= NICK_UNITS; ++i) m_nick[i] = 0;
}

void CNetPlayerBase::SetNicknameNarrow(const char* nick) {
  char16_t wide[NICK_UNITS + 1] = {};
  for (uint32_t i = 0; nick && i < NICK_UNITS && nick[i]; ++i) wide[i] = static_cast<unsigned char>(nick[i]);
  SetNickname(wide);
}

void CNetPlayerBase::SetController(int32_t controller) {
  m_controller = controller;
  // The player keeps whatever index it was given, but the client's map changes for controller 0
  // alone.
  if (controller == 0) {
    if (m_client) m_client->MapControllerToPlayer(0, static_cast<int32_t>(m_clientIndex));
  } else {
    NetTrace("Cannot map invalid controller index for player %d\n", controller);
  }
}

// The link to the client and the index in it survive, so a later SetController can still map this
// player.
void CNetPlayerBase::Reset() {
  m_lobbyIndex = -1;
  m_controller = -1;
  m_uid = 0;
  m_active = false;
  std::memset(m_nick, 0, sizeof m_nick);
  ResetVoiceData();
}

void CNetPlayerBase::SerializeBasicInfo(BitStream& s) const {
  BitWriteBatch b(s, 64 + 32 + 32 + 2);
  b.UInt64(m_uid);
  b.UInt32(static_cast<uint32_t>(m_controller));
  b.UInt32(static_cast<uint32_t>(m_lobbyIndex));
  b.Bit(m_hasVoice);
  b.Bit(m_active);
}

void CNetPlayerBase::SerializeActivePlayerInfo(BitStream& s) const {
  BitWriteBatch b(s, NICK_UNITS * 16);
  for (uint32_t i = 0; i < NICK_UNITS; ++i) b.UInt16(static_cast<uint16_t>(m_nick[i]));
}

bool CNetPlayerBase::Serialize(BitStream& s) const {
  SerializeBasicInfo(s);
  if (m_active) SerializeActivePlayerInfo(s);
  return !s.HasWriteError();
}

bool CNetPlayerBase::Deserialize(BitStream& s) {
  // Fields go into locals first, and members are assigned after the last error check, so a short
  // stream cannot leave a half-changed player.
  uint64_t uid;
  int32_t controller, lobby;
  bool voice, active;
  {
    BitReadBatch b(s, 64 + 32 + 32 + 2);
    uid = b.UInt64();
    controller = static_cast<int32_t>(b.UInt32());
    lobby = static_cast<int32_t>(b.UInt32());
    voice = b.Bit();
    active = b.Bit();
  }
  char16_t nick[NICK_UNITS + 1] = {};
  // An inactive player sends no nick, so its old name is replaced by an empty one.
  if (active && !s.HasReadError()) {
    BitReadBatch b(s, NICK_UNITS * 16);
    for (uint32_t i = 0; i < NICK_UNITS; ++i) nick[i] = static_cast<char16_t>(b.UInt16());
  }
  if (s.HasReadError()) return false;
  m_uid = uid;
  m_lobbyIndex = lobby;
  m_hasVoice = voice;
  m_active = active;
  SetNickname(nick);  // the peer's 32 units need not end: ours always do
  SetController(controller);
  return true;
}

void COLS_NetPlayer::ClearCredentials() {
  std::memset(m_certificate, 0, sizeof m_certificate);
  std::memset(m_connectionId, 0, sizeof m_connectionId);
}

}  // namespace NET
