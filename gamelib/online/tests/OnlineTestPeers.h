// Online managers for tests: each with its own matchmaker on its own
// network manager and loopback port, linked to a shared fake of the online
// service, and a stepper that runs every manager a frame at a time until a
// condition holds or a deadline of real time passes.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "gamelib/files/saves/Profiles.h"
#include "gamelib/net/matchmaking/COLS_NetMatchMaker.h"
#include "gamelib/net/tests/FakeServiceLink.h"
#include "gamelib/net/tests/TestSupport.h"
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

// The network's clock of these tests (the manual clock, installed for the
// whole program by TestEnvironment.cpp) moves a 60th of a second with each
// frame the managers are given: the matchmaker's and the session's timers
// (the lobby state asked for again after a second, the clock sync, the
// countdowns) keep the pace of the frames, as in the game, and a wait ends
// as soon as what it waits for has happened. Datagrams on the loopback
// arrive as they are sent, so no frame waits on the machine's clock.
inline void NextNetFrame() { NET::test::ManualClock::AdvanceUs(1000000 / 60); }

inline bool RunPeersUntil(const std::vector<OnlinePeer*>& peers, const std::function<bool()>& done,
                          uint32_t limitMs = 10000) {
  const uint32_t start = pl::TickCount();
  while (pl::TickCount() - start < limitMs) {
    NextNetFrame();
    for (OnlinePeer* p : peers) p->manager->Update(1.0f / 60.0f);
    if (done()) return true;
  }
  return false;
}

}  // namespace test
}  // namespace ONLINE
