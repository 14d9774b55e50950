// NET::INetMatchMaker: the one object through which the online layer runs
// every online session (host, search, join, quick join, lobby, race,
// leave), with NET::CNetMatchMakingCallback for what it hears back and
// NET::CNetSearchCompleteCallback for searches. The matchmaker is polled:
// every notification is raised from inside Frame or a starting operation.
#pragma once

#include <cstdint>
#include <vector>

#include "gamelib/QrbExport.h"
#include "gamelib/net/matchmaking/CLeaderboardWriteFmt.h"
#include "gamelib/net/matchmaking/COLS_NetPlayer.h"
#include "gamelib/net/matchmaking/INetHost.h"
#include "gamelib/net/matchmaking/NetSessionFormats.h"
#include "gamelib/net/transport/BitStream.h"
#include "gamelib/net/transport/NetTypes.h"

class CKD_Profile;

namespace NET {

class QRB_API CNetMatchMakingCallback {
 public:
  virtual ~CNetMatchMakingCallback() = default;
  virtual void OnPlayerJoined(COLS_NetPlayer* player) = 0;
  virtual void OnPlayerLeft(COLS_NetPlayer* player) = 0;
  virtual void OnClientUpdated(COLS_NetPlayer* player) = 0;
  virtual void OnStateChanged(int32_t state, int32_t flag) = 0;
  virtual void OnError(uint32_t code, uint32_t reason) = 0;
  virtual void OnDisconnected(uint32_t code, uint32_t reason) = 0;
  virtual void OnMessage(const uint8_t* data, uint32_t length, COLS_NetPlayer* player) = 0;
  virtual void OnPlayerTalkingChanged(COLS_NetPlayer* player) = 0;
  virtual void OnPlayerVoiceChanged(COLS_NetPlayer* player) = 0;
};

class QRB_API CNetSearchCompleteCallback {
 public:
  virtual ~CNetSearchCompleteCallback() = default;
  // The list passes to the receiver (may be null).
  virtual void OnSearchComplete(int32_t result, uint32_t count, CNetHostListBase* hosts) = 0;
};

class QRB_API INetMatchMaker {
 public:
  using HostCompare = CNetHostListBase::Compare;

  virtual ~INetMatchMaker() = default;
  virtual int Init(CNetMatchMakingCallback* callback, uint32_t flags) = 0;
  virtual void Uninit() = 0;
  virtual int Login(const CKD_Profile* profile) = 0;
  virtual void Logout() = 0;
  virtual bool IsLoggedIn() const = 0;
  virtual void ForceCloseConnection() = 0;
  virtual bool IsJoinedByInvite() const = 0;
  virtual bool SendTo(const COLS_NetPlayer* player, BitStream* stream, uint32_t channel, EPacketPriority priority,
                      ESendFlags flags) = 0;
  virtual bool Broadcast(BitStream* stream, uint32_t channel, EPacketPriority priority, ESendFlags flags) = 0;
  virtual void CreateSession(const CNetSessionCreateFormatBase* format) = 0;
  virtual void SearchSession(const CNetSessionQueryFormatBase* format, uint32_t maxResults,
                             CNetSearchCompleteCallback* callback) = 0;
  virtual void JoinSession(INetHost* host) = 0;
  virtual void JoinSessionByInvite(void* unused) = 0;
  virtual void QuickJoin(const CNetSessionQueryFormatBase* format, HostCompare compare) = 0;
  virtual void AbortQuickJoin() = 0;
  virtual void LeaveSession() = 0;
  virtual void StartGame() = 0;
  virtual void InnerEndGame() = 0;
  virtual void SetJoinable(bool on) = 0;
  virtual void Frame(float dt) = 0;
  virtual void BackToLobby() = 0;
  // While every machine loads a race its peers may stay silent longer than
  // the transport's usual time-out (a synchronous load on a busy machine).
  virtual void SetPeersLoading(bool) {}
  virtual uint32_t GetNetTime() = 0;
  virtual void ResetTimeSync() = 0;
  virtual bool IsHost() const = 0;
  virtual int32_t GetState() const = 0;
  virtual void GetPlayers(std::vector<COLS_NetPlayer*>* out) = 0;
  virtual COLS_NetPlayer* GetHostPlayer() = 0;
  virtual COLS_NetPlayer* GetLocalPlayer() = 0;
  virtual COLS_NetPlayer* GetPlayerByMachineId(uint64_t machineId) = 0;
  virtual uint32_t GetNumClients() const = 0;
  virtual uint32_t GetNumActivePlayers() const = 0;
  virtual uint32_t GetHostRtt() const = 0;
  virtual uint32_t GetRttByMachineId(uint64_t machineId) const = 0;
  virtual uint32_t GetPlayerRtt(const COLS_NetPlayer* player) const = 0;
  virtual void KickPlayer(uint64_t machineId, uint32_t reason) = 0;
  virtual uint32_t GetFrameDataBudget(float seconds) = 0;
  virtual void SetSessionProperty(const CNetProperty& property) = 0;
  // Hands a race's statistics to the competition service as one report;
  // false when this matchmaker has none.
  virtual bool WriteStats(const CLeaderboardWriteFmt* requests, uint32_t count, uint32_t players,
                          uint32_t gameStatus) = 0;
};

}  // namespace NET
