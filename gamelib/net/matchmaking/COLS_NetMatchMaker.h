// NET::COLS_NetMatchMaker: the matchmaker the game uses, bound to the
// online service. It adds the login binding (the local player takes the
// profile's nick and the service's ids), the game socket on the game port,
// the advertised session with its server keys, the service's server-list
// search, NAT negotiation before a join, and the routing of the service's
// own datagrams that arrive on the game socket.
#pragma once

#include <cstdint>

#include "gamelib/QrbExport.h"
#include "gamelib/net/matchmaking/COLS_Session.h"
#include "gamelib/net/matchmaking/IOnlineServiceLink.h"
#include "gamelib/net/matchmaking/NetMatchMakerBase.h"

namespace NET {

class QRB_API COLS_NetMatchMaker : public NetMatchMakerBase {
 public:
  static constexpr uint16_t DEFAULT_GAME_PORT = 33766;

  // link: the online-service system (kept, not owned); transport as for
  // the base.
  // voice: the voice manager (kept, not owned; null: a session without
  // voice).
  explicit COLS_NetMatchMaker(IOnlineServiceLink& link, UGNetworkManager* transport = nullptr,
                              INetVoiceDevice* voice = nullptr);
  ~COLS_NetMatchMaker() override;

  int Login(const CKD_Profile* profile) override;
  void Logout() override;

  COLS_Session& GetServiceSession() { return *m_serviceSession; }
  void MuteRemotePlayer(bool mute, uint64_t machineId);
  // Routes a datagram that is not the transport's; true when taken.
  bool OnUnrecognisedDatagram(const UGNetAddress& from, const uint8_t* data, uint32_t length);

 protected:
  uint16_t GetGamePort() const override { return m_link.GetGamePort(); }
  void ResetInternal() override;
  void BindProfiles() override;
  bool IsAccountlessProfile() const override { return m_link.IsMachineProfileId(m_link.GetProfileId()); }
  void OnStartGameDone() override { m_link.RequestUsageReport(); }
  void InstallRawDatagramHandler(NetCallbacks& cb) override;
  std::unique_ptr<NetSessionSearch> CreateSessionSearch() override;

 private:
  IOnlineServiceLink& m_link;
  COLS_Session* m_serviceSession;  // owned by the base
  NetProfileIdentity m_identity;
};

}  // namespace NET
