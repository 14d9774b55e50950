// onlineplay: one copy of the game's online play without screens. It logs
// in to the online service named by a settings file, then as host creates
// a quick-race match, or as guest quick-matches into one; in the lobby it
// gets ready, the host starts once everybody is; in the race each copy
// sends a race message over the session and waits for the other's; then
// the race ends, both leave the results, are back in the lobby, leave and
// log out. Every step prints one line and has a deadline.
//
//   onlineplay --settings FILE --state DIR --role host|guest|spectator
//              --nick NICK --email EMAIL [--account] [--race TRACK]
//              [--players N] [--limit SECONDS] [--stall-before-start]
//              [--signs DIR] [--menus]
// --race runs the game's online race (one lap on TRACK of the sample
// database, from the game's folder) instead of one message each way.
// --stall-before-start (a guest with --race) stalls when the host's start
// times arrive until past the green light they name, as a machine stalled
// while loading; its race joins the others under way.
// --account logs in with the service account: every race is then rated
// (arbitrated before its start, reported at its end to the competition
// service, the host first, the guest second); without it the copy plays
// accountless and unrated.
// --signs DIR: a third copy watches the race. The host and the guest write
// DIR/<role>.racing once their race is set up and hold their race until
// DIR/spectator.watched; the spectator quick-matches into the match once
// the host races, takes two of the host's standings snapshots, writes
// DIR/spectator.watched, and leaves once the host has written
// DIR/host.back (back in the lobby after the race).
// --menus walks the game's online pages in the menu player without a
// window (run from the game's folder): the game-mode and action menus, the
// creation page (host) or the action menu's quick match (guest and
// spectator), and the lobby page, whose confirm button gets the player
// ready and starts the race; the lobby page's "GOTO_RACE" leads to the
// race, and the lobby page opened again after it takes the copy back to
// the lobby. Without it the copy drives the online manager directly.
// The password is read from standard input (one line).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "gamelib/database/online/CKD_OLMatchOptions.h"
#include "gamelib/files/saves/Profiles.h"
#include "gamelib/net/matchmaking/COLS_NetMatchMaker.h"
#include "gamelib/net/matchmaking/COLS_NetPlayer.h"
#include "gamelib/net/matchmaking/NetMatchMakingTypes.h"
#include "gamelib/net/transport/BitStream.h"
#include "gamelib/net/transport/NetTrace.h"
#include "gamelib/online/CKD_OnlineManager.h"
#include "gamelib/online/COnlineRaceSession.h"
#include "gamelib/online/OnlineSessionBase.h"
#include "gamelib/online/OnlineStatsIds.h"
#include "gamelib/online/OnlineTracks.h"
#include "gamelib/onlineservices/COLS_System.h"
#include "gamelib/onlineservices/OnlineSettings.h"
#include "gamelib/onlineservices/link/COLS_CompetitionLink.h"
#include "gamelib/onlineservices/link/COLS_MatchMakerLink.h"
#include "gamelib/onlineservices/presence/PresenceConnection.h"
#include "gamelib/onlineservices/util/OlsLog.h"
#include "gamelib/onlineservices/util/OlsUniqueId.h"
#include "gamelib/online/screens/CKD_ZVOLLobbyBase.h"
#include "gamelib/online/screens/OnlineMenuDatabase.h"
#include "gamelib/online/screens/OnlineViewFactory.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTextEntry.h"
#include "MenuWalk.h"
#include "OnlineRace.h"
#include "pl/thread.h"
#include "pl/time.h"

namespace {

struct PlayOptions {
  std::string settings, state, role, nick, email, password;
  uint32_t players = 2;
  bool account = false;
  bool stallBeforeStart = false;
  bool menus = false;  // the way goes through the online pages
  const char* raceTrack = nullptr;  // a real race on this track
  std::string signs;                // a spectator's run: the copies' signs
  float limit = 60.0f;
};

// A player's name as the page shows it, for the log (names are ASCII here).
std::string Narrow(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) out.push_back(*text < 128 ? static_cast<char>(*text) : '?');
  return out;
}

bool HasSign(const std::string& dir, const char* name) {
  return std::ifstream(dir + "/" + name).good();
}

void WriteSign(const std::string& dir, const char* name) {
  if (!dir.empty()) std::ofstream(dir + "/" + name) << "1\n";
}

