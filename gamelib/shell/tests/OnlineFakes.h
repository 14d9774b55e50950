// Online play faked for the online flow: a manager that answers the login
// as told, holds error records and a lobby entry kind, and reports to its
// listeners when a test says so; a session with a players' list; an
// overprint that records its calls. GraphWalkOnline installs them (and a
// database with the online records) over the whole flow graph.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "gamelib/shell/adapters/CKD_OLBaseViewHelper.h"
#include "gamelib/shell/adapters/IKD_OnlineManager.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"
#include "gamelib/shell/tests/GraphWalk.h"
#include "libs/plyxplayer/ZID.h"

namespace flowtest {

// Counts calls where the flow fakes log them, so tests compare numbers and learn nothing about the
// order of calls.
class FakeOnlineSession : public IKD_OnlineSession {
 public:
  void ResetLobbyTimer() override { ++lobbyTimerResets; }
  void SetupRace() override { ++raceSetups; }
  void Leave() override { ++leaves; }
  bool IsLocalHost() override { return host; }
  bool IsInGame() override { return inGame; }
  uint64_t GetLocalPlayerId() override { return local; }
  // Every lookup counts, including one past the end, which answers 0 for no player. With two
  // players, a caller that walks until it gets 0 adds 3 to listBuilds.
  uint64_t GetPlayerIdByIndex(uint32_t index) override {
    ++listBuilds;
    return index < players.size() ? players[index] : 0;
  }
  void GetPlayer(uint64_t id, SKD_OLPlayerInfo* out) override {
    // Iterates by reference because the record handed out is the address of the element in
    // `players`. That pointer is valid only while the vector is unchanged. An id that is not in
    // the list leaves the output untouched.
    for (const uint64_t& player : players)
      if (player == id) {
        out->m_pRecord = &player;
        out->m_bLocal = id == local ? 1 : 0;
        out->m_bFlag = 0;
      }
  }

  bool host = false;
  bool inGame = false;
  uint64_t local = 0;
  std::vector<uint64_t> players;
  int lobbyTimerResets = 0;
  int raceSetups = 0;
  int listBuilds = 0;
  int leaves = 0;
};

// Keeps only the latest state of the overprint. A countdown of -1 means none is running, which
// keeps a stopped one distinct from one started at 0 seconds.
class FakeOverprint : public IKD_OLOverprint {
 public:
  void SetShown(bool s) override { shown = s; }
  void ListenToRace(IObject* race) override { listenedRace = race; }
  void StartCountdown(float seconds) override { countdown = seconds; }
  void StopCountdown() override { countdown = -1.0f; }

  bool shown = false;
  IObject* listenedRace = nullptr;
  float countdown = -1.0f;
};

// Answers at once from its fields, with no waiting on a network. Reports to listeners happen only
// when a test triggers them, so the test decides at which point of the flow an event arrives.
class FakeOnlineManager : public IKD_OnlineManager {
 public:
  SKD_OnlineAnswer StartLogin() override {
    ++logins;
    return loginAnswer;
  }
  void Logout() override { ++logouts; }
  void EnableErrorNotification(bool enabled) override { notifying = enabled; }
  bool HasMatchmakingError() override { return matchmakingError; }
  bool HasSessionError() override { return sessionError; }
  // Answers the oldest record and drops all the others, and clears both error flags with them.
  // With two records queued, the first is returned and the second is lost. With none, the answer
  // is a default one.
  SKD_OnlineAnswer TakeLastError() override {
    SKD_OnlineAnswer error;
    if (!errors.empty()) error = errors.front();
    errors.clear();
    matchmakingError = sessionError = false;
    return error;
  }
  bool IsMatchHost() override { return matchHost; }
  void SetHostErrorSuppression(bool suppressed) override { hostErrorsSuppressed = suppressed; }
  int32_t GetLobbyEntryKind() override { return lobbyKind; }
  bool IsPostRace() override { return postRace; }
  // The session object always exists, and hasSession only decides whether the flow can see it. Its
  // counters survive while it is hidden.
  IKD_OnlineSession* GetSession() override { return hasSession ? &session : nullptr; }
  void RefreshSearch() override { ++searches; }
  Shell::CKD_OLBaseViewHelper* GetViewHelper() override { return &helper; }
  IKD_OLOverprint* GetOverprint() override { return &overprint; }
  // Puts back the starting answers and counters, and ends a wait still open on the view helper.
  // Listeners are not touched here: GraphWalkOnline removes them separately before calling this.
  void Reset() {
    loginAnswer = {eOLResult_Success, 0};
    matchmakingError = sessionError = matchHost = postRace = hasSession = false;
    hostErrorsSuppressed = notifying = true;
    lobbyKind = 0;
    errors.clear();
    logins = logouts = searches = 0;
    session.host = session.inGame = false;
    session.lobbyTimerResets = session.raceSetups = session.listBuilds = session.leaves = 0;
    helper.EndWait();
    overprint = FakeOverprint{};
  }

