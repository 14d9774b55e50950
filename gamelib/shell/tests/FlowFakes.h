// Recording fakes of the neighbours the game-flow states reach, built on
// the shell's fakes: every operation the states call is logged in the
// shared call log ("Db.SetGameMode 9", "Race.SetPause 1 1") and answers
// what the test sets up. FlowEnv installs them with a controller whose
// saving support exists, and runs small graphs.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "gamelib/files/saves/SavingSupport.h"
#include "gamelib/shell/flow/CGDController.h"
#include "gamelib/shell/background/CKD_BackgroundMng.h"
#include "gamelib/shell/flow/GameFlowFlags.h"
#include "gamelib/shell/app/IKD_GameApp.h"
#include "gamelib/shell/tests/ShellTestEnv.h"

namespace flowtest {

using shelltest::CallLog;

// The operations write a log line and change nothing else unless the body says so, while questions
// such as IsChampionshipActive answer from the public fields and leave no line. A test therefore
// sets the fields first, runs the flow, then reads the log. `mode` and `session` are inherited
// from the base fake.
class FlowDatabase : public shelltest::FakeDatabase {
 public:
  explicit FlowDatabase(CallLog* log) : m_log(log) {}
  // The mode is stored whatever the answer, so false does not mean it was refused. Mode 3 sets
  // session to 1 and answers true. Mode 9 logs "Db.SetGameMode 9", sets session to 0 and answers
  // false.
  bool SetGameMode(int32_t m) override {
    m_log->Add("Db.SetGameMode %d", m);
    mode = m;
    session = m == 3 ? 1 : 0;
    return m == 3;
  }
  void LoadTrackDatabase() override { m_log->Add("Db.LoadTrackDatabase"); }
  void LoadMasterDatabase() override { m_log->Add("Db.LoadMasterDatabase"); }
  void ResetVehicleSettings() override { m_log->Add("Db.ResetVehicleSettings"); }
  void SetupCurrentRace() override { m_log->Add("Db.SetupCurrentRace"); }
  void RestartCurrentRace() override { m_log->Add("Db.RestartCurrentRace"); }
  // Answers the field alone. EvaluateCurrentRace only logs, so a test that starts with
  // raceEvaluated false must set it to true itself before a state asking again sees a change.
  // IsSessionRecordEvaluated and EvaluateSessionRecord are split the same way.
  bool IsCurrentRaceEvaluated() override { return raceEvaluated; }
  void EvaluateCurrentRace() override { m_log->Add("Db.EvaluateCurrentRace"); }
  void FinishCurrentRace() override { m_log->Add("Db.FinishCurrentRace"); }
  // With hasTrack false the caller's struct is left untouched, so its contents count only when the
  // answer is true.
  bool GetCurrentRaceTrack(SKD_RaceTrackInfo* out) override {
    if (!hasTrack) return false;
    *out = track;
    return true;
  }
  // This question is logged, so a test can see which of the two pages was asked for. The second
  // argument is neither used nor logged. Both answers are string literals, so the pointer stays
  // valid.
  const char* GetLoadingPage(bool afterRace, int32_t) override {
    m_log->Add("Db.GetLoadingPage %d", afterRace ? 1 : 0);
    return afterRace ? "Menu\\after.mwf" : "Menu\\before.mwf";
  }
  void NextRace() override { m_log->Add("Db.NextRace"); }
  void CheckAwards() override { m_log->Add("Db.CheckAwards"); }
  void ResetNewAwards() override { m_log->Add("Db.ResetNewAwards"); }
  void SetWeekendEnded(bool ended) override { m_log->Add("Db.SetWeekendEnded %d", ended ? 1 : 0); }
  void SetChampionshipLastEvent(bool last) override { m_log->Add("Db.SetChampionshipLastEvent %d", last ? 1 : 0); }
  void AdvanceChampionship() override { m_log->Add("Db.AdvanceChampionship"); }
  void SetupChampionshipRace() override { m_log->Add("Db.SetupChampionshipRace"); }
  void ClearOptionsSaveFlag() override { m_log->Add("Db.ClearOptionsSaveFlag"); }
  void BeginRaceEvaluation() override { m_log->Add("Db.BeginRaceEvaluation"); }
  void NotifyRaceCompleted() override { m_log->Add("Db.NotifyRaceCompleted"); }
  void StoreAchievements() override { m_log->Add("Db.StoreAchievements"); }
  void ClearRaceCompleted() override { m_log->Add("Db.ClearRaceCompleted"); }
  bool IsSessionRecordEvaluated() override { return sessionEvaluated; }
  void EvaluateSessionRecord() override { m_log->Add("Db.EvaluateSessionRecord"); }
  void SetWeekendNextSession(int32_t s) override { m_log->Add("Db.SetWeekendNextSession %d", s); }
  void BeginSessionChange() override { m_log->Add("Db.BeginSessionChange"); }
  void FinishSessionRecord() override { m_log->Add("Db.FinishSessionRecord"); }
  void MoveWeekendToSession(int32_t s) override { m_log->Add("Db.MoveWeekendToSession %d", s); }
  void EndSessionChange() override { m_log->Add("Db.EndSessionChange"); }
  // The session asked about is ignored: one field answers for them all.
  bool CheckWeekendSession(int32_t) override { return weekendSessionOk; }
  // This and GetCurrentTrackName share one field, so a test cannot give them different names. The
  // answer is null until a test sets it.
  const char* GetCurrentRaceTrackName() override { return trackName; }
  const char* GetCurrentTrackName() override { return trackName; }
  const char* GetTrackIntroMovie() override { return introMovie; }
  bool IsChampionshipWeekend() override { return championshipWeekend; }
  bool IsChampionshipActive() override { return championshipActive; }
  bool IsChampionshipFinished() override { return championshipFinished; }
  int32_t GetChampionshipEvent() override { return championshipEvent; }
  int32_t GetChampionshipEventCount() override { return championshipEvents; }
  // Positions count from 0: with the default standings, 0 answers 7, 2 answers 9, and 3 answers -1
  // for no rider. GetRankingRider treats its entries alike.
  int32_t GetChampionshipRiderAt(int32_t position) override { return position < 3 ? standings[position] : -1; }
  bool HasCurrentRanking() override { return hasRanking; }
  int32_t GetRankingRider(int32_t entry) override { return entry < 3 ? ranking[entry] : -1; }
  int32_t GetPlayerRider() override { return player; }
  // Derives a distinct number per rider, so a logged entry shows whose music was chosen: rider 4
  // gives 104. The -1 that stands for no rider, which is also the default player, stays -1.
  int32_t GetRiderTeamMusic(int32_t rider) override { return rider >= 0 ? 100 + rider : -1; }
  // Logs the mode held at the time of the call, so the line also shows whether SetGameMode ran
  // before it.
  void ResetChallengeList() override { m_log->Add("Db.ResetChallengeList %d", mode); }
  // Type and slot are fixed, and are written only when hasGhostSlot is set. Otherwise both outputs
  // keep what the caller had in them.
  bool GetGhostSlotForCurrentTrack(uint16_t* type, int16_t* slot) override {
    if (!hasGhostSlot) return false;
    *type = 48;
    *slot = 2;
    return true;
  }
  // Reading the flag clears it: after a test sets championshipFlag, the first call answers true
  // and the next answers false until it is set again.
  bool TakeChampionshipFlag() override {
    bool was = championshipFlag;
    championshipFlag = false;
    return was;
  }

