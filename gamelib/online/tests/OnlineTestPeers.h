// Online managers for tests: each with its own matchmaker on its own
// network manager and loopback port, linked to a shared fake of the online
// service, and a stepper that runs every manager until a condition holds
// or a deadline of real time passes.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "gamelib/files/saves/Profiles.h"
#include "gamelib/net/matchmaking/COLS_NetMatchMaker.h"
#include "gamelib/net/tests/FakeServiceLink.h"
#include "gamelib/net/transport/UGNetworkManager.h"
#include "gamelib/online/CKD_OnlineManager.h"
#include "gamelib/online/OnlineSessionBase.h"
#include "pl/thread.h"
#include "pl/time.h"

namespace ONLINE {
namespace test {

struct OnlinePeer {
  OnlinePeer(NET::test::FakeService& service, uint64_t machineId, const char* nick)
      : link(service, machineId, nick) {
    profile.SetAccount(nick, "rider@example.org", "secret");
    manager.reset(new CKD_OnlineManager(std::unique_ptr<NET::INetMatchMaker>(new NET::COLS_NetMatchMaker(link, &transport)),
                                        nullptr));
    manager->SetProfile(&profile);
  }
  ~OnlinePeer() { manager.reset(); }

  OnlineSessionBase* Session() const { return manager->GetSession(); }
  NET::INetMatchMaker& MM() const { return *manager->GetMatchMaker(); }
  uint64_t Id() const { return link.GetMachineId(); }

  CKD_PCProfile profile;
  NET::UGNetworkManager transport;
  NET::test::FakeServiceLink link;
  std::unique_ptr<CKD_OnlineManager> manager;
};

inline bool RunPeersUntil(const std::vector<OnlinePeer*>& peers, const std::function<bool()>& done,
                          uint32_t limitMs = 10000) {
  const uint32_t start = pl::TickCount();
  while (pl::TickCount() - start < limitMs) {
    for (OnlinePeer* p : peers) p->manager->Update(1.0f / 60.0f);
    if (done()) return true;
    pl::SleepMs(1);
  }
  return false;
}

}  // namespace test
}  // namespace ONLINE
