/*
 * Builds online play in layers and hands the shell an adapter over the game's online manager.
 * RegisterOnlinePlay loads the settings and registers the create and destroy functions;
 * CreateOnlinePlay later reads those same settings from the shared static parts. Creation goes
 * from the system to the links, the manager, the statistics reader, the services slot and last the
 * adapter. Destruction has its own order, since the objects hold plain pointers and references to
 * one another.
 */
#include "gamelib/shell/adapters/OnlinePlayStart.h"

#include <memory>

#include "gamelib/net/matchmaking/COLS_NetMatchMaker.h"
#include "gamelib/online/CKD_OnlineManager.h"
#include "gamelib/onlineservices/COLS_System.h"
#include "gamelib/onlineservices/OnlineSettings.h"
#include "gamelib/net/matchmaking/COLS_Stats.h"
#include "gamelib/online/OnlineStatsIds.h"
#include "gamelib/onlineservices/link/COLS_CompetitionLink.h"
#include "gamelib/onlineservices/link/COLS_MatchMakerLink.h"
#include "gamelib/onlineservices/link/COLS_StatsStorageLink.h"
#include "gamelib/shell/adapters/CKD_OnlineManagerAdapter.h"
#include "gamelib/online/OnlineTracks.h"
#include "gamelib/shell/adapters/IKD_OnlineServices.h"
#include "gamelib/shell/adapters/OnlineManagerLink.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"

namespace Shell {

namespace {

// Goes both to the settings' Apply and to the system's creation, so the two work under the same
// name.
constexpr const char* kOnlineGameName = "qrb09pc";

// What the boot's master-database step registers with online play: the
// session keys on the matchmaker's link, the custom keys on the system and
// the track names that match data carries (refused until they are known).
class COnlinePlayServices : public IKD_OnlineServices {
 public:
  // The link is borrowed. It is set to null before the link is destroyed, and RegisterSessionKeys
  // then does nothing.
  void SetLink(OnlineSvc::COLS_MatchMakerLink* link) { m_poLink = link; }
  bool HasOnlineSession() override { return ONLINE::CKD_OnlineManager::GetInstance() != nullptr; }
  void RegisterSessionKeys() override {
    if (m_poLink) m_poLink->RegisterSessionKeys();
  }
  void RegisterCustomServerKey(const char* name, int32_t type) override {
    if (OnlineSvc::COLS_System* system = OnlineSvc::COLS_System::GetInstance())
      system->RegisterCustomServerKey(name, type);
  }
  void MapTrackName(const char* onlineName, int32_t index) override { ONLINE::MapTrackName(onlineName, index); }