  bool raceEvaluated = true;
  bool sessionEvaluated = true;
  bool hasTrack = false;
  SKD_RaceTrackInfo track;
  bool weekendSessionOk = true;
  const char* trackName = nullptr;
  bool championshipWeekend = false;
  bool championshipActive = false;
  bool championshipFinished = false;
  int32_t championshipEvent = 0;
  int32_t championshipEvents = 0;
  bool championshipFlag = false;
  // These differ from the ranking's defaults, so a logged podium tells its source: "7 8 9" comes
  // from the standings, "4 5 6" from the ranking.
  int32_t standings[3] = {7, 8, 9};
  bool hasRanking = false;
  int32_t ranking[3] = {4, 5, 6};
  int32_t player = -1;
  bool hasGhostSlot = false;
  const char* introMovie = nullptr;

 private:
  // Not owned: the log must outlive the fake. FlowEnv passes the one log to all its fakes, which
  // keeps calls to different neighbours in a single order.
  CallLog* m_log;
};

// Follows whether a race exists through the inherited `race` pointer, which CreateRace sets and
// ReleaseRace clears. The other operations are logged, and the race's condition is whatever the
// test puts in the fields.
class FlowRace : public shelltest::FakeRace {
 public:
  explicit FlowRace(CallLog* log) : shelltest::FakeRace(log), m_log(log) {}
  // Nothing is allocated: the race is the member `object`, so each successful creation answers the
  // same address and the caller must not delete it. With makes false the answer is null and `race`
  // is cleared too.
  IObject* CreateRace() override {
    m_log->Add("Race.CreateRace");
    race = makes ? &object : nullptr;
    return race;
  }
  // Only forgets the pointer. `object` lives on as a member, so the race can be created again.
  void ReleaseRace() override {
    m_log->Add("Race.ReleaseRace");
    race = nullptr;
  }
  // The parameter hides the field of the same name, so the field does not follow this call:
  // IsPaused keeps answering what the test set.
  void SetPause(bool paused, int32_t mode) override { m_log->Add("Race.SetPause %d %d", paused ? 1 : 0, mode); }
  void SetFrozen(bool frozen) override { m_log->Add("Race.SetFrozen %d", frozen ? 1 : 0); }
  bool IsPaused() override { return paused; }
  bool IsMenuHeld() override { return menuHeld; }
  void Restart() override { m_log->Add("Race.Restart"); }
  void StartReplay() override { m_log->Add("Race.StartReplay"); }
  void StartHighlights() override { m_log->Add("Race.StartHighlights"); }
  void SelectGridCameras() override { m_log->Add("Race.SelectGridCameras"); }
  void SelectDefaultCamera() override { m_log->Add("Race.SelectDefaultCamera"); }
  void WorldPostLoad() override { m_log->Add("Race.WorldPostLoad"); }
  void NotifyRace(int32_t code, int32_t value) override { m_log->Add("Race.NotifyRace %d %d", code, value); }
  void LaunchFromPit() override { m_log->Add("Race.LaunchFromPit"); }
  // The time is written even when there is no lap: newLap 0 stores 0 and answers false, while 83.5
  // stores 83.5 and answers true. GetStoredGhostLap works the same way on storedLap.
  bool GetNewGhostLap(float* time) override {
    *time = newLap;
    return newLap > 0.0f;
  }
  bool GetStoredGhostLap(float* time) override {
    *time = storedLap;
    return storedLap > 0.0f;
  }
  // Needs a created race as well as the field, so the answer turns false after ReleaseRace even if
  // gameWorld is still set.
  bool HasGameWorld() override { return gameWorld && race; }
  uint32_t GetWorldFlags() override { return worldFlags; }
  // Replaces the whole word and adds no bits to it. A caller that wants to keep the other flags
  // must read them with GetWorldFlags first, and gets back here exactly what it last stored.
  void SetWorldFlags(uint32_t flags) override {
    m_log->Add("Race.SetWorldFlags %u", flags);
    worldFlags = flags;
  }
  // Only the weather reaches the log. The parameter block is not read.
  void SetCurrentRaceParameters(const void*, int32_t weather) override {
    m_log->Add("Race.SetCurrentRaceParameters %d", weather);
  }
  IObject object;
  bool makes = true;  // false: the race cannot be made from its settings
  bool paused = false;
  bool menuHeld = false;
  float newLap = 0.0f, storedLap = 0.0f;  // 0: none
  bool gameWorld = false;
  uint32_t worldFlags = 0;

