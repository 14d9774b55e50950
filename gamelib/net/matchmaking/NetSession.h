// NET::NetSession: the advertised side of a session as the matchmaker
// drives it: hosting, the joined host's settings, player counts and the
// game-mode key. NET::COLS_Session is the online service's.
#pragma once

#include <cstdint>

#include "gamelib/QrbExport.h"
#include "gamelib/net/matchmaking/NetSessionFormats.h"
#include "gamelib/net/transport/UGNetAddress.h"

namespace NET {

class COLS_NetClient;
class INetHost;
struct CNetProperty;

class QRB_API NetSession {
 public:
  virtual ~NetSession() = default;
  virtual uint32_t GetFailureReason() const = 0;
  virtual uint32_t GetMaxPlayers() const = 0;
  virtual int32_t GetNumPlayers() const = 0;
  virtual uint32_t GetPrivateSlots() const { return 0; }
  virtual eSessionMatchType GetMatchType() const = 0;
  virtual bool IsJoinInProgressAllowed() const = 0;
  virtual bool IsStatsEnabled() const = 0;
  virtual void Reset() = 0;
  virtual void Host(const CNetSessionCreateFormatBase& format) = 0;
  virtual void Join(const INetHost& host) = 0;
  virtual void JoinByInvite() {}
  virtual void Leave() = 0;
  virtual void StartGame() = 0;
  virtual void EndGame() = 0;
  virtual void AddClientPlayers(const COLS_NetClient& client) = 0;
  virtual void RemoveClientPlayers(const COLS_NetClient& client) = 0;
  virtual void SetProperty(const CNetProperty& property) = 0;
  // 0, or -1 when the hosting step failed or a failure was reported.
  virtual int Update() = 0;
  virtual bool IsBusy() const = 0;
  virtual bool IsHosting() const = 0;

  // The game socket the session and its negotiations use.
  virtual bool InitConnectionData(int socket, const UGNetAddress& local) = 0;
  // The join's address finding: armed with the host, stepped once a frame
  // until it answers true; error 0 leaves a usable address.
  virtual void ArmNegotiator(int socket, const INetHost* host) = 0;
  virtual bool StepNegotiator() = 0;
  virtual uint32_t GetNegotiatorError() const = 0;
  virtual UGNetAddress GetNegotiatedAddress() const = 0;
};

}  // namespace NET
