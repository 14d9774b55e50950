/*
 * Runs online play from the matchmaker's callbacks: state changes create, advance and destroy the
 * one current session, and player events and messages are passed on to it while it exists.
 * Creating or joining a match only starts a request; the session is made when the matchmaker
 * reports the lobby, and m_pPendingMatchData carries the configuration across that gap. Login goes
 * to the online service first, whose logged-in event then logs the matchmaker in. Errors are held
 * for the matchmaker, in general and in the session until GetLastError returns one and clears them
 * all. Update drives the service, matchmaker, session and statistics in that order.
 */
#include "gamelib/online/OnlineManagerBase.h"

#include "gamelib/online/EloStatsHelper.h"
#include "gamelib/online/OnlineStatsHelper.h"

#include "gamelib/files/saves/Profiles.h"
#include "gamelib/net/matchmaking/COLS_NetPlayer.h"
#include "gamelib/net/matchmaking/NetMatchMakingTypes.h"
#include "gamelib/online/CKD_OnlineSearchManager.h"
#include "gamelib/online/OnlineLog.h"
#include "gamelib/online/OnlineSessionBase.h"
#include "gamelib/online/OnlineTracks.h"
#include "gamelib/online/screens/CKD_OLBaseViewHelper.h"
#include "gamelib/online/screens/CKD_OLOverprintHolder.h"
#include "gamelib/online/screens/OLOverprint.h"
#include "gamelib/onlineservices/COLS_System.h"
#include "pl/time.h"

