#include "gamelib/net/matchmaking/COLS_NetClient.h"

namespace NET {

CNetClientBase::CNetClientBase() = default;

void CNetClientBase::Reset() {
  m_machineId = 0;
  m_natType = 0;
  m_rtt = 0;
  m_voiceIndex = 0xFFFFFFFFu;
  m_kickTime = 0;
  m_local = m_host = m_privateSlot = m_invited = m_spectator = false;
  m_status = m_previousStatus = FREE;
  m_activePlayers = m_idlePlayers = m_sessionOwner = 0;
  m_controllerMap = 0;
}

bool CNetClientBase::Serialize(BitStream& s) const {
  s.WriteUInt64(m_machineId);
  s.WriteUInt8(static_cast<uint8_t>(m_natType));
  s.WriteUInt32(m_activePlayers);
  s.WriteUInt32(m_idlePlayers);
  s.WriteUInt32(m_voiceIndex);
  s.WriteUInt32(m_sessionOwner);
  s.WriteBit(m_privateSlot);
  s.WriteBit(m_invited);
  s.WriteBit(m_spectator);
  s.WriteBit(m_host);
  const uint32_t n = GetNumPlayers();
  for (uint32_t i = 0; i < n && i < MAX_PLAYERS; ++i) PlayerSlot(i)->Serialize(s);
  return !s.HasWriteError();
}

bool CNetClientBase::Deserialize(BitStream& s) {
  const uint64_t machineId = s.ReadUInt64();
  const uint32_t nat = s.ReadUInt8();
  const uint32_t active = s.ReadUInt32();
  const uint32_t idle = s.ReadUInt32();
  const uint32_t voice = s.ReadUInt32();
  const uint32_t owner = s.ReadUInt32();
  const bool priv = s.ReadBit();
  const bool invited = s.ReadBit();
  const bool spectator = s.ReadBit();
  const bool host = s.ReadBit();
  if (s.HasReadError()) return false;
  // Counted in 64 bits: two huge counts must not wrap into a small sum.
  if (uint64_t(active) + idle > MAX_PLAYERS) return false;
  const uint32_t n = active + idle;
  // Players are read into scratch copies, so that a short record changes
  // nothing; the controller rule runs when they are applied.
  CNetPlayerBase scratch[MAX_PLAYERS];
  for (uint32_t i = 0; i < n; ++i) {
    if (!scratch[i].Deserialize(s)) return false;
  }
  m_machineId = machineId;
  m_natType = nat;
  m_activePlayers = active;
  m_idlePlayers = idle;
  m_voiceIndex = voice;
  m_sessionOwner = owner;
  m_privateSlot = priv;
  m_invited = invited;
  m_spectator = spectator;
  m_host = host;
  for (uint32_t i = 0; i < n; ++i) {
    CNetPlayerBase* p = PlayerSlot(i);
    p->SetUID(scratch[i].GetUID());
    p->SetNickname(scratch[i].GetNick());
    p->SetLobbyIndex(scratch[i].GetLobbyIndex());
    p->SetVoice(scratch[i].HasVoice());
    p->SetActive(scratch[i].IsActive());
    p->SetController(scratch[i].GetController());
  }
  return true;
}

}  // namespace NET

namespace NET {

COLS_NetClient::COLS_NetClient() { m_player.SetClient(this, 0); }

void COLS_NetClient::Reset() {
  CNetClientBase::Reset();
  // A freed record keeps nothing of the machine that held it.
  m_player.Reset();
  m_player.ClearCredentials();
}

void COLS_NetClient::BindToProfile(const char* nick, uint64_t uid, int32_t controller) {
  m_player.SetNicknameNarrow(nick);
  m_player.SetUID(uid);
  m_player.SetController(controller);
  m_player.SetActive(true);
  m_activePlayers = 1;
}

}  // namespace NET
