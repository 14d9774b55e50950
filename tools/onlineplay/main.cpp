// onlineplay: one copy of the game's online play without screens. It logs
// in to the online service named by a settings file, then as host creates
// a quick-race match, or as guest quick-matches into one; in the lobby it
// gets ready, the host starts once everybody is; in the race each copy
// sends a race message over the session and waits for the other's; then
// the race ends, both leave the results, are back in the lobby, leave and
// log out. Every step prints one line and has a deadline.
//
//   onlineplay --settings FILE --state DIR --role host|guest --nick NICK
//              --email EMAIL [--account] [--race TRACK] [--players N]
//              [--limit SECONDS] [--stall-before-start]
// --race runs the game's online race (one lap on TRACK of the sample
// database, from the game's folder) instead of one message each way.
// --stall-before-start (a guest with --race) stalls when the host's start
// times arrive until past the start moment, as a machine stalled while
// loading; the race drops it, and it prints the error its player is told.
// --account logs in with the service account: every race is then rated
// (arbitrated before its start, reported at its end to the competition
// service); without it the copy plays accountless and unrated.
// The password is read from standard input (one line).
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "gamelib/files/saves/Profiles.h"
#include "gamelib/net/matchmaking/COLS_NetMatchMaker.h"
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
#include "gamelib/onlineservices/util/OlsUniqueId.h"
#include "OnlineRace.h"
#include "pl/thread.h"
#include "pl/time.h"

