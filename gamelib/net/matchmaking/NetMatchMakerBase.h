// NET::NetMatchMakerBase: the matchmaker on the transport. It owns the
// session members (a pool of 15 remote client records, the local record
// and the member list sorted by lobby index), runs the matchmaker states
// and the session operations (create, join, search, quick join, start,
// end, leave, the shared clock and the member bookkeeping), speaks the
// matchmaking messages between host and clients, answers joins inside the
// transport's connection handshake, and relays client-to-client traffic
// through the host (a star: every client is connected to the host only).
//
// It drives the network manager it is given (the process-wide one when
// none), so that several matchmakers can run in one process. Everything
// it receives from peers is outside input: records are read whole within
// their payload or dropped, and a matchmaking message is taken only from
// the machine entitled to send it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gamelib/QrbExport.h"
#include "gamelib/net/matchmaking/CNetVoiceBase.h"
#include "gamelib/net/matchmaking/COLS_NetClient.h"
#include "gamelib/net/matchmaking/COLS_SessionSearch.h"
#include "gamelib/net/matchmaking/INetMatchMaker.h"
#include "gamelib/net/matchmaking/NetMatchMakingTypes.h"
#include "gamelib/net/matchmaking/NetSession.h"
#include "gamelib/net/transport/BitStream.h"
#include "gamelib/net/transport/NetChannelSettings.h"
#include "gamelib/net/transport/UGNetworkManager.h"

namespace NET {

class NetSessionOperation;

class QRB_API NetMatchMakerBase : public INetMatchMaker {
 public:
  class CreateTask;
  class JoinTask;
  class SearchTask;
  class QuickJoinTask;
  class StartTask;
  class EndTask;
  class LeaveTask;
  class NetTimeTask;
  class GameTask;

  // transport: the network manager to drive (null: the process-wide one).
  explicit NetMatchMakerBase(UGNetworkManager* transport = nullptr);
  ~NetMatchMakerBase() override;
  NetMatchMakerBase(const NetMatchMakerBase&) = delete;
  NetMatchMakerBase& operator=(const NetMatchMakerBase&) = delete;

  // ---- INetMatchMaker
  int Init(CNetMatchMakingCallback* callback, uint32_t flags) override;
  void Uninit() override;
  int Login(const CKD_Profile* profile) override;
  void Logout() override;
  bool IsLoggedIn() const override { return m_profile != nullptr; }
  void ForceCloseConnection() override;
  bool IsJoinedByInvite() const override;
  bool SendTo(const COLS_NetPlayer* player, BitStream* stream, uint32_t channel, EPacketPriority priority,
              ESendFlags flags) override;
  bool Broadcast(BitStream* stream, uint32_t channel, EPacketPriority priority, ESendFlags flags) override;
  void CreateSession(const CNetSessionCreateFormatBase* format) override;
  void SearchSession(const CNetSessionQueryFormatBase* format, uint32_t maxResults,
                     CNetSearchCompleteCallback* callback) override;
  void JoinSession(INetHost* host) override;
  void JoinSessionByInvite(void* unused) override;
  void QuickJoin(const CNetSessionQueryFormatBase* format, HostCompare compare) override;
  void AbortQuickJoin() override;
  void LeaveSession() override;
  void StartGame() override;
  void InnerEndGame() override;
  void SetJoinable(bool on) override;
  void Frame(float dt) override;
  void BackToLobby() override;
  void SetPeersLoading(bool loading) override {
    if (m_transport) m_transport->SetPeersLoading(loading);
  }
  uint32_t GetNetTime() override;
  void ResetTimeSync() override;
  bool IsHost() const override { return m_isHost; }
  int32_t GetState() const override { return m_state; }
  void GetPlayers(std::vector<COLS_NetPlayer*>* out) override;
  COLS_NetPlayer* GetHostPlayer() override;
  COLS_NetPlayer* GetLocalPlayer() override;
  COLS_NetPlayer* GetPlayerByMachineId(uint64_t machineId) override;
  uint32_t GetNumClients() const override;
  uint32_t GetNumActivePlayers() const override;
  uint32_t GetHostRtt() const override;
  uint32_t GetRttByMachineId(uint64_t machineId) const override;
  uint32_t GetPlayerRtt(const COLS_NetPlayer* player) const override;
  void KickPlayer(uint64_t machineId, uint32_t reason) override;
  uint32_t GetFrameDataBudget(float seconds) override;
  void SetSessionProperty(const CNetProperty& property) override;
  bool WriteStats(const CLeaderboardWriteFmt*, uint32_t, uint32_t, uint32_t) override { return false; }

  // ---- for the online layer and tests
  UGNetworkManager& GetTransport() { return *m_transport; }
  NetSession* GetSession() { return m_session.get(); }
  CNetVoiceBase* GetVoice() { return m_voice.get(); }
  COLS_NetClient* GetLocalClient();
  // The member with that machine id (0: the local one), or null.
  COLS_NetClient* FindMember(uint64_t machineId);
  uint32_t GetPublicSlots() const { return m_publicSlots; }
  uint32_t GetPublicFilled() const { return m_publicFilled; }
  bool IsClockSynchronised() const;
  float GetClockInterval() const;
  // The clock's reply step with its three tick values (see NetTimeTask).
  void ApplyClockReply(uint32_t clientTicks, uint32_t hostTicks, uint32_t nowTicks);
  // Feeds one received message as the transport would deliver it (the
  // fuzz target and tests of forged input use it).
  void DeliverMessage(uint64_t from, uint32_t channel, const uint8_t* data, uint32_t length);

  static std::vector<NetChannelSettings> SessionChannels();
  size_t MemberCountForTests() const { return m_members.size(); }

