// ONLINE::OnlineManagerBase: the one object through which the game plays
// online. It owns the matchmaker and, while the player is in a match, the
// current online session; it hears every matchmaker notification and turns
// them into a wait state for the online screens, a last error (kind,
// detail) with a gate towards the game flow, and the rich-presence text.
// It logs the player in through the online-service system and quick-
// matches, hosts and searches through the matchmaker. Stepped once a
// frame on the main thread.
//
// Error kinds: 23 none, 24 login, 26 join, 28 host lost, 29 host alone,
// 30 matchmaker. Listener events: (21, 3) logged in, (24, detail) a login
// the service ended, (0, 0) hosting, (1, 0) a joined lobby is ready,
// (3, reason) a quick match failed or found nothing, (4, 0) leaving,
// (5, 0) search results.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "gamelib/net/matchmaking/INetMatchMaker.h"
#include "gamelib/net/matchmaking/NetSessionFormats.h"
#include "gamelib/online/MatchData.h"
#include "gamelib/online/SpectatorSnapshot.h"
#include "libs/genericlib/IObject.h"

class CKD_OLBaseViewHelper;
class CKD_OLOverprintHolder;
class OLOverprint;
class CKD_Profile;
class CKD_ZPlayer;
namespace OnlineSvc {
class COLS_System;
}
namespace NET {
class CNetStatsManagerBase;
}

namespace ONLINE {

class OnlineSessionBase;
class CKD_OnlineSearchManager;
class OnlineStatsHelper;
class StatsReadingHelper;
class StatsWritingHelper;
using StatsReadingHelperPtr = std::shared_ptr<StatsReadingHelper>;

enum EOnlineErrorKind : uint32_t {
  OLERR_NONE = 23,
  OLERR_LOGIN = 24,
  OLERR_JOIN = 26,
  OLERR_HOST_LOST = 28,
  OLERR_HOST_ALONE = 29,
  OLERR_MATCHMAKER = 30,
};

enum EWaitState : uint32_t {
  WAIT_NONE = 0,
  WAIT_CREATING = 2,
  WAIT_JOINING = 3,
  WAIT_SEARCHING = 4,
  WAIT_RACE_START = 5,
  WAIT_RACE_SETUP = 6,
  WAIT_LEAVING = 8,
};

struct OnlineError {
  uint32_t kind = OLERR_NONE;
  uint32_t detail = 0;
};

class OnlineManagerBase : public IObject, public NET::CNetMatchMakingCallback {
 public:
  // matchmaker: owned; initialised here with this manager as callback.
  // system: the online-service system (kept, not owned; null in tests that
  // log the matchmaker in themselves).
  OnlineManagerBase(std::unique_ptr<NET::INetMatchMaker> matchmaker, OnlineSvc::COLS_System* system);
  ~OnlineManagerBase() override;
  OnlineManagerBase(const OnlineManagerBase&) = delete;
  OnlineManagerBase& operator=(const OnlineManagerBase&) = delete;

  // ---- frame and life
  void Update(float seconds);
  void SetProfile(const CKD_Profile* profile) { m_pProfile = profile; }
  const CKD_Profile* GetProfile() const { return m_pProfile; }
  OnlineError StartLogin();
  // A login without a service account (the machine's own id): lobbies and
  // races work, rated races do not. Heard back as StartLogin's is.
  OnlineError StartAnonymousLogin();
  // The matchmaker's login with the current profile (after the service's).
  bool LoginMatchMaker();
  void Logout();
  void OnEvent(IObject* source, int32_t event, int32_t value) override;

  // ---- matches
  int QuickMatch(int32_t matchType, int32_t gameMode);
  void CreateMatch(const MatchData& matchData);
  void AbortQuickJoin();
  void DestroySession();
  static int32_t GameTypeOf(int32_t gameMode);

  // ---- views
  NET::INetMatchMaker* GetMatchMaker() const { return m_pMatchMaker.get(); }
  OnlineSessionBase* GetSession() const { return m_pSession.get(); }
  CKD_OnlineSearchManager* GetSearchManager() const { return m_pSearch.get(); }
  // ---- leaderboards: reads queue and run one at a time; a failed read
  // raises the matchmaker error 9.
  void SetStatsReader(std::unique_ptr<NET::CNetStatsManagerBase> reader);
  void QueueStatsRead(const StatsReadingHelperPtr& helper);
  // Hands a race's report to the matchmaker; false when there is nothing
  // to write or the matchmaker refused it (an unrated race).
  bool SubmitStats(const StatsWritingHelper& helper);
  OnlineStatsHelper* GetStatsHelper() const { return m_pStats.get(); }
  const NET::COLS_NetSessionCreateFormat& GetCreateFormat() const { return m_oCreateFormat; }
  const NET::COLS_NetSessionQueryFormat& GetQueryFormat() const { return m_oQueryFormat; }
  uint32_t GetWaitState() const { return m_uWaitState; }
  void SetWaitState(uint32_t state);
  // The lobby's countdown to the automatic start, in milliseconds (the
  // host's is the one that counts; the online settings may give another).
  static constexpr uint32_t kDefaultLobbyCountdownMs = 20000;
  uint32_t GetLobbyCountdownMs() const { return m_uLobbyCountdownMs; }
  void SetLobbyCountdownMs(uint32_t ms) { m_uLobbyCountdownMs = ms; }
  // How long a silent peer is waited for, in milliseconds (the online
  // settings' peer time-out; 0: the transport's own default).
  uint32_t GetPeerTimeoutMs() const { return m_uPeerTimeoutMs; }
  void SetPeerTimeoutMs(uint32_t ms) { m_uPeerTimeoutMs = ms; }
  int32_t GetLobbyOrigin() const { return m_iLobbyOrigin; }
  void SetLobbyOrigin(int32_t origin) { m_iLobbyOrigin = origin; }
  const std::u16string& GetRichPresenceText() const { return m_oPresence; }
  // Maps a text key to its text (the menus' table); the key itself without.
  void SetTextLookup(std::function<std::u16string(const char*)> lookup) { m_fnText = std::move(lookup); }