namespace {

struct PlayOptions {
  std::string settings, state, role, nick, email, password;
  uint32_t players = 2;
  bool account = false;
  bool stallBeforeStart = false;
  const char* raceTrack = nullptr;  // a real race on this track
  float limit = 60.0f;
};

// Hears the manager's events (login result, lobby ready).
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
      pl::SleepMs(5);
    }
    std::printf("%s\n", what);
    std::fflush(stdout);
    return true;
  }

  int Run();

 private:
  bool Expired() const { return pl::TickCount() - m_begin > static_cast<uint32_t>(m_o.limit * 1000.0f); }
  ONLINE::OnlineSessionBase* Session() const { return m_manager->GetSession(); }
  NET::INetMatchMaker& MM() const { return *m_manager->GetMatchMaker(); }

  PlayOptions m_o;
  uint32_t m_begin;
  ONLINE::CKD_OnlineManager* m_manager = nullptr;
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
  OnlineSvc::COLS_System* system = OnlineSvc::COLS_System::GetInstance();
  if (!system) return 2;
  ONLINE::SetOnlineTrackNames({"Harbour", "Quarry", "Dunes"});

  int rc = 1;
  {
    OnlineSvc::COLS_MatchMakerLink link(system, settings.gamePort);
    // As the game does at start-up: a search asks the service's list for
    // the registered keys, and a session that cannot be queried directly
    // is known by those values alone.
    link.RegisterSessionKeys();
    // Rated races: arbitration and reports through the competition
    // service. It outlives the manager; the system's worker steps it.
    std::unique_ptr<OnlineSvc::COLS_CompetitionLink> competition;
    if (m_o.account) competition.reset(new OnlineSvc::COLS_CompetitionLink(system));
    m_manager = ONLINE::CKD_OnlineManager::CreateInstance(
        [&](NET::UGNetworkManager& transport) {
          auto* mm = new NET::COLS_NetMatchMaker(link, &transport, nullptr, competition.get());
          mm->SetReportNames(ONLINE::MakeReportNames());
          return std::unique_ptr<NET::INetMatchMaker>(mm);
        }, system);
    CKD_PCProfile profile;
    profile.SetAccount(m_o.nick.c_str(), m_o.email.c_str(), m_o.password.c_str());
    m_manager->SetProfile(&profile);
    PlayEvents events;
    m_manager->AddListener(&events);
    rc = [&]() -> int {
      const ONLINE::OnlineError start = m_o.account ? m_manager->StartLogin() : m_manager->StartAnonymousLogin();
      if (start.kind != ONLINE::OLERR_NONE) {
        std::printf("FAILED login start (%u, %u)\n", start.kind, start.detail);
        return 1;
      }
      if (!Step("logged in", [&] { return events.loggedIn || events.loginError; }) || events.loginError) return 1;

      const bool host = m_o.role == "host";
      if (host) {
        ONLINE::MatchData m;
        m.m_uMatchType = 1;
        m.m_iPublicSlots = 4;
        m.m_iGameMode = ONLINE::GAMEMODE_OL_QUICKRACE;
        m.m_oVariable = ONLINE::VariableMatchData{1, 0, 2};
        m_manager->CreateMatch(m);
      } else {
        m_manager->QuickMatch(1, ONLINE::GAMEMODE_OL_QUICKRACE);
      }
      uint32_t retryAt = 0;
      if (!Step("in the lobby", [&] {
            if (events.quickMatchFailed && MM().GetState() == NET::MM_STATE_IDLE) {
              events.quickMatchFailed = false;
              retryAt = pl::TickCount() + 500;
            }
            if (retryAt && pl::TickCount() - retryAt < 0x80000000u && MM().GetState() == NET::MM_STATE_IDLE) {
              retryAt = 0;
              std::printf("no session yet, quick match again\n");
              m_manager->QuickMatch(1, ONLINE::GAMEMODE_OL_QUICKRACE);
            }
            return Session() && Session()->GetInternalState() == ONLINE::SESSION_STATE_LOBBY &&
                   m_manager->GetWaitState() == ONLINE::WAIT_NONE;
          }))
        return 1;
      if (!Step("everybody is here", [&] { return Session() && Session()->GetPlayerCount() >= m_o.players; }))
        return 1;
      std::printf("match laps %d track %s\n", Session()->GetMatchData()->GetLaps(),
                  ONLINE::GetTrackName(Session()->GetMatchData()->GetTrack()));
      if (!Step("lobby countdown running", [&] { return Session()->GetLobbyEndTime() != 0; })) return 1;
      std::printf("lobby ends at %u\n", Session()->GetLobbyEndTime());
      // The race's listener is there before the start: the other copy's
      // race message may arrive as soon as this copy is racing.
      ONLINE::COnlineRaceSession race(*Session());
      PlayRaceInbox inbox;
      race.AddMessageListener(&inbox);
      Session()->SetReady(true);
      if (!Step("everybody is ready", [&] { return Session()->AreAllPlayersReady(); })) return 1;
      if (host) Session()->StartGame();
      bool arbitrated = false;
      if (!Step("race set up", [&] {
            arbitrated = arbitrated || MM().GetState() == NET::MM_STATE_ARBITRATING;
            return MM().GetState() == NET::MM_STATE_INGAME && Session()->GetPlayersInGame() >= m_o.players;
          }))
        return 1;
      if (arbitrated) std::printf("arbitrated\n");
      Session()->SetupRace();

      if (m_o.raceTrack) {
        // The race's own session listener replaces this one.
        race.RemoveMessageListener(&inbox);
        OnlineRaceOptions ro;
        ro.track = m_o.raceTrack;
        ro.stallBeforeStart = m_o.stallBeforeStart;
        const OnlineRaceEnd end =
            RunOnlineRace(*Session(), ro, [&] { m_manager->Update(1.0f / 60.0f); }, [&] { return Expired(); });
        if (end == OnlineRaceEnd::kDropped) {
          // What the player is told: the manager's error, which the game
          // shows in its error dialog.
          const ONLINE::OnlineError error = m_manager->GetLastError();
          std::printf("error for the player (%u, %u)\n", error.kind, error.detail);
          m_manager->Logout();
          if (!Step("logged out", [&] { return system->GetState() == OnlineSvc::kOlsIdle; })) return 1;
          return error.kind != ONLINE::OLERR_NONE ? 0 : 1;
        }
        if (end != OnlineRaceEnd::kOver) {
          std::printf("FAILED: the online race\n");
          return 1;
        }
        std::printf("race over\n");
      } else {
        // The race: one message each way over the session.
        NET::BitStream mark(8);
        mark.WriteUInt8(76);
        mark.WriteUInt32(host ? 1u : 2u);
        race.SendSessionMessage(mark, INetRaceSession::kSessionChannel);
        const bool heard = Step("race message heard", [&] { return inbox.heardFrom != 0; });
        race.RemoveMessageListener(&inbox);
        if (!heard) return 1;
        std::printf("heard from the %s\n", inbox.heardFrom == race.GetHostPlayerId() ? "host" : "guest");
        race.EndGame();
      }
      if (!Step("race ended", [&] { return MM().GetState() == NET::MM_STATE_ENDED; })) return 1;
      Session()->LeaveResults();
      if (!Step("back in the lobby", [&] {
            return MM().GetState() == NET::MM_STATE_LOBBY &&
                   Session()->GetInternalState() == ONLINE::SESSION_STATE_LOBBY && !Session()->IsInGame();
          }))
        return 1;
      // The guests leave first; the host closes the session after them.
      if (host && !Step("the guests left", [&] { return Session()->GetPlayerCount() == 1; })) return 1;
      Session()->Leave();
      if (!Step("left", [&] { return MM().GetState() == NET::MM_STATE_IDLE; })) return 1;
      // A rated race's report goes out on the service's worker; logging out
      // first would drop it.
      if (competition && !Step("reports sent", [&] { return competition->GetReportTaskCount() == 0; })) return 1;
      m_manager->Logout();
      if (!Step("logged out", [&] { return system->GetState() == OnlineSvc::kOlsIdle; })) return 1;
      return 0;
    }();
    m_manager->RemoveListener(&events);
    ONLINE::CKD_OnlineManager::DestroyInstance();
  }
  OnlineSvc::COLS_System::DestroyInstance();
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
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
    else if (a == "--players") o.players = static_cast<uint32_t>(std::atoi(value().c_str()));
    else if (a == "--limit") o.limit = static_cast<float>(std::atof(value().c_str()));
    else {
      std::fprintf(stderr, "onlineplay: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  if (o.settings.empty() || o.state.empty() || (o.role != "host" && o.role != "guest") || o.nick.empty()) {
    std::fprintf(stderr, "onlineplay: --settings, --state, --role host|guest and --nick are needed\n");
    return 2;
  }
  std::getline(std::cin, o.password);
  // NET_TRACE=1 shows the matchmaker's diagnostic texts.
  if (std::getenv("NET_TRACE")) NET::SetNetTraceHook([](const char* text) { std::fputs(text, stderr); });
  OnlinePlay play(o);
  return play.Run();
}
