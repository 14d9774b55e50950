// The stand-in's presence service: a TCP server that speaks the presence
// login exchange with the stand-in's accounts and relays buddy traffic.
//
// A login gets a server challenge from the random source; the client's
// response is checked against the stored password digest, and the answer
// carries a session key, user id, profile id, unique nick (the nick), a
// random login ticket and the proof. Unknown nick, wrong e-mail and wrong
// response give the service's errors 0x102, 0x103 and 0x104. A second
// login of one profile forces the older connection off with error 6.
// Buddies are pairs the test declares: each side gets the buddy list at
// login, the other's status, and messages relayed. Profile answers carry
// no peer signature: that needs the password, which the stand-in never has.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pl/net.h"

namespace standin {

struct StandInAccount;

class StandInPresence {
 public:
  // Finds an account by nick; false when there is none.
  using AccountLookup = std::function<bool(const std::string& nick, StandInAccount* out)>;
  using ProfileLookup = std::function<bool(int32_t profileId, StandInAccount* out)>;

  StandInPresence(AccountLookup byNick, ProfileLookup byProfile);
  ~StandInPresence();

  bool Start(uint32_t bindIp, uint16_t port);
  void Stop();
  uint16_t Port() const { return m_port; }

  void MakeBuddies(int32_t a, int32_t b);
  // Told every login ticket issued (the storage service accepts only these).
  void SetTicketSink(std::function<void(const std::string& ticket, int32_t profileId)> sink) {
    m_ticketSink = std::move(sink);
  }
  // Test switch: the proof is computed with the challenges in response order.
  void SetSendWrongProof(bool on) { m_wrongProof = on; }
  // The last status a profile published (-1 when none), and its texts.
  int32_t StatusOf(int32_t profileId, std::string* text = nullptr) const;
  int LoggedInCount() const;
  int KeepAlivesSeen() const { return m_keepAlives; }
  int StatusMessagesSeen() const { return m_statusMessages; }
  // Whether the last login named the cached user and profile ids.
  bool LastLoginHadIds() const { return m_lastLoginHadIds; }

 private:
  struct Client;
  void Serve();
  void HandleMessage(Client& c, const std::string& m);
  void Login(Client& c, const std::string& m);
  void Send(Client& c, const std::string& m);
  void SendStatusTo(Client& to, const Client& about);
  Client* Online(int32_t profileId);
  bool AreBuddies(int32_t a, int32_t b) const;

  AccountLookup m_byNick;
  ProfileLookup m_byProfile;
  std::function<void(const std::string&, int32_t)> m_ticketSink;
  pl::Socket m_listen = pl::kInvalidSocket;
  uint16_t m_port = 0;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_wrongProof{false};
  std::atomic<int> m_keepAlives{0};
  std::atomic<int> m_statusMessages{0};
  std::atomic<bool> m_lastLoginHadIds{false};
  mutable std::mutex m_lock;
  std::vector<std::unique_ptr<Client>> m_clients;
  std::set<std::pair<int32_t, int32_t>> m_buddies;
};

}  // namespace standin