// Counts the standings snapshots a spectator's session reports.
class SnapshotCounter : public IObject {
 public:
  void OnEvent(IObject*, int32_t event, int32_t) override { count += event == ONLINE::SESSION_SNAPSHOT; }
  int count = 0;
};

// Hears the manager's events (login result, quick match).
class PlayEvents : public IObject {
 public:
  void OnEvent(IObject*, int32_t a, int32_t b) override {
    if (a == 21) loggedIn = true;
    if (a == ONLINE::OLERR_LOGIN) loginError = b + 1;
    // A quick match that found no session (yet): the guest tries again.
    if (a == 3 && b != 0) quickMatchFailed = true;
  }
  bool quickMatchFailed = false;
  bool loggedIn = false;
  int loginError = 0;
};

// The race's part: messages of kind 76 carrying the sender's mark.
class PlayRaceInbox : public INetRaceMessageListener {
 public:
  void OnMessage(uint8_t kind, const uint8_t*, uint32_t size, uint64_t sender) override {
    if (kind == 76 && size == 5) heardFrom = sender;
  }
  uint64_t heardFrom = 0;
};

class OnlinePlay {
 public:
  explicit OnlinePlay(const PlayOptions& o) : m_o(o), m_begin(pl::TickCount()) {}

  bool Step(const char* what, const std::function<bool()>& done) {
    while (!done()) {
      if (Expired()) {
        std::printf("FAILED waiting for: %s\n", what);
        std::fflush(stdout);
        return false;
      }
      m_manager->Update(1.0f / 60.0f);
      if (m_walk) m_walk->Frame();
      pl::SleepMs(5);
    }
    std::printf("%s\n", what);
    std::fflush(stdout);
    return true;
  }

  int Run();

 private:
  // The player's road (host or guest) and the spectator's, after the login.
  int Play(bool host);
  int Watch();
  // The race as a message each way; with an account it is reported with
  // the host first and the guest second.
  bool FakeRace(bool host, ONLINE::COnlineRaceSession& race, PlayRaceInbox& inbox);
  bool QuickMatchInto(const char* what, const std::function<bool()>& joined);
  // Through the pages: the game-mode menu's quick race to the action menu;
  // from there the creation page's confirm (host) or the quick match, to
  // the lobby page.
  bool WalkToActionMenu();
  bool WalkToCreatedLobby();
  bool WalkQuickMatchInto(const char* what, const std::function<bool()>& joined);
  bool OpenLobbyPage();
  // Waits for the open page to raise event (printed as what).
  bool PageRaises(const char* what, const char* event);
  CKD_ZVOLLobbyBase* LobbyPage() const {
    return m_walk ? dynamic_cast<CKD_ZVOLLobbyBase*>(m_walk->Page()) : nullptr;
  }
  bool LeaveAndLogOut(OnlineSvc::COLS_System* system);

  bool Expired() const { return pl::TickCount() - m_begin > static_cast<uint32_t>(m_o.limit * 1000.0f); }
  ONLINE::OnlineSessionBase* Session() const { return m_manager->GetSession(); }
  NET::INetMatchMaker& MM() const { return *m_manager->GetMatchMaker(); }

  PlayOptions m_o;
  uint32_t m_begin;
  ONLINE::CKD_OnlineManager* m_manager = nullptr;
  OnlineSvc::COLS_System* m_system = nullptr;
  OnlineSvc::COLS_CompetitionLink* m_competition = nullptr;
  size_t m_tasksBeforeReport = 0;
  PlayEvents m_events;
  std::unique_ptr<MenuWalk> m_walk;
};