 private:
  CallLog* m_log;
};

// Loading is only logged and never completes by itself: LoadBoxScene does not set boxLoaded, for
// example. A test plays the loader by setting boxLoaded, resourcesReady, boxReady or boxState,
// which lets it hold the flow at any waiting point.
class FlowScene : public shelltest::FakeRaceScene {
 public:
  explicit FlowScene(CallLog* log) : shelltest::FakeRaceScene(log), m_log(log) {}
  void PreloadResources() override { m_log->Add("Scene.PreloadResources"); }
  void ReleasePendingWorld() override { m_log->Add("Scene.ReleasePendingWorld"); }
  void LoadTrackEnvironment(int32_t weather) override { m_log->Add("Scene.LoadTrackEnvironment %d", weather); }
  void CreateSceneManagers() override { m_log->Add("Scene.CreateSceneManagers"); }
  bool IsBoxSceneLoaded() override { return boxLoaded; }
  bool AreResourcesReady() override { return resourcesReady; }
  bool IsBoxManagerReady() override { return boxReady; }
  int32_t GetBoxState() override { return boxState; }
  void LoadPaddockShow() override { m_log->Add("Scene.LoadPaddockShow"); }
  void CreateBoxWorld() override { m_log->Add("Scene.CreateBoxWorld"); }
  void LoadBoxScene() override { m_log->Add("Scene.LoadBoxScene"); }
  void SetBoxSelection() override { m_log->Add("Scene.SetBoxSelection"); }
  void ResetBoxScene() override { m_log->Add("Scene.ResetBoxScene"); }
  void PrepareGrid() override { m_log->Add("Scene.PrepareGrid"); }
  void ReleaseGrid() override { m_log->Add("Scene.ReleaseGrid"); }
  void UnloadBox() override { m_log->Add("Scene.UnloadBox"); }
  void RefreshScene() override { m_log->Add("Scene.RefreshScene"); }
  void AttachSelectedBikeGraphics() override { m_log->Add("Scene.AttachSelectedBikeGraphics"); }
  // Keeps a single listener, so a second call replaces the first. The field is public so that a
  // test can check or reach the listener that the flow registered.
  void AddBoxListener(IObject* listener) override {
    m_log->Add("Scene.AddBoxListener");
    boxListener = listener;
  }
  // Clears the listener whichever object is passed in.
  void RemoveBoxListener(IObject*) override {
    m_log->Add("Scene.RemoveBoxListener");
    boxListener = nullptr;
  }
  // `walks` decides the answer. GraphWalk sets it to false so that camera animations end at once.
  // The node name is formatted as text, so it must not be null.
  bool BeginCameraWalk(const char* node) override {
    m_log->Add("Scene.BeginCameraWalk %s", node);
    return walks;
  }
  // Reads three entries, so `riders` must point to at least three. A null kind or track is logged
  // as "-": the default standings without either give "Scene.LoadPodium 7 8 9 - -".
  void LoadPodium(const int32_t* riders, const char* kind, const char* track) override {
    m_log->Add("Scene.LoadPodium %d %d %d %s %s", riders[0], riders[1], riders[2], kind ? kind : "-",
               track ? track : "-");
  }
  void UnloadPodium() override { m_log->Add("Scene.UnloadPodium"); }
  IObject* boxListener = nullptr;
  bool walks = true;
  bool boxLoaded = false;
  bool resourcesReady = false;
  bool boxReady = false;
  int32_t boxState = 0;