  // The running race's standings for spectators: fills the snapshot's
  // entries and count, false while no race runs.
  using SnapshotSource = std::function<bool(SpectatorSnapshot*)>;
  void SetSnapshotSource(SnapshotSource source) { m_fnSnapshot = std::move(source); }
  const SnapshotSource& GetSnapshotSource() const { return m_fnSnapshot; }

  // ---- the online screens' wait overlay (kept loaded in the menu player
  // set here; made and loaded on first use)
  void SetMenuPlayer(CKD_ZPlayer* player) { m_poMenuPlayer = player; }
  CKD_OLBaseViewHelper* GetViewHelper();
  // Unloads the overlay (before the menu player goes).
  void ReleaseViewHelper();
  // The overlay page over online races: loaded from the movie set here
  // once logged in (with a menu player), unloaded at logout.
  void SetOverprintMovie(const char* name) { m_sOverprintMovie = name ? name : ""; }
  bool LoadOverprint();
  OLOverprint* GetOverprint() const;

  // ---- errors
  virtual void SetError(uint32_t kind, uint32_t detail);
  OnlineError GetLastError();
  void ResetErrors();
  bool HasMatchmakerError() const { return m_oMatchmakerError.kind != OLERR_NONE; }
  bool HasSessionError() const;
  // Any of the three: the matchmaker's, the general one or the session's.
  bool HasError() const { return HasMatchmakerError() || m_oGeneralError.kind != OLERR_NONE || HasSessionError(); }

  // ---- the matchmaker's callback
  void OnPlayerJoined(NET::COLS_NetPlayer* player) override;
  void OnPlayerLeft(NET::COLS_NetPlayer* player) override;
  void OnClientUpdated(NET::COLS_NetPlayer* player) override;
  void OnStateChanged(int32_t state, int32_t flag) override;
  void OnError(uint32_t code, uint32_t reason) override;
  void OnDisconnected(uint32_t code, uint32_t reason) override;
  void OnMessage(const uint8_t* data, uint32_t length, NET::COLS_NetPlayer* player) override;
  void OnPlayerTalkingChanged(NET::COLS_NetPlayer* player) override;
  void OnPlayerVoiceChanged(NET::COLS_NetPlayer* player) override;

 protected:
  virtual void UpdateHook(float) {}
  virtual std::unique_ptr<OnlineSessionBase> CreateSessionObject();
  virtual void FillCreateFormat(const MatchData& matchData);
  virtual void SetRichPresence(int32_t status, const char* key);
  void RecordError(uint32_t kind, uint32_t detail);
  void CreateSession();
  // The session was made, or is about to go.
  virtual void OnSessionCreated(OnlineSessionBase*) {}
  virtual void OnSessionDestroying(OnlineSessionBase*) {}

  NET::COLS_NetSessionCreateFormat m_oCreateFormat;
  NET::COLS_NetSessionQueryFormat m_oQueryFormat;
  std::unique_ptr<CKD_OnlineSearchManager> m_pSearch;
  std::unique_ptr<OnlineStatsHelper> m_pStats;
  OnlineError m_oMatchmakerError;
  OnlineError m_oGeneralError;
  uint32_t m_uWaitState = WAIT_NONE;
  static constexpr uint32_t kStallLogMs = 2000;
  uint32_t m_uLastUpdateMs = 0;  // pl::TickCount of the last Update
  uint32_t m_uLobbyCountdownMs = kDefaultLobbyCountdownMs;
  uint32_t m_uPeerTimeoutMs = 0;
  int32_t m_iLastMatchmakerState = 0;
  int32_t m_iLobbyOrigin = 0;
  std::unique_ptr<NET::INetMatchMaker> m_pMatchMaker;
  std::unique_ptr<OnlineSessionBase> m_pSession;
  MatchDataPtr m_pPendingMatchData;
  OnlineSvc::COLS_System* m_pSystem;
  const CKD_Profile* m_pProfile = nullptr;
  bool m_bListeningToSystem = false;
  std::u16string m_oPresence;
  std::function<std::u16string(const char*)> m_fnText;
  SnapshotSource m_fnSnapshot;
  CKD_ZPlayer* m_poMenuPlayer = nullptr;
  std::unique_ptr<CKD_OLBaseViewHelper> m_pViewHelper;
  std::unique_ptr<CKD_OLOverprintHolder> m_pOverprint;
  std::string m_sOverprintMovie;
};

}  // namespace ONLINE
