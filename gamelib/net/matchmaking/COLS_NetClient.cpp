#include "gamelib/net/matchmaking/COLS_NetClient.h"

#include "gamelib/net/transport/BitStreamBatch.h"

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
  const uint32_t n = GetNumPlayers() < MAX_PLAYERS ? GetNumPlayers() : MAX_PLAYERS;
  {
    // The basic info in one batch: 204 bits checked and packed at once.
    BitWriteBatch b(s, 64 + 8 + 4 * 32 + 4);
    b.UInt64(m_machineId);
    b.UInt8(static_cast<uint8_t>(m_natType));
    b.UInt32(m_activePlayers);
    b.UInt32(m_idlePlayers);
    b.UInt32(m_voiceIndex);
    b.UInt32(m_sessionOwner);
    b.Bit(m_privateSlot);
    b.Bit(m_invited);
    b.Bit(m_spectator);
    b.Bit(m_host);
  }
  for (uint32_t i = 0; i < n; ++i) PlayerSlot(i)->Serialize(s);
  return !s.HasWriteError();
}

bool CNetClientBase::Deserialize(BitStream& s) {
  uint64_t machineId;
  uint32_t nat, active, idle, voice, owner;
  bool priv, invited, spectator, host;
  {
    BitReadBatch b(s, 64 + 8 + 4 * 32 + 4);
    machineId = b.UInt64();
    nat = b.UInt8();
    active = b.UInt32();
    idle = b.UInt32();
    voice = b.UInt32();
    owner = b.UInt32();
    priv = b.Bit();
    invited = b.Bit();
    spectator = b.Bit();
    host = b.Bit();
  }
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