 private:
  CallLog* m_log;
};

class FlowSound : public shelltest::FakeSound {
 public:
  explicit FlowSound(CallLog* log) : shelltest::FakeSound(log), m_log(log) {}
  // Stores the command and answers the one before it, so a caller can put the earlier state back.
  // From the initial -1, command 2 answers -1, and a following command 5 answers 2.
  int32_t MusicMutex(int32_t command) override {
    m_log->Add("Sound.MusicMutex %d", command);
    int32_t previous = music;
    music = command;
    return previous;
  }
  void AmbienceMutex(bool on) override { m_log->Add("Sound.AmbienceMutex %d", on ? 1 : 0); }
  // The time is logged with one decimal, so a frame of 0.016 appears as "0.0". Expected log lines
  // must use the rounded form.
  void SoundFrameUpdate(float dt) override { m_log->Add("Sound.SoundFrameUpdate %.1f", dt); }
  void EnableSoundFrameUpdate() override { m_log->Add("Sound.EnableSoundFrameUpdate"); }
  void StopVehicleSounds() override { m_log->Add("Sound.StopVehicleSounds"); }
  void ResetAmbientStream() override { m_log->Add("Sound.ResetAmbientStream"); }
  void EnableMusicCategory() override { m_log->Add("Sound.EnableMusicCategory"); }
  void PrepareStreams(int32_t key) override { m_log->Add("Sound.PrepareStreams %d", key); }
  void SetMusicEntry(int32_t entry) override { m_log->Add("Sound.SetMusicEntry %d", entry); }
  int32_t music = -1;

