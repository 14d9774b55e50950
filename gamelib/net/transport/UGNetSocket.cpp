/*
 * Drives either a system UDP handle or, when one is set, a backend object behind the same calls.
 * Open moves a socket from closed to open, and the transfer calls refuse to work in any other
 * state. Handle, state and backend pointer are plain per-object values, while the count of sharers
 * lives in the pool and is changed by copying, assignment and Release. A separate process-wide
 * counter ties the socket library's lifetime to the existing objects, open or not.
 */
#include "gamelib/net/transport/UGNetSocket.h"

#include "gamelib/net/transport/NetMemoryManager.h"

namespace NET {
namespace {
// Process-wide count of socket objects; the socket library is started by
// the first and cleaned up by the last.
int g_socketUsers = 0;
}  // namespace

UGNetSocket::UGNetSocket() {
  if (g_socketUsers++ == 0) pl::NetStartup();
  // If the pool is full the count stays null: this object then owns its handle alone, and copies
  // of it come out closed.
  m_openCount = static_cast<int32_t*>(NetMalloc(sizeof(int32_t)));
  if (m_openCount) *m_openCount = 1;
}

UGNetSocket::UGNetSocket(const UGNetSocket& other) {
  ++g_socketUsers;
  m_backend = other.m_backend;
  // Without a shared count two objects would both believe they own the handle and close it twice,
  // so only the backend pointer is taken over in that case.
  if (other.m_openCount) {
    m_handle = other.m_handle;
    m_state = other.m_state;
    m_openCount = other.m_openCount;
    ++*m_openCount;
  }
}

UGNetSocket& UGNetSocket::operator=(const UGNetSocket& other) {
  if (this == &other) return *this;
  // Counted before Release: if both objects already share one count of 1 + 1, it goes 2, 3, 2 and
  // the handle stays open throughout.
  if (other.m_openCount) ++*other.m_openCount;
  Release();
  m_backend = other.m_backend;
  m_handle = other.m_openCount ? other.m_handle : pl::kInvalidSocket;
  m_state = other.m_openCount ? other.m_state : STATE_CLOSED;
  m_openCount = other.m_openCount;
  return *this;
}

UGNetSocket::~UGNetSocket() {
  Release();
  if (--g_socketUsers == 0) pl::NetCleanup();
}

void UGNetSocket::Release() {
  if (m_openCount && --*m_openCount == 0) {
    if (m_handle != pl::kInvalidSocket) pl::SocketClose(m_handle);
    if (m_backend && m_state == STATE_OPEN) m_backend->Close();
    // The count is freed only by the sharer that brings it to zero; the others just forget their
    // pointer below.
    NetFree(m_openCount);
  } else if (!m_openCount && m_handle != pl::kInvalidSocket) {
    pl::SocketClose(m_handle);
  }
  m_openCount = nullptr;
  m_handle = pl::kInvalidSocket;
  m_state = STATE_CLOSED;
}

bool UGNetSocket::Open(const UGNetAddress& address) {
  if (m_state != STATE_CLOSED) return false;
  UGNetAddress bindTo = address;
  if (bindTo.GetIP() == 0x7F000001u) bindTo.SetIP(0);
  if (m_backend) {
    if (!m_backend->Open(bindTo)) return false;
    m_state = STATE_OPEN;
    return true;
  }
  m_handle = pl::SocketCreateUdp();
  if (m_handle == pl::kInvalidSocket) {
    // A failed creation leaves the error state, which Open refuses until Close is called; a failed
    // bind below stays closed, so Open can be tried again with another address.
    m_state = STATE_ERROR;
    return false;
  }
  if (!pl::SocketSetNonBlocking(m_handle, true) || !pl::SocketBind(m_handle, *bindTo.GetSockAddressInP())) {
    pl::SocketClose(m_handle);
    m_handle = pl::kInvalidSocket;
    return false;
  }
  m_state = STATE_OPEN;
  return true;
}

void UGNetSocket::Close() {
  if (m_handle != pl::kInvalidSocket) pl::SocketClose(m_handle);
  if (m_backend && m_state == STATE_OPEN) m_backend->Close();
  m_handle = pl::kInvalidSocket;
  m_state = STATE_CLOSED;
}

ESocketResult UGNetSocket::Receive(uint8_t* buffer, uint32_t size, UGNetAddress& from, uint32_t& length) {
  length = 0;
  if (m_state != STATE_OPEN) return SOCKET_RESULT_ERROR;
  if (m_backend) return m_backend->Receive(buffer, size, from, length);
  pl::SockAddrIn sender;
  pl::NetError error = pl::kNetOk;
  const int r = pl::SocketRecvFrom(m_handle, buffer, size, &sender, &error);
  // Zero is a valid result, an empty datagram, and must not be taken for an error.
  if (r >= 0) {
    // The caller's UID is put back after the new address is stored, since a datagram's sender
    // address carries no machine id.
    const uint64_t uid = from.GetUID();
    from.SetAddress(sender);
    from.SetUID(uid);
    length = static_cast<uint32_t>(r);
    return SOCKET_RESULT_OK;
  }
  if (error == pl::kNetWouldBlock) return SOCKET_RESULT_EMPTY;
  if (error == pl::kNetConnReset) {
    from.SetAddress(sender);
    return SOCKET_RESULT_RESET;
  }
  if (error == pl::kNetMsgSize) {
    // Anyone can send an oversized datagram; it is consumed and says nothing
    // about the socket itself.
    from.SetAddress(sender);
    return SOCKET_RESULT_TOO_LONG;
  }
  return SOCKET_RESULT_ERROR;
}

int UGNetSocket::Send(const uint8_t* data, uint32_t length, const UGNetAddress& to, pl::NetError* error) {
  if (m_state != STATE_OPEN) {
    if (error) *error = pl::kNetOther;
    return -1;
  }
  if (m_backend) return m_backend->Send(data, length, to, error);
  return pl::SocketSendTo(m_handle, data, length, *to.GetSockAddressInP(), error);
}

bool UGNetSocket::EnableBroadcast(bool on) {
  if (m_state != STATE_OPEN) return false;
  if (m_backend) return m_backend->EnableBroadcast(on);
  return pl::SocketSetBroadcast(m_handle, on);
}

uint16_t UGNetSocket::GetBoundPort() const {
  if (m_state != STATE_OPEN) return 0;
  if (m_backend) return m_backend->BoundPort();
  pl::SockAddrIn a;
  // Zero stands for both a closed socket and a failed query; the port arrives in network byte
  // order.
  return pl::SocketGetLocalAddr(m_handle, &a) ? pl::NetToHost16(a.port) : 0;
}

}  // namespace NET
