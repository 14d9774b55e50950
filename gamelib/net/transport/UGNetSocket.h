// The transport's non-blocking UDP socket. Copies share the handle and an
// open count; the last copy closes it.
//
// A socket can be given a backend that stands in for the system socket
// (tests wire transports together through an in-memory network this way).
#pragma once

#include <cstdint>

#include "gamelib/QrbExport.h"
#include "gamelib/net/transport/UGNetAddress.h"
#include "pl/net.h"

namespace NET {

enum ESocketResult : uint32_t {
  SOCKET_RESULT_OK = 0,     // a datagram (possibly empty) was received
  SOCKET_RESULT_RESET = 1,  // an earlier send reached a closed port; the peer's address is set
  SOCKET_RESULT_ERROR = 2,
  SOCKET_RESULT_EMPTY = 3,  // nothing waiting (length 0)
  SOCKET_RESULT_TOO_LONG = 4,  // a datagram longer than the buffer arrived and was dropped
};

class QRB_API INetSocketBackend {
 public:
  virtual ~INetSocketBackend() = default;
  virtual bool Open(const UGNetAddress& local) = 0;
  virtual void Close() = 0;
  virtual ESocketResult Receive(uint8_t* buffer, uint32_t size, UGNetAddress& from, uint32_t& length) = 0;
  // Bytes sent, or -1 with *error set.
  virtual int Send(const uint8_t* data, uint32_t length, const UGNetAddress& to, pl::NetError* error) = 0;
  virtual bool EnableBroadcast(bool on) = 0;
  // The port bound by Open (which may have chosen one for port 0).
  virtual uint16_t BoundPort() const = 0;
};

class QRB_API UGNetSocket {
 public:
  using eSocketResult = ESocketResult;
  enum EState : uint32_t { STATE_ERROR = 0, STATE_CLOSED = 1, STATE_OPEN = 2 };

  UGNetSocket();
  UGNetSocket(const UGNetSocket& other);
  UGNetSocket& operator=(const UGNetSocket& other);
  ~UGNetSocket();

  // Binds a non-blocking datagram socket to the address (127.0.0.1 binds
  // to every interface). Only from the closed state.
  bool Open(const UGNetAddress& address);
  void Close();
  void Reset() { Close(); }
  ESocketResult Receive(uint8_t* buffer, uint32_t size, UGNetAddress& from, uint32_t& length);
  // Bytes sent, or -1 (not open, or failed with *error set).
  int Send(const uint8_t* data, uint32_t length, const UGNetAddress& to, pl::NetError* error = nullptr);
  bool EnableBroadcast(bool on);
  bool IsOpen() const { return m_state == STATE_OPEN; }
  EState GetState() const { return m_state; }
  pl::Socket GetRawSocket() const { return m_handle; }
  // The port actually bound (useful after binding port 0).
  uint16_t GetBoundPort() const;

  void SetBackend(INetSocketBackend* backend) { m_backend = backend; }
  INetSocketBackend* GetBackend() const { return m_backend; }

 private:
  void Release();

  pl::Socket m_handle = pl::kInvalidSocket;
  int32_t* m_openCount = nullptr;  // shared by every copy, in the networking pool
  EState m_state = STATE_CLOSED;
  INetSocketBackend* m_backend = nullptr;
};

}  // namespace NET