int OnlinePlay::Run() {
  OnlineSvc::OnlineSettings settings;
  if (!settings.Load(m_o.settings) || !settings.Apply("qrb09pc")) {
    std::fprintf(stderr, "onlineplay: the settings do not read\n");
    return 2;
  }
  // Copies on one machine: any free game port.
  settings.gamePort = 0;
  OnlineSvc::SetMachineUniqueIdPath(m_o.state + "/MachineId");
  OnlineSvc::PrsSetCacheFolder(m_o.state);
  OnlineSvc::COLS_System::Create("qrb09pc", settings.gameSecretKey.c_str(), 2556, 11770, 0x20000000, 0);
  m_system = OnlineSvc::COLS_System::GetInstance();
  if (!m_system) return 2;
  ONLINE::SetOnlineTrackNames({"Harbour", "Quarry", "Dunes"});

  int rc = 1;
  {
    OnlineSvc::COLS_MatchMakerLink link(m_system, settings.gamePort);
    // As the game does at start-up: a search asks the service's list for
    // the registered keys, and a session that cannot be queried directly
    // is known by those values alone.
    link.RegisterSessionKeys();
    // Rated races: arbitration before the start and the race report, as
    // the game arranges them.
    OnlineSvc::COLS_CompetitionLink competition(m_system);
    m_competition = &competition;
    m_manager = ONLINE::CKD_OnlineManager::CreateInstance(
        [&](NET::UGNetworkManager& transport) {
          auto* mm = new NET::COLS_NetMatchMaker(link, &transport, nullptr, m_o.account ? &competition : nullptr);
          mm->SetReportNames(ONLINE::MakeReportNames());
          return std::unique_ptr<NET::INetMatchMaker>(mm);
        },
        m_system);
    CKD_PCProfile profile;
    profile.SetAccount(m_o.nick.c_str(), m_o.email.c_str(), m_o.password.c_str());
    m_manager->SetProfile(&profile);
    m_manager->AddListener(&m_events);
    if (m_o.menus) {
      m_walk = std::make_unique<MenuWalk>(*m_manager);
      if (!m_walk->Init()) m_walk.reset();
    }
    rc = [&]() -> int {
      if (m_o.menus && !m_walk) return 1;
      const ONLINE::OnlineError start = m_o.account ? m_manager->StartLogin() : m_manager->StartAnonymousLogin();
      if (start.kind != ONLINE::OLERR_NONE) {
        std::printf("FAILED login start (%u, %u)\n", start.kind, start.detail);
        return 1;
      }
      if (!Step("logged in", [&] { return m_events.loggedIn || m_events.loginError; }) || m_events.loginError)
        return 1;
      return m_o.role == "spectator" ? Watch() : Play(m_o.role == "host");
    }();
    m_manager->RemoveListener(&m_events);
    m_walk.reset();
    ONLINE::CKD_OnlineManager::DestroyInstance();
  }
  OnlineSvc::COLS_System::DestroyInstance();
  return rc;
}

bool OnlinePlay::QuickMatchInto(const char* what, const std::function<bool()>& joined) {
  m_manager->QuickMatch(1, ONLINE::GAMEMODE_OL_QUICKRACE);
  uint32_t retryAt = 0;
  return Step(what, [&] {
    // A quick match that found no session (yet) tries again a little later.
    if (m_events.quickMatchFailed && MM().GetState() == NET::MM_STATE_IDLE) {
      m_events.quickMatchFailed = false;
      retryAt = pl::TickCount() + 500;
    }
    if (retryAt && pl::TickCount() - retryAt < 0x80000000u && MM().GetState() == NET::MM_STATE_IDLE) {
      retryAt = 0;
      std::printf("no session yet, quick match again\n");
      m_manager->QuickMatch(1, ONLINE::GAMEMODE_OL_QUICKRACE);
    }
    return joined();
  });
}

bool OnlinePlay::LeaveAndLogOut(OnlineSvc::COLS_System* system) {
  Session()->Leave();
  if (!Step("left", [&] { return MM().GetState() == NET::MM_STATE_IDLE; })) return false;
  // A rated race's report goes out on the service's worker; logging out
  // first would drop it.
  if (m_o.account && !Step("reports sent", [&] { return m_competition->GetReportTaskCount() == 0; })) return false;
  if (m_o.account && m_competition->GetReportsFailed() != 0) {
    std::printf("FAILED: %zu of %zu statistics reports failed\n", m_competition->GetReportsFailed(),
                m_competition->GetReportsQueued());
    return false;
  }
  m_manager->Logout();
  return Step("logged out", [&] { return system->GetState() == OnlineSvc::kOlsIdle; });
}