 protected:
  // ---- the concrete matchmaker's hooks
  virtual int InternalInit() { return 0; }
  virtual void InternalUninit() {}
  virtual void InnerInitTasks() {}
  virtual void InnerUninitTasks() {}
  // Opens the transport on the game port; 0 success.
  virtual int OpenConnection();
  virtual uint16_t GetGamePort() const { return 0; }
  virtual uint64_t GetLocalMachineId() const { return m_localMachineId; }
  virtual void HandleMatchMakingMessage(COLS_NetClient& sender, uint64_t from, BitStream& s, uint32_t length);
  virtual void UpdateFSM(float dt);
  virtual void ResetInternal();
  virtual bool IsArbitrationNeeded() const { return false; }
  virtual void StartArbitration() {}
  // The local profile never arbitrates (a login without a service account).
  virtual bool IsAccountlessProfile() const { return true; }
  virtual void BindProfiles() {}
  virtual int InnerRemovingRemoteClient(COLS_NetClient&) { return 0; }
  virtual int InnerAddedLocalClient(COLS_NetClient&) { return 0; }
  virtual int InnerAddRemoteClient(COLS_NetClient&) { return 0; }
  virtual void OnStartGameDone() {}
  // The service matchmaker routes datagrams that are not the transport's.
  virtual void InstallRawDatagramHandler(NetCallbacks&) {}
  // The search the search and quick-join operations run (null: none).
  virtual std::unique_ptr<NetSessionSearch> CreateSessionSearch() { return nullptr; }

  // ---- shared with the operations and the concrete matchmaker
  void SetState(int32_t state, int32_t flag = 0);
  void CallError(uint32_t code, uint32_t reason);
  void RunOperation(NetSessionOperation& op, float dt);
  void StartOperation(NetSessionOperation& op);
  void StopOperation(NetSessionOperation& op);
  bool CheckState(const char* operation, bool ok);
  void InnerStartGame();
  void StopVoice();
  void DropMember(COLS_NetClient& member);
  bool SendMessage(uint64_t machineId, const BitStream& s, uint32_t channel, EPacketPriority priority,
                   ESendFlags flags);
  bool BroadcastMessage(const BitStream& s, uint32_t channel, EPacketPriority priority, ESendFlags flags);
  std::vector<COLS_NetClient*>& Members() { return m_members; }
  bool AddLocalClient();
  void SetLocalMachineId(uint64_t id) { m_localMachineId = id; }

  CNetMatchMakingCallback* m_callback = nullptr;
  std::unique_ptr<NetSession> m_session;
  std::unique_ptr<CNetVoiceBase> m_voice;
  const CKD_Profile* m_profile = nullptr;
  int32_t m_state = MM_STATE_IDLE;
  int32_t m_previousState = MM_STATE_IDLE;
  bool m_privateOverflow = false;
  uint32_t m_publicSlots = 0;
  uint32_t m_privateSlots = 0;
  uint32_t m_publicFilled = 0;
  uint32_t m_privateFilled = 0;
  COLS_NetClient* m_hostClient = nullptr;
  bool m_isHost = false;
  bool m_joinable = false;
  uint32_t m_lobbyCounter = 0;
  uint32_t m_initFlags = 0;

 private:
  friend class NetSessionOperation;
  friend class CNetVoiceBase;

  // Transport callbacks.
  uint64_t OnConnectionAttempt(const UGNetAddress& from, EConnectionResult result, const BitStream* request,
                               BitStream& reply);
  uint64_t OnConnectionResult(uint64_t machineId, const BitStream* reply, bool accepted);
  void OnDisconnection(uint64_t machineId, EDisconnectionReason reason);
  void OnMessageReceived(uint64_t machineId, uint32_t channel, BitStream& s);

  // Members.
  COLS_NetClient* TakePoolRecord();
  bool TakeSlot(COLS_NetClient& c);
  bool InsertMember(COLS_NetClient& c);
  bool AddRemoteClient(COLS_NetClient& c, bool isHostClient);
  void MakeAdded(COLS_NetClient& c);
  void RemoveMember(COLS_NetClient& c);
  void GameStep();
  void ResetClients();
  uint32_t PoolIndex(const COLS_NetClient& c) const;

  // Message handlers.
  void HandleConnectionEstablished(COLS_NetClient& sender);
  void HandleClientInfo(BitStream& s);
  void HandleClientRemoved(BitStream& s, uint32_t length);
  void HandleKick(BitStream& s, uint32_t length);
  void HandleStartGame();
  void HandleClockRequest(COLS_NetClient& sender, BitStream& s, uint32_t length);
  bool SendClientInfo(uint64_t to, const COLS_NetClient& record);

  void KickStep();

  UGNetworkManager* m_transport;
  std::vector<NetChannelSettings> m_channels;
  uint64_t m_localMachineId = 0;
  bool m_initialised = false;

  std::unique_ptr<COLS_NetClient[]> m_pool;
  std::unique_ptr<COLS_NetClient> m_local;
  std::vector<COLS_NetClient*> m_members;

  std::unique_ptr<NetTimeTask> m_netTime;
  std::unique_ptr<GameTask> m_game;
  std::unique_ptr<StartTask> m_start;
  std::unique_ptr<SearchTask> m_search;
  std::unique_ptr<CreateTask> m_create;
  std::unique_ptr<EndTask> m_end;
  std::unique_ptr<LeaveTask> m_leave;
  std::unique_ptr<JoinTask> m_join;
  std::unique_ptr<QuickJoinTask> m_quickJoin;

 protected:
  // For the concrete matchmaker's session-aware operations.
  JoinTask& GetJoinTask() { return *m_join; }
  StartTask& GetStartTask() { return *m_start; }
};

}  // namespace NET