 private:
  CallLog* m_log;
};

// Hands out page ids from the inherited nextId counter and holds at most one posted label. No page
// is really opened.
class FlowMenu : public shelltest::FakeMenuPlayer {
 public:
  explicit FlowMenu(CallLog* log) : shelltest::FakeMenuPlayer(log), m_log(log) {}
  // Ids count up from nextId, which FlowEnv sets to 0, so the first page gets 1. 0 means the load
  // failed and uses up no id. The null check must come before the lookup in `missing`, which
  // builds a std::string from the name. The last argument is not logged.
  int32_t LoadPage(const char* file, int32_t arg, KD_PFNViewFactory factory, bool) override {
    m_log->Add("Menu.LoadPage %s %d %s", file ? file : "(null)", arg, factory ? "factory" : "default");
    return file && loads && missing.count(file) == 0 ? ++nextId : 0;
  }
  // Logged under the same name as LoadPage and numbered by the same counter. The quotes around the
  // text tell the two apart in the log, and a null text shows as "".
  int32_t LoadPageWithText(const char* file, const char* arg, KD_PFNViewFactory factory, bool) override {
    m_log->Add("Menu.LoadPage %s \"%s\" %s", file ? file : "(null)", arg ? arg : "", factory ? "factory" : "default");
    return file && loads ? ++nextId : 0;
  }
  void SetInputEnabled(int32_t id, bool enabled) override {
    m_log->Add("Menu.SetInputEnabled %d %d", id, enabled ? 1 : 0);
  }
  // The address of an int member serves as a handle that is not null. It is the same for every
  // name and must not be used as a font. ReleaseFont accordingly frees nothing.
  void* GetFont(const char* name) override {
    m_log->Add("Menu.GetFont %s", name);
    return &font;
  }
  void ReleaseFont(void*) override { m_log->Add("Menu.ReleaseFont"); }
  void SaveViewsState(void*, int32_t flags) override { m_log->Add("Menu.SaveViewsState %d", flags); }
  void RestoreViewsState(void*) override { m_log->Add("Menu.RestoreViewsState"); }
  // One label can wait at a time. A second post is still logged but is refused with false, and the
  // first label stays until a test clears pendingLabel. Posting an empty label succeeds yet leaves
  // the place free.
  bool PostViewLabel(const char* label) override {
    m_log->Add("Menu.PostViewLabel %s", label);
    if (!pendingLabel.empty()) return false;
    pendingLabel = label;
    return true;
  }
  void SetEnabledOnlyDefPad(int32_t pad) override { m_log->Add("Menu.SetEnabledOnlyDefPad %d", pad); }
  void RefreshPadActions() override { m_log->Add("Menu.RefreshPadActions"); }
  std::string pendingLabel;
  // False makes every page load fail, with or without text. To fail chosen pages in LoadPage, name
  // them in `missing` instead.
  bool loads = true;
  std::set<std::string> missing;  // pages the game lacks
  int font = 0;