int OnlinePlay::Play(bool host) {
  auto inLobby = [&] {
    return Session() && Session()->GetInternalState() == ONLINE::SESSION_STATE_LOBBY &&
           m_manager->GetWaitState() == ONLINE::WAIT_NONE;
  };
  if (m_walk) {
    if (!(host ? WalkToCreatedLobby() : WalkQuickMatchInto("in the lobby", inLobby))) return 1;
    if (host && !Step("in the lobby", inLobby)) return 1;
  } else if (host) {
    ONLINE::MatchData m;
    m.m_uMatchType = 1;
    m.m_iPublicSlots = 4;
    m.m_iGameMode = ONLINE::GAMEMODE_OL_QUICKRACE;
    m.m_oVariable = ONLINE::VariableMatchData{1, 0, 2};
    m_manager->CreateMatch(m);
    if (!Step("in the lobby", inLobby)) return 1;
  } else if (!QuickMatchInto("in the lobby", inLobby)) {
    return 1;
  }
  if (!Step("everybody is here", [&] { return Session() && Session()->GetPlayerCount() >= m_o.players; }))
    return 1;
  std::printf("match laps %d track %s\n", Session()->GetMatchData()->GetLaps(),
              ONLINE::GetTrackName(Session()->GetMatchData()->GetTrack()));
  if (!m_o.raceTrack) {
    // Each racer picks a bike of its own (the host 3, the guest 5) and
    // sees every racer's pick.
    ONLINE::PlayerData pick = *Session()->GetLocalPlayerData();
    pick.m_iBikeId = host ? 3 : 5;
    Session()->UpdateLocalPlayerData(pick);
    auto allPicked = [&] {
      for (uint32_t i = 0; i < Session()->GetPlayerCount(); ++i) {
        ONLINE::PlayerDataPtr p = Session()->GetPlayerData(Session()->GetPlayerIdByIndex(i));
        if (!p || p->m_iBikeId == 0) return false;
      }
      return true;
    };
    if (!Step("every racer's data seen", allPicked)) return 1;
    for (uint32_t i = 0; i < Session()->GetPlayerCount(); ++i) {
      const uint64_t id = Session()->GetPlayerIdByIndex(i);
      std::printf("player %016llx bike %d\n", static_cast<unsigned long long>(id),
                  Session()->GetPlayerData(id)->m_iBikeId);
    }
  }
  if (!Step("lobby countdown running", [&] { return Session()->GetLobbyEndTime() != 0; })) return 1;
  std::printf("lobby ends at %u\n", Session()->GetLobbyEndTime());
  // The race's listener is there before the start: the other copy's race
  // message may arrive as soon as this copy is racing.
  ONLINE::COnlineRaceSession race(*Session());
  PlayRaceInbox inbox;
  race.AddMessageListener(&inbox);
  if (m_walk) {
    // The lobby page's confirm: ready.
    if (!Step("the lobby page is live", [&] { return LobbyPage() && LobbyPage()->IsLive(); })) return 1;
    m_walk->Press("PCBTN_CONFIRM");
  } else {
    Session()->SetReady(true);
  }
  if (!Step("everybody is ready", [&] { return Session()->AreAllPlayersReady(); })) return 1;
  if (host && !m_o.signs.empty()) {
    // The standings spectators are sent: the host first, the guest second.
    m_manager->SetSnapshotSource([this](ONLINE::SpectatorSnapshot* s) {
      std::vector<NET::COLS_NetPlayer*> players;
      MM().GetPlayers(&players);
      uint8_t place = 2;
      for (NET::COLS_NetPlayer* p : players) {
        if (!p || p->IsSpectator() || s->m_uCount >= ONLINE::SpectatorSnapshot::MAX_ENTRIES) continue;
        ONLINE::RaceStandingEntry& e = s->m_aEntries[s->m_uCount++];
        e.m_uPlayerId = p->GetUID();
        e.m_uPosition = p->GetUID() == Session()->GetLocalPlayerId() ? 1 : place++;
      }
      return MM().GetState() == NET::MM_STATE_INGAME;
    });
  }
  if (host && m_walk) {
    // The lobby page's confirm again, now that everybody is ready: start
    // (unless the countdown has started the race already; a confirm then
    // would read as ready).
    if (!Session()->IsGameStarting() && !Session()->IsInGame()) m_walk->Press("PCBTN_CONFIRM");
  } else if (host) {
    Session()->StartGame();
  }
  bool arbitrated = false;
  if (!Step("race set up", [&] {
        arbitrated = arbitrated || MM().GetState() == NET::MM_STATE_ARBITRATING;
        return MM().GetState() == NET::MM_STATE_INGAME && Session()->GetPlayersInGame() >= m_o.players;
      }))
    return 1;
  if (arbitrated) std::printf("arbitrated\n");
  // The lobby page hands over to the race once the set-up is complete.
  if (m_walk) {
    if (!PageRaises("the lobby page goes to the race", "GOTO_RACE")) return 1;
    m_walk->Close();
  }
  Session()->SetupRace();
  WriteSign(m_o.signs, host ? "host.racing" : "guest.racing");

  if (m_o.raceTrack) {
    // The race's own session listener replaces this one.
    race.RemoveMessageListener(&inbox);
    OnlineRaceOptions ro;
    ro.track = m_o.raceTrack;
    ro.stallBeforeStart = m_o.stallBeforeStart;
    const OnlineRaceEnd end =
        RunOnlineRace(*Session(), ro, [&] { m_manager->Update(1.0f / 60.0f); }, [&] { return Expired(); });
    if (end == OnlineRaceEnd::kDropped) {
      // What the player is told: the manager's error, which the game shows
      // in its error dialog.
      const ONLINE::OnlineError error = m_manager->GetLastError();
      std::printf("error for the player (%u, %u)\n", error.kind, error.detail);
      m_manager->Logout();
      if (!Step("logged out", [&] { return m_system->GetState() == OnlineSvc::kOlsIdle; })) return 1;
      return error.kind != ONLINE::OLERR_NONE ? 0 : 1;
    }
    if (end != OnlineRaceEnd::kOver) {
      std::printf("FAILED: the online race\n");
      return 1;
    }
    std::printf("race over\n");
    // A rated race's host reports it at the race's end (a guest's report
    // counts for nothing and may be cut short by the host's end).
    if (m_o.account && host && m_competition->GetReportsQueued() == 0) {
      std::printf("FAILED: the race's end queued no statistics report\n");
      return 1;
    }
  } else if (!FakeRace(host, race, inbox)) {
    return 1;
  }
  if (!Step("race ended", [&] { return MM().GetState() == NET::MM_STATE_ENDED; })) return 1;
  // The report goes out on the service's worker: the copy stays until it
  // has (a copy that logs out at once would take it along).
  if (m_o.account && !m_o.raceTrack &&
      !Step("race report sent", [&] { return m_competition->GetTaskCount() <= m_tasksBeforeReport; }))
    return 1;
  // Leaving the results: the lobby page, opened again, says so itself.
  if (m_walk ? !OpenLobbyPage() : (Session()->LeaveResults(), false)) return 1;
  if (!Step("back in the lobby", [&] {
        return MM().GetState() == NET::MM_STATE_LOBBY &&
               Session()->GetInternalState() == ONLINE::SESSION_STATE_LOBBY && !Session()->IsInGame();
      }))
    return 1;
  if (host) WriteSign(m_o.signs, "host.back");
  // The guests (and a spectator) leave first; the host closes the session
  // after them.
  if (host && !Step("the guests left", [&] { return Session()->GetPlayerCount() == 1; })) return 1;
  return LeaveAndLogOut(m_system) ? 0 : 1;
}