namespace ONLINE {

namespace {

void ManagerAddInt(NET::NetAttributes* format, const char* name, int32_t value) {
  NET::NetAttribute a;
  a.SetInt(value);
  format->Set(name, a);
}

}  // namespace

OnlineManagerBase::OnlineManagerBase(std::unique_ptr<NET::INetMatchMaker> matchmaker, OnlineSvc::COLS_System* system)
    : m_pMatchMaker(std::move(matchmaker)), m_pSystem(system) {
  if (m_pMatchMaker) {
    // Stored before Init receives this object, because OnStateChanged compares each new state with
    // the last one.
    m_iLastMatchmakerState = m_pMatchMaker->GetState();
    m_pMatchMaker->Init(this, 8);
  }
  m_pSearch.reset(new CKD_OnlineSearchManager(m_pMatchMaker.get()));
  m_pStats.reset(new OnlineStatsHelper());
  m_pStats->AddListener(this);
}

// The order matters. The session goes first, while the overprint that DestroySession clears still
// exists, and the search manager, which was given the raw matchmaker pointer, goes before Uninit.
// Overrides in a derived class no longer run from here, as that part of the object is already
// gone.
OnlineManagerBase::~OnlineManagerBase() {
  if (m_bListeningToSystem && m_pSystem) m_pSystem->RemoveListener(this);
  DestroySession();
  m_pSearch.reset();
  m_pStats->RemoveListener(this);
  m_pStats.reset();
  if (m_pMatchMaker) m_pMatchMaker->Uninit();
  m_pOverprint.reset();
  m_pViewHelper.reset();
}

// Init is tried again on each call while the helper reports itself uninitialised, so a call that
// came too early does not spoil the later ones.
CKD_OLBaseViewHelper* OnlineManagerBase::GetViewHelper() {
  if (!m_pViewHelper) m_pViewHelper.reset(new CKD_OLBaseViewHelper(CKD_OLBaseViewHelper::kWaitMovie, this));
  if (!m_pViewHelper->IsInitialised()) m_pViewHelper->Init(m_poMenuPlayer);
  return m_pViewHelper.get();
}

void OnlineManagerBase::ReleaseViewHelper() {
  m_pOverprint.reset();
  m_pViewHelper.reset();
}

// Returns false without a menu player or a movie name. OnEvent ignores the result, so a login goes
// on without an overprint.
bool OnlineManagerBase::LoadOverprint() {
  if (!m_poMenuPlayer || m_sOverprintMovie.empty()) return false;
  if (!m_pOverprint) m_pOverprint.reset(new CKD_OLOverprintHolder());
  return m_pOverprint->Load(m_poMenuPlayer, m_sOverprintMovie.c_str(), this);
}

OLOverprint* OnlineManagerBase::GetOverprint() const { return m_pOverprint ? m_pOverprint->GetOverprint() : nullptr; }

void OnlineManagerBase::Update(float seconds) {
  // A long gap between two frames is a stall of this copy (a synchronous
  // load): its peers heard nothing from it meanwhile.
  const uint32_t now = pl::TickCount();
  // The time is 0 before the first frame, which therefore never counts as a stall. The unsigned
  // difference survives a wrap of the tick counter: from 0xFFFFFFF0 to 0x10 gives 32 ms.
  if (m_uLastUpdateMs && m_pSession && now - m_uLastUpdateMs >= kStallLogMs)
    OnlineLog("CKD_OnlineManager: %u ms since the last frame\n", now - m_uLastUpdateMs);
  m_uLastUpdateMs = now;
  if (m_pSystem) m_pSystem->Update();
  if (m_pMatchMaker) m_pMatchMaker->Frame(seconds);
  // Tested only now, because a state change reported during Frame can create or destroy the
  // session.
  if (m_pSession) m_pSession->Update(seconds);
  m_pStats->Update(seconds);
  UpdateHook(seconds);
}

void OnlineManagerBase::SetStatsReader(std::unique_ptr<NET::CNetStatsManagerBase> reader) {
  m_pStats->SetReader(std::move(reader));
}

void OnlineManagerBase::QueueStatsRead(const StatsReadingHelperPtr& helper) {
  // The local player's profile: the service's login, else the matchmaker's.
  uint64_t local = m_pSystem ? m_pSystem->GetProfileId() : 0;
  // An id of 0 stands for no login. If the matchmaker has no local player either, the read is
  // still queued, with 0 as the local profile.
  if (!local && m_pMatchMaker)
    if (NET::COLS_NetPlayer* player = m_pMatchMaker->GetLocalPlayer()) local = player->GetUID();
  m_pStats->SetLocalProfileId(local);
  m_pStats->Queue(helper);
}

// Sends the helper's tables as one write. For an EloStatsHelper that is the game table, followed
// by the riders' table on the machine that built rows. The first table decides whether there is
// anything to send. The tables live in a local vector, so the pointer given to WriteStats is good
// only until this method returns.
bool OnlineManagerBase::SubmitStats(const StatsWritingHelper& helper) {
  std::vector<NET::CLeaderboardWriteFmt> writes;
  StatsReportData data;
  helper.CollectWrites(&writes, &data);
  if (writes.empty() || writes.front().GetNumRows() == 0) {
    OnlineLog("No statistic to write\n");
    return false;
  }
  if (!m_pMatchMaker) return false;
  return m_pMatchMaker->WriteStats(writes.data(), static_cast<uint32_t>(writes.size()), data.rows,
                                   data.disconnection ? 1u : 0u);
}

void OnlineManagerBase::SetWaitState(uint32_t state) {
  if (state != m_uWaitState) OnlineLog("CKD_OnlineManager::SetWaitState old=%u  new=%u\n", m_uWaitState, state);
  m_uWaitState = state;
}

// ---------------------------------------------------------------- login

OnlineError OnlineManagerBase::StartLogin() {
  // The nickname, password and e-mail must all be filled in; a null profile or one of another type
  // also ends here with detail 11, before the service is asked.
  const auto* pc = dynamic_cast<const CKD_PCProfile*>(m_pProfile);
  if (!pc || !pc->GetNickname()[0] || !pc->GetPassword()[0] || !pc->GetEMail()[0]) {
    OnlineLog("StartLogin: the profile has no online account\n");
    return {OLERR_LOGIN, 11};
  }
  if (!m_pSystem || m_pSystem->Login(pc->GetNickname(), pc->GetEMail(), pc->GetPassword(), true) != 1) {
    OnlineLog("StartLogin: the online service refused the login\n");
    return {OLERR_LOGIN, 0};
  }
  // A result of 1 only means the request was taken; the outcome arrives later in OnEvent, which
  // needs this listener. The flag keeps a second attempt from registering it twice.
  if (!m_bListeningToSystem) m_bListeningToSystem = m_pSystem->AddListener(this);
  return {OLERR_NONE, 0};
}

// Needs a profile but no account details in it; LoginMatchMaker later passes that profile to the
// matchmaker. The outcome arrives in OnEvent, as with StartLogin.
OnlineError OnlineManagerBase::StartAnonymousLogin() {
  if (!m_pProfile) return {OLERR_LOGIN, 11};
  if (!m_pSystem || m_pSystem->LoginAnonymous() != 1) {
    OnlineLog("StartAnonymousLogin: the online service refused the login\n");
    return {OLERR_LOGIN, 0};
  }
  if (!m_bListeningToSystem) m_bListeningToSystem = m_pSystem->AddListener(this);
  return {OLERR_NONE, 0};
}

// The matchmaker signals success with 0, while the service's login calls use 1.
bool OnlineManagerBase::LoginMatchMaker() { return m_pMatchMaker && m_pMatchMaker->Login(m_pProfile) == 0; }

void OnlineManagerBase::OnEvent(IObject* source, int32_t event, int32_t value) {
  if (source && source == m_pStats.get()) {
    // A leaderboard read that failed is the matchmaker's error 9.
    if (event == OnlineStatsHelper::kReadDone && value != 0) SetError(OLERR_MATCHMAKER, 9);
    return;
  }
  if (!m_pSystem || source != m_pSystem) return;
  if (event == OnlineSvc::kOlsEventLoggedIn) {
    LoginMatchMaker();
    // The login is settled, so later service errors must not come in as login failures. Clearing
    // the flag lets the next login register again.
    m_pSystem->RemoveListener(this);
    m_bListeningToSystem = false;
    NotifyListeners(21, 3);
    SetRichPresence(1, "OL_RICH_PRESENCE");
    LoadOverprint();
  } else if (event == OnlineSvc::kOlsEventError) {
    const OnlineSvc::OlsError e = m_pSystem->GetLastError();
    uint32_t detail = 0;
    if (e.category == OnlineSvc::kOlsErrorLogin) {
      // Indexed by the service's error code: code 2 gives detail 12, and a code outside 0 to 4
      // gives 0.
      static const uint32_t kLoginDetails[] = {22, 21, 12, 14, 13};
      detail = e.code >= 0 && e.code < 5 ? kLoginDetails[e.code] : 0;
    } else if (e.category == OnlineSvc::kOlsErrorConnection) {
      // Once the matchmaker is logged in, a connection error does not fail the login. Returning
      // here also keeps the listener registered.
      if (m_pMatchMaker && m_pMatchMaker->IsLoggedIn()) return;
      detail = e.code == 1 ? 20 : 0;
    } else {
      return;
    }
    m_pSystem->RemoveListener(this);
    m_bListeningToSystem = false;
    // Login failures reported by the service go straight to the listeners and are not recorded, so
    // GetLastError does not return them.
    NotifyListeners(OLERR_LOGIN, static_cast<int32_t>(detail));
  }
}

// The matchmaker goes first, so that errors and wait states its callbacks set on the way out are
// wiped by the lines after it. DestroySession does nothing if an idle report has already removed
// the session.
void OnlineManagerBase::Logout() {
  if (m_pMatchMaker) m_pMatchMaker->Logout();
  ResetErrors();
  m_uWaitState = WAIT_NONE;
  m_iLastMatchmakerState = 0;
  m_oGeneralError = OnlineError();
  DestroySession();
  if (m_pOverprint) m_pOverprint->Unload();
  if (m_pSystem && m_pSystem->GetProfileId() != 0) m_pSystem->Logout();
  if (m_pSearch) m_pSearch->ClearResults();
  m_pStats->Reset();
}

void OnlineManagerBase::SetRichPresence(int32_t status, const char* key) {
  // Without a text function the key itself is shown, widened character by character, which suits
  // plain ASCII keys.
  m_oPresence = m_fnText ? m_fnText(key) : std::u16string(key, key + std::char_traits<char>::length(key));
  if (m_pSystem) m_pSystem->SetRichPresenceW(status, m_oPresence.c_str(), u"");
}

// ---------------------------------------------------------------- matches

int32_t OnlineManagerBase::GameTypeOf(int32_t gameMode) {
  // Used both for searching and for creating, so a quick join asks for the type a host advertises:
  // mode 11 gives 1 on both sides. Other modes, the open -1 included, give 10.
  if (gameMode == GAMEMODE_OL_QUICKRACE) return 0;
  if (gameMode == GAMEMODE_OL_CHAMPIONSHIP) return 1;
  return 10;
}

// The return value only tells whether there is a matchmaker. The outcome comes later as event 3 to
// the listeners, from OnStateChanged with its flag or from OnError with the reason.
int OnlineManagerBase::QuickMatch(int32_t matchType, int32_t gameMode) {
  m_oQueryFormat.ClearEntries();
  m_oQueryFormat.m_matchType = static_cast<NET::eSessionMatchType>(matchType);
  m_oQueryFormat.m_gameType = GameTypeOf(gameMode);
  m_oQueryFormat.m_thirdValue = 0;
  m_oQueryFormat.m_fifthValue = 1;
  // The same value FillCreateFormat puts on the sessions it creates.
  if (gameMode == GAMEMODE_OL_CHAMPIONSHIP) ManagerAddInt(&m_oQueryFormat, "CHST", 0);
  if (!m_pMatchMaker) return -1;
  m_pMatchMaker->QuickJoin(&m_oQueryFormat, nullptr);
  return 0;
}

void OnlineManagerBase::CreateMatch(const MatchData& matchData) {
  // A copy, because the session is made only when the lobby is reached and the caller's object may
  // have changed or gone by then.
  m_pPendingMatchData = matchData.Clone();
  FillCreateFormat(*m_pPendingMatchData);
  if (m_pMatchMaker) m_pMatchMaker->CreateSession(&m_oCreateFormat);
}

// The counterpart of MatchData::FromHost: the key names and value types have to agree there, or a
// searching player reads something else than the host set. The format is reused for each match, so
// the old entries are cleared first. Open public slots (-1) are sent as 0, while the other options
// go out as they are, -1 included.
void OnlineManagerBase::FillCreateFormat(const MatchData& m) {
  m_oCreateFormat.ClearEntries();
  m_oCreateFormat.m_matchType = static_cast<NET::eSessionMatchType>(m.m_uMatchType);
  m_oCreateFormat.m_publicSlots = m.m_iPublicSlots > 0 ? static_cast<uint32_t>(m.m_iPublicSlots) : 0u;
  ManagerAddInt(&m_oCreateFormat, "NLAPS", m.GetLaps());
  ManagerAddInt(&m_oCreateFormat, "STYLE", m.m_iStyle);
  ManagerAddInt(&m_oCreateFormat, "FCKPT", m.m_iOptionFCKPT);
  ManagerAddInt(&m_oCreateFormat, "MT", m.m_iOptionMT);
  ManagerAddInt(&m_oCreateFormat, "COL", m.m_iOptionCOL);
  ManagerAddInt(&m_oCreateFormat, "WT", m.GetWeather());
  ManagerAddInt(&m_oCreateFormat, "NRS", m.m_iChampRaces);
  ManagerAddInt(&m_oCreateFormat, "QUAL", m.m_iQualifying);
  ManagerAddInt(&m_oCreateFormat, "TMCH", m.m_iTeamChamp);
  ManagerAddInt(&m_oCreateFormat, "CHST", 0);
  NET::NetAttribute trk;
  trk.SetInt64(static_cast<int64_t>(m.m_uChampTracks));
  m_oCreateFormat.Set("TRK", trk);
  NET::NetAttribute map;
  // Sent as a name, which FromHost turns back into an index.
  map.SetString(GetTrackName(m.GetTrack()));
  m_oCreateFormat.Set("mapname", map);
  const auto* pc = dynamic_cast<const CKD_PCProfile*>(m_pProfile);
  NET::NetAttribute host;
  host.SetString(pc && pc->GetNickname()[0] ? pc->GetNickname() : "Player");
  m_oCreateFormat.Set("hostname", host);
  m_oCreateFormat.m_gameType = GameTypeOf(m.m_iGameMode);
  // Joining a running race is allowed in quick races, not in championships.
  m_oCreateFormat.m_joinInProgress = m.m_iGameMode == GAMEMODE_OL_QUICKRACE;
}

void OnlineManagerBase::AbortQuickJoin() {
  if (m_pMatchMaker) m_pMatchMaker->AbortQuickJoin();
}

std::unique_ptr<OnlineSessionBase> OnlineManagerBase::CreateSessionObject() {
  return std::unique_ptr<OnlineSessionBase>(new OnlineSessionBase(*this));
}

// Runs when the lobby is reached. The session gets a clone because after a join the pending data
// is shared with the search listing. The pending data is then dropped so the next session cannot
// inherit it. After a quick join there is none, and Init gets null. OnSessionCreated comes last
// and so is given a session that has been through Init.
void OnlineManagerBase::CreateSession() {
  m_pSession = CreateSessionObject();
  MatchDataPtr data = m_pPendingMatchData ? m_pPendingMatchData->Clone() : nullptr;
  m_pPendingMatchData.reset();
  m_pSession->Init(data);
  OnSessionCreated(m_pSession.get());
}

// The session is told first, while m_pSession still points to it, then OnSessionDestroying gets a
// last look before the object is deleted. Without a session nothing happens, so it may be called
// repeatedly.
void OnlineManagerBase::DestroySession() {
  if (!m_pSession) return;
  m_pSession->OnSessionClosed();
  // Who joined or left that session is no news any more.
  if (OLOverprint* overprint = GetOverprint()) overprint->ClearMessages();
  OnSessionDestroying(m_pSession.get());
  m_pSession.reset();
}

// ---------------------------------------------------------------- errors

void OnlineManagerBase::SetError(uint32_t kind, uint32_t detail) { RecordError(kind, detail); }

// Two rules apply: the first matchmaker error stays and later ones are dropped until ResetErrors,
// while a general error replaces the one before it. OLERR_HOST_LOST and OLERR_HOST_ALONE are
// written to the session and to m_oGeneralError, so they outlive the session.
void OnlineManagerBase::RecordError(uint32_t kind, uint32_t detail) {
  if (kind == OLERR_MATCHMAKER) {
    if (m_oMatchmakerError.kind == OLERR_NONE)
      m_oMatchmakerError = {kind, detail};
    else
      OnlineLog("A second matchmaker error (30, %u) is dropped\n", detail);
    return;
  }
  if ((kind == OLERR_HOST_LOST || kind == OLERR_HOST_ALONE) && m_pSession) {
    if (m_pSession->GetSessionErrorKind() != OLERR_NONE) OnlineLog("The session's error is overwritten\n");
    m_pSession->SetSessionError(kind, detail);
  }
  if (kind != OLERR_NONE) m_oGeneralError = {kind, detail};
}

// Reading clears. The matchmaker's error ranks before the general one and that before the
// session's, and all three are then reset: if a matchmaker error and a join error are both held,
// the first is returned and the second is gone. A second call returns an empty error.
OnlineError OnlineManagerBase::GetLastError() {
  OnlineError e;
  if (m_oMatchmakerError.kind != OLERR_NONE)
    e = m_oMatchmakerError;
  else if (m_oGeneralError.kind != OLERR_NONE)
    e = m_oGeneralError;
  else if (m_pSession)
    e = {m_pSession->GetSessionErrorKind(), m_pSession->GetSessionErrorDetail()};
  ResetErrors();
  return e;
}

// Ends the wait state too, so calling GetLastError during a search puts m_uWaitState back to
// WAIT_NONE.
void OnlineManagerBase::ResetErrors() {
  m_uWaitState = WAIT_NONE;
  if (m_pSession) m_pSession->SetSessionError(OLERR_NONE, 0);
  m_oGeneralError = OnlineError();
  m_oMatchmakerError = OnlineError();
}

// The matchmaker's error is not counted, so false does not mean that GetLastError has nothing to
// return.
bool OnlineManagerBase::HasSessionError() const {
  return (m_pSession && m_pSession->GetSessionErrorKind() != OLERR_NONE) || m_oGeneralError.kind != OLERR_NONE;
}

// ---------------------------------------------------------------- the matchmaker's callback

void OnlineManagerBase::OnPlayerJoined(NET::COLS_NetPlayer* player) {
  if (m_pSession) m_pSession->NotifyPlayerJoined(player);
}

void OnlineManagerBase::OnPlayerLeft(NET::COLS_NetPlayer* player) {
  if (m_pSession) m_pSession->NotifyPlayerLeft(player);
}

void OnlineManagerBase::OnClientUpdated(NET::COLS_NetPlayer* player) {
  if (m_pSession) m_pSession->NotifyClientUpdated(player);
}

// The state being left decides what reaching the lobby means: from creating, joining or quick
// joining it makes a new session, and from other states it returns the existing one to the lobby.
// That is why the previous state is saved before it is overwritten.
void OnlineManagerBase::OnStateChanged(int32_t state, int32_t flag) {
  const int32_t previous = m_iLastMatchmakerState;
  m_iLastMatchmakerState = state;
  OnlineLog("NotifyStateChanged: %d -> %d (%d)\n", previous, state, flag);
  switch (state) {
    // Idle ends the session however it was reached; the leaving state only sets the wait state and
    // relies on this step.
    case NET::MM_STATE_IDLE:
      SetRichPresence(1, "OL_RICH_PRESENCE");
      SetWaitState(WAIT_NONE);
      DestroySession();
      break;
    case NET::MM_STATE_SEARCHING:
      SetWaitState(WAIT_SEARCHING);
      break;
    case NET::MM_STATE_CREATING:
      SetWaitState(WAIT_CREATING);
      break;
    case NET::MM_STATE_JOINING:
    case NET::MM_STATE_QUICKJOINING:
      SetWaitState(WAIT_JOINING);
      break;
    case NET::MM_STATE_LOBBY:
    case NET::MM_STATE_LOBBY_SPECTATOR:
      SetRichPresence(1, "OL_RICH_PRESENCE_LOBBY");
      if (previous == NET::MM_STATE_CREATING) {
        CreateSession();
      } else if (previous == NET::MM_STATE_JOINING) {
        // Must be read before ClearResults, since the joined index refers to those results. The
        // listing's match data becomes the new session's configuration.
        SessionListing listing;
        if (m_pSearch && m_pSearch->GetResultInfo(m_pSearch->GetJoinedIndex(), &listing))
          m_pPendingMatchData = listing.m_pMatchData;
        if (m_pSearch) m_pSearch->ClearResults();
        CreateSession();
      } else if (previous == NET::MM_STATE_QUICKJOINING) {
        NotifyListeners(3, flag);
        // Pending data left from an earlier request would describe another match, so the session
        // starts with none.
        m_pPendingMatchData.reset();
        CreateSession();
      } else if (m_pSession) {
        m_pSession->ReturnToLobby();
      }
      break;
    case NET::MM_STATE_ARBITRATING:
      if (m_pSession) m_pSession->OnArbitration();
      break;
    case NET::MM_STATE_STARTING:
      if (m_pSession) m_pSession->OnGameStarting();
      break;
    case NET::MM_STATE_INGAME:
      SetRichPresence(1, "OL_RICH_PRESENCE_RACING");
      if (m_pSession) m_pSession->OnGameStarted();
      break;
    case NET::MM_STATE_ENDED:
      if (m_pSession) m_pSession->ResetAfterGame();
      break;
    case NET::MM_STATE_LEAVING:
      OnlineLog("NotifyStateChanged: SESSION_LEAVING in state:%d\n", previous);
      SetWaitState(WAIT_LEAVING);
      break;
    case NET::MM_STATE_ERROR:
      OnlineLog("MatchMaker never trigger state changed to error!!\n");
      SetWaitState(WAIT_NONE);
      break;
    default:
      break;
  }
}

// Translates the matchmaker's codes into an error kind and detail. A failed join is kept as a
// general error, and a failed quick join is not recorded but sent to the listeners as event 3, the
// number its success uses too. Code 0x8300001 is only logged. Each path ends the wait state.
void OnlineManagerBase::OnError(uint32_t code, uint32_t reason) {
  OnlineLog("NotifyError: 0x%x reason %u\n", code, reason);
  switch (code) {
    case NET::MM_ERROR_FORCED_CLOSE:
      OnlineLog("Connection aborted by user\n");
      [[fallthrough]];
    case NET::MM_ERROR_SESSION:
      SetError(OLERR_MATCHMAKER, reason == 12 ? 3 : reason == 14 ? 20 : reason == 15 ? 19 : 0);
      break;
    case NET::MM_ERROR_SEARCH:
      if (m_pSearch) m_pSearch->ClearResults();
      SetError(OLERR_MATCHMAKER, 5);
      break;
    case NET::MM_ERROR_JOIN:
      SetError(OLERR_JOIN, reason == 5 ? 1 : reason == 6 ? 2 : reason == 15 ? 19 : 0);
      break;
    case NET::MM_ERROR_QUICKJOIN:
      NotifyListeners(3, static_cast<int32_t>(reason));
      break;
    case NET::MM_ERROR_ARBITRATION:
      SetError(OLERR_MATCHMAKER, 7);
      break;
    case NET::MM_ERROR_KICKED:
      SetError(OLERR_MATCHMAKER, 18);
      break;
    case 0x8300001u:
      OnlineLog("Profile SIGNOUT\n");
      break;
    default:
      SetError(OLERR_MATCHMAKER, 0);
      break;
  }
  SetWaitState(WAIT_NONE);
}

// Records no error itself, and neither value is passed on: OnHostLost learns only that the host is
// gone.
void OnlineManagerBase::OnDisconnected(uint32_t code, uint32_t reason) {
  // The session leaves on its own after this: the log says why.
  OnlineLog("CKD_OnlineManager::OnDisconnected: the host was lost (0x%x, %u)\n", code, reason);
  if (m_pSession) m_pSession->OnHostLost();
}

// Messages that arrive before the lobby state has made the session, or after it was destroyed, are
// dropped.
void OnlineManagerBase::OnMessage(const uint8_t* data, uint32_t length, NET::COLS_NetPlayer* player) {
  if (m_pSession) m_pSession->OnMessage(data, length, player);
}

// The session is not told whose voice changed, so it has to look at its players itself.
// OnPlayerVoiceChanged ends in the same notification.
void OnlineManagerBase::OnPlayerTalkingChanged(NET::COLS_NetPlayer*) {
  if (m_pSession) m_pSession->NotifyVoiceChanged();
}

void OnlineManagerBase::OnPlayerVoiceChanged(NET::COLS_NetPlayer*) {
  if (m_pSession) m_pSession->NotifyVoiceChanged();
}

}  // namespace ONLINE
