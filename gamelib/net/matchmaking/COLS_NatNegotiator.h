// NET::COLS_NatNegotiator: finds the address under which a joining machine
// reaches a host: the host's private address on the same network, its
// public address when it answers queries directly, or else an address
// negotiated through the service (cookie, then negotiation on the game
// socket). Stepped once a join frame; Step answers true when it ended, and
// GetError then tells whether the peer address is usable.
#pragma once

#include <cstdint>

#include "gamelib/QrbExport.h"
#include "gamelib/net/transport/UGNetAddress.h"

namespace NET {

class IOnlineServiceLink;
class IServerRecord;

class QRB_API COLS_NatNegotiator {
 public:
  enum EState : int32_t { IDLE, CHOOSE, WAIT_COOKIE, COOKIE_RECEIVED, NEGOTIATING, NEGOTIATED, DONE, FAILED };
  static constexpr uint32_t ERROR_NONE = 0;
  static constexpr uint32_t ERROR_FAILED = 9;
  static constexpr uint32_t ERROR_TIMEOUT = 11;

  explicit COLS_NatNegotiator(IOnlineServiceLink& link) : m_link(link) {}

  void Arm(int socket, const IServerRecord* host);
  bool Step();
  EState GetState() const { return m_state; }
  uint32_t GetError() const { return m_error; }
  const UGNetAddress& GetPeerAddress() const { return m_peer; }
  bool IsRunning() const { return m_state == NEGOTIATING; }

 private:
  IOnlineServiceLink& m_link;
  EState m_state = IDLE;
  int32_t m_cookie = 0;
  uint32_t m_error = ERROR_NONE;
  int m_socket = -1;
  const IServerRecord* m_host = nullptr;
  UGNetAddress m_peer;
};

}  // namespace NET