bool OnlinePlay::FakeRace(bool host, ONLINE::COnlineRaceSession& race, PlayRaceInbox& inbox) {
  NET::BitStream mark(8);
  mark.WriteUInt8(76);
  mark.WriteUInt32(host ? 1u : 2u);
  race.SendSessionMessage(mark, INetRaceSession::kSessionChannel);
  const bool heard = Step("race message heard", [&] { return inbox.heardFrom != 0; });
  race.RemoveMessageListener(&inbox);
  if (!heard) return false;
  std::printf("heard from the %s\n", inbox.heardFrom == race.GetHostPlayerId() ? "host" : "guest");
  if (!m_o.signs.empty() && !Step("the spectator watched", [&] { return HasSign(m_o.signs, "spectator.watched"); }))
    return false;
  if (m_o.account) {
    // The places: the host won, the other racer second.
    std::vector<SNetRaceStatsLine> lines;
    for (uint32_t i = 0; i < Session()->GetPlayerCount(); ++i) {
      const uint64_t id = Session()->GetPlayerIdByIndex(i);
      if (Session()->IsPlayerSpectatorOrGone(id)) continue;
      SNetRaceStatsLine line;
      line.m_uPlayerId = id;
      line.m_iPosition = id == race.GetHostPlayerId() ? 1 : 2;
      line.m_iLaps = 1;
      line.m_fRaceTime = line.m_fBestLap = line.m_iPosition == 1 ? 60.0f : 61.5f;
      lines.push_back(line);
    }
    m_tasksBeforeReport = m_competition->GetTaskCount();
    race.SubmitStatistics(2, host, lines.data(), static_cast<int32_t>(lines.size()));
    std::printf("race reported with %zu places\n", lines.size());
    std::fflush(stdout);
  }
  race.EndGame();
  return true;
}

