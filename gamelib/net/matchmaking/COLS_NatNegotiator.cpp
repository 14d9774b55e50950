/*
 * Finds the address for reaching a host, handling one state per Step call. CHOOSE either takes an
 * address from the host record and goes to DONE, or requests a cookie and continues through
 * negotiation. Arm must come first, and the host record must stay valid until CHOOSE has run. The
 * call that enters DONE or FAILED still returns false; the next one frees the negotiation and
 * returns true.
 */
#include "gamelib/net/matchmaking/COLS_NatNegotiator.h"

#include "gamelib/net/matchmaking/IOnlineServiceLink.h"
#include "gamelib/net/matchmaking/IServerRecord.h"
#include "gamelib/net/transport/NetTrace.h"

namespace NET {

void COLS_NatNegotiator::Arm(int socket, const IServerRecord* host) {
  m_state = CHOOSE;
  m_error = ERROR_NONE;
  m_cookie = 0;
  m_socket = socket;
  m_host = host;
  m_peer = UGNetAddress();
}

bool COLS_NatNegotiator::Step() {
  switch (m_state) {
    case CHOOSE: {
      if (!m_host) {
        // Nothing to reach: a join without a host record cannot connect.
        m_error = ERROR_FAILED;
        m_state = FAILED;
        return false;
      }
      bool negotiate = false;
      if (m_host->HasPrivateAddress()) {
        // Equal public addresses suggest both machines share one network, so the private address
        // is used without negotiating.
        if (m_host->GetPublicAddress() == m_link.GetPublicIp()) {
          m_peer.Set(m_host->GetPrivateAddress(), m_host->GetPrivatePort());
        } else {
          negotiate = true;
        }
      } else if (m_host->IsDirectlyQueryable()) {
        m_peer.Set(m_host->GetPublicAddress(), m_host->GetPublicPort());
      } else {
        negotiate = true;
      }
      if (!negotiate) {
        m_state = DONE;
        return false;
      }
      if (!m_link.SendNatNegotiateCookie(*m_host)) {
        // The cookie never left: there is no address to connect to.
        m_error = ERROR_FAILED;
        m_state = FAILED;
      } else {
        m_state = WAIT_COOKIE;
      }
      return false;
    }
    case WAIT_COOKIE:
      if (m_link.PollNatCookie(&m_cookie)) m_state = COOKIE_RECEIVED;
      return false;
    case COOKIE_RECEIVED: {
      // Results other than 0, 2 and 3 leave the state alone, so the next Step tries again with the
      // same cookie.
      const int r = m_link.NatNegotiateBegin(m_cookie, m_socket);
      if (r == 0) {
        m_state = NEGOTIATING;
      } else if (r == 2 || r == 3) {
        m_error = ERROR_FAILED;
        m_state = FAILED;
      }
      return false;
    }
    case NEGOTIATING: {
      int result = 0;
      UGNetAddress peer;
      if (!m_link.NatNegotiatePoll(&result, &peer)) return false;
      if (result == 0) {
        m_peer = peer;
        m_state = NEGOTIATED;
      } else {
        NetTrace("NAT negotiation ended with result %d\n", result);
        // For example, result 2 becomes ERROR_TIMEOUT and result 4 becomes ERROR_FAILED.
        m_error = result >= 1 && result <= 3 ? ERROR_TIMEOUT : ERROR_FAILED;
        m_state = FAILED;
      }
      return false;
    }
    case NEGOTIATED:
      m_link.NatNegotiateFreeAll();
      m_state = DONE;
      return false;
    case DONE:
    case FAILED:
      m_link.NatNegotiateFreeAll();
      return true;
    case IDLE:
    default:
      return true;
  }
}

}  // namespace NET