 private:
  CallLog* m_log;
};

class FlowRamDrive : public shelltest::FakeRamDrive {
 public:
  explicit FlowRamDrive(CallLog* log) : shelltest::FakeRamDrive(log), m_log(log) {}
  void DropAll() override { m_log->Add("RamDrive.DropAll"); }
  // Succeeds for every file without reading anything. What was cached, and in which order, is
  // known from the log alone.
  bool Load(const char* file) override {
    m_log->Add("RamDrive.Load %s", file);
    return true;
  }
  void Unload(const char* file) override { m_log->Add("RamDrive.Unload %s", file); }

 private:
  CallLog* m_log;
};

// Built straight on the interface, with no base fake beneath it, so every operation the interface
// requires has to be given here.
class FlowApp : public IKD_GameApp {
 public:
  explicit FlowApp(CallLog* log) : m_log(log) {}
  void QuitRequest(int32_t code) override { m_log->Add("App.QuitRequest %d", code); }
  void LoadingFinished() override { m_log->Add("App.LoadingFinished"); }
  void SetGameRunning() override { m_log->Add("App.SetGameRunning"); }
  void SetLoadingByte(bool loading) override { m_log->Add("App.SetLoadingByte %d", loading ? 1 : 0); }
  void RefreshMenuPads() override { m_log->Add("App.RefreshMenuPads"); }
  CKD_BackgroundMng* GetBackgroundMng() override { return hasBackground ? &background : nullptr; }
  // Any name that is not null counts as opened, and no file is looked for. A null name is logged
  // as "(null)" and answers false.
  bool OpenLoadingScreen(const char* file, bool reopen, int32_t arg, bool input) override {
    m_log->Add("App.OpenLoadingScreen %s %d %d %d", file ? file : "(null)", reopen ? 1 : 0, arg, input ? 1 : 0);
    return file != nullptr;
  }
  void CloseLoadingScreen() override { m_log->Add("App.CloseLoadingScreen"); }
  bool IsMenuNormalMode() override { return normalMode; }
  void ScheduleLoadingUnload() override { m_log->Add("App.ScheduleLoadingUnload"); }
  void EnableProfileHandling(bool on) override { m_log->Add("App.EnableProfileHandling %d", on ? 1 : 0); }
  void EnableOnlineErrors(bool on) override { m_log->Add("App.EnableOnlineErrors %d", on ? 1 : 0); }

  bool hasBackground = true;
  // A real manager, not a fake, so it keeps state between calls. It can point to a state of the
  // flow graph, which is why GraphWalk clears its current background after deleting the graph.
  CKD_BackgroundMng background;
  bool normalMode = true;

 private:
  CallLog* m_log;
};

// A state that only records its entry and exit.
class RecordingState : public CFSMState {
 public:
  RecordingState(CallLog* log, const char* name) : m_log(log) { SetName(name); }
  // The state's name is part of the line, as in "Enter PROCEED". CallsSince relies on the "Enter "
  // and "Exit " prefixes to leave these lines out.
  void OnEnter() override { m_log->Add("Enter %s", GetName()); }
  void OnExit() override { m_log->Add("Exit %s", GetName()); }