bool OnlinePlay::PageRaises(const char* what, const char* event) {
  return Step(what, [&] {
    for (std::string raised = m_walk->TakeRaised(); !raised.empty(); raised = m_walk->TakeRaised())
      if (ZEqualNoCase(raised.c_str(), event)) return true;
    return false;
  });
}

bool OnlinePlay::WalkToActionMenu() {
  if (!m_walk->Open("Menu\\mp_gamemode_sel.mwf", &OnlineViews::CreateOnlineView, "GOTO_ACTION_SEL") ||
      !Step("the game-mode page", [&] { return m_walk->IsShown(); }))
    return false;
  m_walk->Press("BTN_qrace");
  if (!PageRaises("quick race chosen", "GOTO_ACTION_SEL")) return false;
  return m_walk->Open("Menu\\ol_menu.mwf", &OnlineViews::MakeActionSel, "BTN_creats,GOTO_LOBBY,NOTHING_FOUND") &&
         Step("the action page", [&] { return m_walk->IsShown(); });
}

bool OnlinePlay::OpenLobbyPage() {
  return m_walk->Open("Menu\\mp_wroom_std.mwf", &OnlineViews::CreateOnlineView, "GOTO_RACE,GO_BACK,CONFIRM_LEAVE") &&
         Step("the lobby page", [&] { return m_walk->IsShown(); });
}

bool OnlinePlay::WalkToCreatedLobby() {
  if (!WalkToActionMenu()) return false;
  m_walk->Press("BTN_opt00");
  if (!PageRaises("create a match chosen", "BTN_creats")) return false;
  // The player's saved choice of the match's size: four places, so that a
  // spectator finds a free one while the two racers race (a spectator takes
  // a place like a racer; the page's own first value, two, would leave none).
  if (CKD_OLMatchOptions* saved = OnlineMenuDb::GetMatchOptions(OnlineMenuDb::kQuickCreate))
    saved->m_aiCurrent[CKD_OLMatchOptions::WORD_MAX_PLAYERS] = 4;
  if (!m_walk->Open("Menu\\mp_free_creates.mwf", &OnlineViews::MakeCreateMatchParams, "PCBTN_CONFIRM,GOTO_LOBBY") ||
      !Step("the creation page", [&] { return m_walk->IsShown(); }))
    return false;
  // The page's values as they stand; its confirm creates the match.
  m_walk->Press("PCBTN_CONFIRM");
  return PageRaises("the page created the match", "GOTO_LOBBY") && OpenLobbyPage();
}

bool OnlinePlay::WalkQuickMatchInto(const char* what, const std::function<bool()>& joined) {
  if (!WalkToActionMenu()) return false;
  m_walk->Press("BTN_opt02");
  uint32_t retryAt = 0;
  bool lobby = false;
  const bool found = Step("quick match found a lobby", [&] {
    for (std::string raised = m_walk->TakeRaised(); !raised.empty(); raised = m_walk->TakeRaised()) {
      if (raised == "GOTO_LOBBY") lobby = true;
      // Nothing found (yet): the player presses again a little later.
      if (raised == "NOTHING_FOUND") retryAt = pl::TickCount() + 500;
    }
    if (!lobby && m_events.quickMatchFailed && MM().GetState() == NET::MM_STATE_IDLE && !retryAt)
      retryAt = pl::TickCount() + 500;
    if (retryAt && pl::TickCount() - retryAt < 0x80000000u && MM().GetState() == NET::MM_STATE_IDLE) {
      retryAt = 0;
      m_events.quickMatchFailed = false;
      std::printf("no session yet, quick match again\n");
      m_walk->Press("BTN_opt02");
    }
    return lobby;
  });
  return found && OpenLobbyPage() && Step(what, joined);
}

