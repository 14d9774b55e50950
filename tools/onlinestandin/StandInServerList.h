// The stand-in's list server (TCP): reads a list request, answers the
// clear header and the random data, then the enciphered list: the
// requester's address as seen here, the default port, the requested keys,
// one record per host listed on the master (public address and port, the
// private address and port from its heartbeats, the requested keys'
// values) and the end marker. The connection then stays open: new, changed
// and removed hosts are pushed, keep-alives sent, and type-2 messages
// relayed to the named host through the master. A switch leaves out the
// private addresses and the directly-queryable flag, so that a join on
// loopback must negotiate.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gamelib/onlineservices/browser/SapphireCipher.h"
#include "pl/net.h"

namespace standin {

class StandInMaster;

class StandInServerList {
 public:
  StandInServerList(StandInMaster& master, std::string secretKey);
  ~StandInServerList();

  bool Start(uint32_t bindIp, uint16_t port);
  void Stop();
  uint16_t Port() const { return m_port; }
  void SetHidePrivateAddresses(bool on) { m_hidePrivate = on; }
  void SetKeepAliveMs(uint32_t ms) { m_keepAliveMs = ms; }
  int ListsSent() const { return m_lists; }
  int MessagesRelayed() const { return m_relayed; }
  int RequestsRefused() const { return m_refused; }

 private:
  struct Connection;
  void Serve();
  bool Receive(Connection& c);
  bool HandleMessage(Connection& c, const uint8_t* m, size_t n);
  void SendList(Connection& c, const uint8_t* m, size_t n);
  void PushChanges(Connection& c);
  void Send(Connection& c, std::vector<uint8_t> bytes, bool encipher);

  StandInMaster& m_master;
  std::string m_secretKey;
  pl::Socket m_listen = pl::kInvalidSocket;
  uint16_t m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  std::vector<std::unique_ptr<Connection>> m_connections;
  std::atomic<bool> m_hidePrivate{false};
  std::atomic<uint32_t> m_keepAliveMs{20000};
  std::atomic<int> m_lists{0}, m_relayed{0}, m_refused{0};
};

}  // namespace standin
