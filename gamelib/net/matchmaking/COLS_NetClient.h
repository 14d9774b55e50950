// NET::CNetClientBase / NET::COLS_NetClient: one session member machine as
// the matchmaker keeps it. Its record travels in the join handshake and in
// the client-info message: machine id, NAT type, player counts, voice
// index, session owner, four flags, then each player. On this platform a
// client has exactly one player, so a record from a peer that claims more
// is refused whole.
#pragma once

#include <cstdint>

#include "gamelib/QrbExport.h"
#include "gamelib/net/matchmaking/COLS_NetPlayer.h"
#include "gamelib/net/transport/BitStream.h"

namespace NET {

class QRB_API CNetClientBase {
 public:
  enum eStatus : uint32_t { TO_BE_ADDED = 0, TO_BE_REMOVED = 1, ADDED = 2, TAKEN = 3, FREE = 4 };
  static constexpr uint32_t MAX_PLAYERS = 1;

  CNetClientBase();
  virtual ~CNetClientBase() = default;

  virtual void Reset();
  virtual bool Serialize(BitStream& s) const;
  // Reads a whole record; on any error (short stream, more players than a
  // client has here) nothing is applied and false is answered.
  virtual bool Deserialize(BitStream& s);

  uint64_t GetMachineId() const { return m_machineId; }
  void SetMachineId(uint64_t id) { m_machineId = id; }
  bool IsLocal() const { return m_local; }
  bool IsHost() const { return m_host; }
  bool IsJoinedByPresenceOrInvite() const { return m_invited; }
  bool IsSpectator() const { return m_spectator; }
  bool UsePrivateSlot() const { return m_privateSlot; }
  bool IsToBeAdded() const { return m_status == TO_BE_ADDED; }
  bool IsToBeRemoved() const { return m_status == TO_BE_REMOVED; }
  bool IsAdded() const { return m_status == ADDED; }
  bool IsRemoteAndGameGroup() const { return IsAdded() && !m_local && !m_spectator; }
  eStatus GetStatus() const { return m_status; }
  eStatus GetPreviousStatus() const { return m_previousStatus; }
  uint32_t GetNumPlayers() const { return m_activePlayers + m_idlePlayers; }
  uint32_t GetNumActivePlayers() const { return m_activePlayers; }
  uint32_t GetNumIdlePlayers() const { return m_idlePlayers; }
  uint32_t GetSessionOwnerIndex() const { return m_sessionOwner; }
  uint32_t GetKickTime() const { return m_kickTime; }
  uint32_t GetVoiceIndex() const { return m_voiceIndex; }
  uint32_t GetNatType() const { return m_natType; }
  uint32_t GetRtt() const { return m_rtt; }
  int32_t GetControllerMap() const { return m_controllerMap; }

  void SetLocal(bool on) { m_local = on; }
  void SetHost(bool on) { m_host = on; }
  void SetUsePrivateSlot(bool on) { m_privateSlot = on; }
  void SetSpectator(bool on) { m_spectator = on; }
  void SetInvited(bool on) { m_invited = on; }
  void SetSessionOwner(uint32_t i) { m_sessionOwner = i; }
  void SetNumIdlePlayers(uint32_t n) { m_idlePlayers = n; }
  void SetNumActivePlayers(uint32_t n) { m_activePlayers = n; }
  void SetKickTime(uint32_t t) { m_kickTime = t; }
  void SetVoiceIndex(uint32_t i) { m_voiceIndex = i; }
  void SetRtt(uint32_t rtt) { m_rtt = rtt; }
  void SetNatType(uint32_t t) { m_natType = t; }
  void SetStatus(eStatus s) {
    if (s != m_status) m_previousStatus = m_status;
    m_status = s;
  }
  // Only controller 0 is kept.
  void MapControllerToPlayer(int32_t controller, int32_t playerIndex) {
    if (controller == 0) m_controllerMap = playerIndex;
  }
  void ClearControllers() { m_controllerMap = -1; }

 protected:
  CNetClientBase(const CNetClientBase&) {}
  CNetClientBase& operator=(const CNetClientBase&) { return *this; }
  virtual CNetPlayerBase* PlayerSlot(uint32_t i) = 0;
  virtual const CNetPlayerBase* PlayerSlot(uint32_t i) const = 0;

  uint64_t m_machineId = 0;
  uint32_t m_natType = 0;
  uint32_t m_rtt = 0;
  uint32_t m_voiceIndex = 0xFFFFFFFFu;
  bool m_local = false;
  bool m_host = false;
  bool m_privateSlot = false;
  bool m_invited = false;
  bool m_spectator = false;
  eStatus m_status = FREE;
  eStatus m_previousStatus = FREE;
  uint32_t m_kickTime = 0;
  uint32_t m_activePlayers = 0;
  uint32_t m_idlePlayers = 0;
  uint32_t m_sessionOwner = 0;
  int32_t m_controllerMap = 0;
};

class QRB_API COLS_NetClient : public CNetClientBase {
 public:
  COLS_NetClient();
  ~COLS_NetClient() override = default;
  COLS_NetClient(const COLS_NetClient&) = delete;
  COLS_NetClient& operator=(const COLS_NetClient&) = delete;

  void Reset() override;

  COLS_NetPlayer* GetPlayerByIndex(uint32_t i) { return i < MAX_PLAYERS ? &m_player : nullptr; }
  const COLS_NetPlayer* GetPlayerByIndex(uint32_t i) const { return i < MAX_PLAYERS ? &m_player : nullptr; }
  COLS_NetPlayer* GetPlayerByController(int32_t controller) {
    return controller == 0 && m_controllerMap >= 0 ? GetPlayerByIndex(static_cast<uint32_t>(m_controllerMap))
                                                    : nullptr;
  }
  COLS_NetPlayer* GetSessionOwner() { return &m_player; }
  const COLS_NetPlayer* GetSessionOwner() const { return &m_player; }

  // The first player takes the profile's identity: nick (at most 32
  // units), uid, controller; active players := 1.
  void BindToProfile(const char* nick, uint64_t uid, int32_t controller);

 protected:
  CNetPlayerBase* PlayerSlot(uint32_t i) override { return GetPlayerByIndex(i); }
  const CNetPlayerBase* PlayerSlot(uint32_t i) const override { return GetPlayerByIndex(i); }

 private:
  COLS_NetPlayer m_player;
};

}  // namespace NET