int OnlinePlay::Watch() {
  // The race must run before the spectator comes: quick-matched into the
  // lobby it would race.
  if (!Step("the host races", [&] { return HasSign(m_o.signs, "host.racing"); })) return 1;
  auto watching = [&] {
    return Session() && Session()->GetInternalState() == ONLINE::SESSION_STATE_LOBBY && Session()->IsLocalSpectator();
  };
  if (!(m_walk ? WalkQuickMatchInto("watching as a spectator", watching)
               : QuickMatchInto("watching as a spectator", watching)))
    return 1;
  SnapshotCounter snapshots;
  Session()->AddListener(&snapshots);
  // The first snapshot answers the join, the next comes with the host's
  // periodic update.
  const bool watched = Step("two snapshots", [&] { return snapshots.count >= 2; });
  Session()->RemoveListener(&snapshots);
  if (!watched) return 1;
  for (uint32_t i = 0; i < Session()->GetPlayerCount(); ++i) {
    const uint64_t id = Session()->GetPlayerIdByIndex(i);
    if (id == Session()->GetLocalPlayerId()) continue;
    const ONLINE::RaceStandingEntry e = Session()->GetPlayerStanding(id);
    std::printf("watched the %s in place %u\n", id == Session()->GetHostPlayerId() ? "host" : "guest",
                e.m_bReceived ? e.m_uPosition : 0u);
  }
  if (CKD_ZVOLLobbyBase* lobby = LobbyPage()) {
    // The lobby page lists the racers in their places.
    lobby->Refresh();
    for (int row = 0; row < 2; ++row) {
      CKD_ZTextEntry name;
      if (lobby->Ranked().GetItemText(row, 1, name) && name.GetText())
        std::printf("the lobby page lists in place %d %s\n", row + 1, Narrow(name.GetText()).c_str());
    }
  }
  WriteSign(m_o.signs, "spectator.watched");
  if (!Step("the host is back in the lobby", [&] { return HasSign(m_o.signs, "host.back"); })) return 1;
  return LeaveAndLogOut(m_system) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // One line at a time: the step lines go to a file beside the traces on
  // stderr, and a log is read by the order of its lines.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  PlayOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "onlineplay: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--settings") o.settings = value();
    else if (a == "--state") o.state = value();
    else if (a == "--role") o.role = value();
    else if (a == "--nick") o.nick = value();
    else if (a == "--email") o.email = value();
    else if (a == "--account") o.account = true;
    else if (a == "--stall-before-start") o.stallBeforeStart = true;
    else if (a == "--race") o.raceTrack = argv[i + 1 < argc ? ++i : i];
    else if (a == "--signs") o.signs = value();
    else if (a == "--menus") o.menus = true;
    else if (a == "--players") o.players = static_cast<uint32_t>(std::atoi(value().c_str()));
    else if (a == "--limit") o.limit = static_cast<float>(std::atof(value().c_str()));
    else {
      std::fprintf(stderr, "onlineplay: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  if (o.settings.empty() || o.state.empty() || (o.role != "host" && o.role != "guest" && o.role != "spectator") ||
      o.nick.empty()) {
    std::fprintf(stderr, "onlineplay: --settings, --state, --role host|guest|spectator and --nick are needed\n");
    return 2;
  }
  if (o.role == "spectator" && (o.signs.empty() || o.raceTrack)) {
    std::fprintf(stderr, "onlineplay: a spectator needs --signs and watches the race of messages\n");
    return 2;
  }
  if (o.menus && o.raceTrack) {
    std::fprintf(stderr, "onlineplay: --menus walks the pages to the race of messages, not to --race\n");
    return 2;
  }
  std::getline(std::cin, o.password);
  // NET_TRACE=1 shows the matchmaker's diagnostic texts and the online
  // services' log, a line each.
  if (std::getenv("NET_TRACE")) {
    NET::SetNetTraceHook([](const char* text) { std::fputs(text, stderr); });
    OnlineSvc::OlsSetLogSink([](const char* text) {
      const size_t n = std::strlen(text);
      std::fprintf(stderr, n && text[n - 1] == '\n' ? "%s" : "%s\n", text);
    });
  }
  OnlinePlay play(o);
  return play.Run();
}