 private:
  CallLog* m_log;
};

// Every neighbour faked, a controller with its saving support, and small
// graphs: the state under test as the initial state, one recording state
// per outcome event.
class FlowEnv : public shelltest::ShellEnv {
 protected:
  // The neighbours are given by position, so this list must follow the field order of SNeighbours.
  // Those taken from `fakes` are the base environment's own, used as they are.
  FlowEnv()
      : database(&fakes.log),
        race(&fakes.log),
        scene(&fakes.log),
        sound(&fakes.log),
        menu(&fakes.log),
        ramDrive(&fakes.log),
        app(&fakes.log),
        scope(Shell::SNeighbours{&sound, &fakes.input, &fakes.launcher, &database, &race, &scene, &menu,
                                 &fakes.screens, &ramDrive, &fakes.video, &fakes.menu2D, &app}) {}

  // The flow flags are reset before the controller is made, so it never starts with flags left by
  // an earlier test. Setting nextId to 0 makes the first page of each test get id 1.
  void SetUp() override {
    shelltest::ShellEnv::SetUp();
    ResetGameFlowFlags();
    menu.nextId = 0;
    controller = new CGDController();
  }
  // The controller goes first because it still points to the states. It may already be null, as
  // after GraphWalk's own teardown, and then the delete does nothing.
  void TearDown() override {
    delete controller;
    controller = nullptr;
    for (CFSMState* state : m_owned) delete state;
    m_owned.clear();
    ResetGameFlowFlags();
    shelltest::ShellEnv::TearDown();
  }

  // Puts the state under test at the top of a fresh graph with one
  // recording target per outcome event, and starts the machine (the
  // saving support is made).
  void Start(CFSMState* state, std::vector<const char*> outcomes = {"PROCEED"}) {
    controller->AddState(state);
    // Each target is named after its event, so the name that Run answers is the outcome the state
    // chose: leaving by "PROCEED" ends in the state "PROCEED". No condition is attached, so the
    // event alone decides.
    for (const char* event : outcomes) {
      auto* target = Own(new RecordingState(&fakes.log, event));
      controller->AddState(target);
      state->AddTransition(event, static_cast<FSMCondition>(nullptr), target);
    }
    // The states and transitions are all in place before Init, because Init starts the machine at
    // this state.
    controller->m_poInitialState = state;
    controller->Init();
  }
  // Runs the machine until it has no step left; answers the current state's name.
  std::string Run() {
    // Update answers whether there is more to do. The limit of 64 steps keeps a graph that loops
    // forever from hanging the test. The time step is 0, so no time passes for the states.
    for (int guard = 0; guard < 64 && controller->Update(0.0f); ++guard) {
    }
    CFSMState* current = controller->GetCurrentState();
    return current ? current->GetName() : "";
  }
  template <class T>
  T* Own(T* state) {
    // Deleted in TearDown, so the state must come from new and be handed over only once. Start
    // does not do this for the state under test: the caller has to own that one itself.
    m_owned.push_back(state);
    return state;
  }
  std::string Event() { return controller->GetTag(0).GetEvent(); }
  // The calls logged since the mark, without the recording states' entries.
  std::vector<std::string> CallsSince(size_t mark) {
    std::vector<std::string> out;
    // The mark is the size of the log at an earlier moment, and a mark at the end gives an empty
    // list. rfind with position 0 matches only at the start of a line, so a call with "Enter "
    // further along is kept.
    for (size_t i = mark; i < fakes.log.calls.size(); ++i)
      if (fakes.log.calls[i].rfind("Enter ", 0) != 0 && fakes.log.calls[i].rfind("Exit ", 0) != 0)
        out.push_back(fakes.log.calls[i]);
    return out;
  }

  FlowDatabase database;
  FlowRace race;
  FlowScene scene;
  FlowSound sound;
  FlowMenu menu;
  FlowRamDrive ramDrive;
  FlowApp app;
  // Declared after the fakes it points to: members are built in this order and destroyed in
  // reverse, so the neighbours are uninstalled before the fakes go.
  Shell::CScopedNeighbours scope;
  CGDController* controller = nullptr;

 private:
  std::vector<CFSMState*> m_owned;
};

}  // namespace flowtest