  SKD_OnlineAnswer loginAnswer{eOLResult_Success, 0};
  bool matchmakingError = false;
  bool sessionError = false;
  bool matchHost = false;
  bool hostErrorsSuppressed = true;
  bool notifying = true;
  bool postRace = false;
  bool hasSession = false;
  int32_t lobbyKind = 0;
  std::deque<SKD_OnlineAnswer> errors;
  int logins = 0;
  int logouts = 0;
  int searches = 0;
  FakeOnlineSession session;
  Shell::CKD_OLBaseViewHelper helper;
  FakeOverprint overprint;
};

// The database's online records.
class OnlineFlowDatabase : public FlowDatabase {
 public:
  explicit OnlineFlowDatabase(CallLog* log) : FlowDatabase(log) {}
  int32_t GetOnlineMatchKind() override { return matchKind; }
  void ResetCurrentRace() override { ++raceResets; }
  // As with the race track, the output is written only when a championship has been set up.
  bool GetOnlineChampionship(SKD_OLChampionshipInfo* out) override {
    if (!hasChampionship) return false;
    *out = championship;
    return true;
  }

  void Reset() {
    mode = session = onlineKind = matchKind = raceResets = 0;
    hasTrack = hasChampionship = team = qualifying = false;
    championship = SKD_OLChampionshipInfo{};
  }

  int32_t matchKind = 0;
  int raceResets = 0;
  bool hasChampionship = false;
  SKD_OLChampionshipInfo championship;
};

// The whole graph with online play faked (or absent: WithoutManager).
class GraphWalkOnline : public GraphWalk {
 protected:
  // A second database beside the inherited `database`, writing to the same call log.
  GraphWalkOnline() : olDatabase(&fakes.log) {}
  void SetUp() override {
    GraphWalk::SetUp();
    // A table's cases run the fixture again: the fakes start anew too.
    manager.RemoveAllListeners();
    // Listeners left by an earlier run would belong to a graph that has since been deleted.
    manager.session.RemoveAllListeners();
    manager.Reset();
    olDatabase.Reset();
    // Saved after the base setup has installed its neighbours, so that TearDown can put exactly
    // those back.
    m_poSavedDatabase = Shell::Neighbours().database;
    m_poSavedManager = Shell::Neighbours().onlineManager;
    Shell::Neighbours().database = &olDatabase;
    Shell::Neighbours().onlineManager = &manager;
  }
  void TearDown() override {
    // The base teardown deletes the graph, and must do so while the online fakes are still
    // installed, so that the states leave through the same neighbours they used. Only then are the
    // saved pointers restored.
    GraphWalk::TearDown();
    Shell::Neighbours().onlineManager = m_poSavedManager;
    Shell::Neighbours().database = m_poSavedDatabase;
  }
  // Call it after SetUp, which installs the manager. TearDown restores the saved pointer in either
  // case.
  void WithoutManager() { Shell::Neighbours().onlineManager = nullptr; }
  // Use this in place of SetMode, which writes to the inherited database that the flow no longer
  // reads here.
  void SetOnlineMode(int32_t mode, int32_t session = 0) {
    olDatabase.mode = mode;
    olDatabase.session = session;
  }
  // The key a dialog's message shows.
  static bool ShowsMessage(CFSMState* state, const char* key) {
    // The cast gives null for a null state or one that is not a dialog, and the answer is then
    // false. Keys are compared by computed id, so the displayed text plays no part.
    auto* dialog = dynamic_cast<CZDialog*>(state);
    return dialog && !dialog->GetMessage()->IsEmpty() && dialog->GetMessage()->GetKey() == CKD_ZID::Compute(key);
  }
  // The page's view hands a notified event back to the flow.
  void PlayNotified() {
    auto* page = dynamic_cast<CKD_GDController::COpenPlyx*>(controller->GetCurrentState());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->GetNotifiedEvent(), nullptr);
    // Posts a copy of the event, because posting can leave the page that holds the original text.
    Post(std::string(page->GetNotifiedEvent()).c_str());
  }
  std::string Notified() {
    // An empty answer means either that the current state is not a page or that nothing was
    // notified.
    auto* page = dynamic_cast<CKD_GDController::COpenPlyx*>(controller->GetCurrentState());
    return page && page->GetNotifiedEvent() ? page->GetNotifiedEvent() : "";
  }

  FakeOnlineManager manager;
  OnlineFlowDatabase olDatabase;

 private:
  IKD_GameDatabase* m_poSavedDatabase = nullptr;
  IKD_OnlineManager* m_poSavedManager = nullptr;
};

}  // namespace flowtest