 private:
  OnlineSvc::COLS_MatchMakerLink* m_poLink = nullptr;
};

// Everything that must live from creation to destruction, plus the flags that tell what was made
// or installed here and so has to be undone.
struct SOnlinePlayParts {
  OnlineSvc::OnlineSettings settings;
  std::unique_ptr<OnlineSvc::COLS_MatchMakerLink> link;
  // The leaderboard reader's storage; it outlives the reader's requests.
  std::unique_ptr<OnlineSvc::COLS_StatsStorageLink> statsLink;
  // Rated races: arbitration and reports. It outlives the system, whose
  // worker steps it.
  std::unique_ptr<OnlineSvc::COLS_CompetitionLink> competition;
  // Held by value in the static parts, so the address put into the neighbours' slot stays valid
  // while it is installed.
  COnlinePlayServices services;
  IKD_OnlineServices* previousServices = nullptr;
  bool servicesInstalled = false;
  bool systemMade = false;
};

SOnlinePlayParts& OnlinePlayParts() {
  static SOnlinePlayParts parts;
  return parts;
}

// Also serves as the clean-up of a half-finished creation: with a null manager and unset flags
// each step does nothing for a part that was not made.
void DestroyOnlinePlay(IKD_OnlineManager* manager) {
  SOnlinePlayParts& parts = OnlinePlayParts();
  // The flow's adapter first, then the manager it watches, then what the
  // manager's matchmaker spoke through.
  if (parts.statsLink) parts.statsLink->Attach(nullptr);
  // This deletes the adapter only; the online manager behind it is a singleton and goes with
  // DestroyInstance below.
  delete manager;
  if (parts.servicesInstalled) Neighbours().online = parts.previousServices;
  parts.servicesInstalled = false;
  parts.services.SetLink(nullptr);
  ONLINE::CKD_OnlineManager::DestroyInstance();
  parts.link.reset();
  // A system that already existed when creation began belongs to someone else and is left running.
  if (parts.systemMade) OnlineSvc::COLS_System::DestroyInstance();
  parts.systemMade = false;
  parts.statsLink.reset();
  parts.competition.reset();
}

// Answers a new adapter that DestroyOnlinePlay deletes, or null when the system or the manager
// cannot be had.
IKD_OnlineManager* CreateOnlinePlay() {
  SOnlinePlayParts& parts = OnlinePlayParts();
  if (!OnlineSvc::COLS_System::GetInstance()) {
    OnlineSvc::COLS_System::Create(kOnlineGameName, parts.settings.gameSecretKey.c_str(), 2556, 11770, 0x20000000, 0);
    // Success is judged by whether an instance now exists, and only then does the system count as
    // made here.
    parts.systemMade = OnlineSvc::COLS_System::GetInstance() != nullptr;
  }
  OnlineSvc::COLS_System* system = OnlineSvc::COLS_System::GetInstance();
  if (!system) return nullptr;
  parts.link.reset(new OnlineSvc::COLS_MatchMakerLink(system, parts.settings.gamePort));
  OnlineSvc::COLS_MatchMakerLink& link = *parts.link;
  parts.competition.reset(new OnlineSvc::COLS_CompetitionLink(system));
  OnlineSvc::COLS_CompetitionLink* competition = parts.competition.get();
  ONLINE::CKD_OnlineManager* manager = ONLINE::CKD_OnlineManager::CreateInstance(
      [&link, competition, &parts](NET::UGNetworkManager& transport) {
        // The transport takes seconds while the manager below takes milliseconds: a setting of 10
        // is passed as 10 here and as 10000 there.
        transport.SetSilenceTimeoutSec(parts.settings.peerTimeoutSeconds);
        auto* mm = new NET::COLS_NetMatchMaker(link, &transport, nullptr, competition);
        // Reports name the game's tables and keys.
        mm->SetReportNames(ONLINE::MakeReportNames());
        return std::unique_ptr<NET::INetMatchMaker>(mm);
      },
      system);
  if (!manager) {
    // Frees the two links and a system made above; the services slot has not been touched yet, so
    // it keeps its value.
    DestroyOnlinePlay(nullptr);
    return nullptr;
  }
  manager->SetLobbyCountdownMs(parts.settings.lobbyCountdownSeconds * 1000);
  manager->SetPeerTimeoutMs(parts.settings.peerTimeoutSeconds * 1000);
  // Leaderboards: the statistics reader over the service's storage, its
  // steps on the service's worker.
  parts.statsLink.reset(new OnlineSvc::COLS_StatsStorageLink(system));
  std::unique_ptr<NET::COLS_Stats> reader(new NET::COLS_Stats(*parts.statsLink));
  for (uint32_t table : {ONLINE::STATS_TABLE_PLAYER, ONLINE::STATS_TABLE_GAME, ONLINE::STATS_TABLE_TEAM})
    reader->AddStatTable(table, ONLINE::GetStatsTableName(table));
  reader->SetCompFunctions(ONLINE::MakeStatsNames());
  // Attached while the local pointer still owns the reader; after the move below, reader.get()
  // would give null. Destruction detaches it before the manager goes.
  parts.statsLink->Attach(reader.get());
  manager->SetStatsReader(std::move(reader));
  parts.services.SetLink(&link);
  // Saved so that destruction can put back whatever the slot held, null included.
  parts.previousServices = Neighbours().online;
  Neighbours().online = &parts.services;
  parts.servicesInstalled = true;
  return new CKD_OnlineManagerAdapter(*manager);
}

}  // namespace

bool RegisterOnlinePlay() {
  SOnlinePlayParts& parts = OnlinePlayParts();
  const std::string path = OnlineSvc::OnlineSettings::DefaultPath();
  // The checks run left to right, so nothing is loaded from an empty path and nothing is applied
  // from a failed load. On failure no maker is registered.
  if (path.empty() || !parts.settings.Load(path) || !parts.settings.Apply(kOnlineGameName)) return false;
  SetOnlineManagerMaker({&CreateOnlinePlay, &DestroyOnlinePlay});
  return true;
}

}  // namespace Shell
