// Recording fakes of the game shell's neighbours. Each keeps a shared call
// log ("Mixer.SetMasterVolumeRef 1 0.7") so tests can check the order of
// calls across neighbours, and answers what the test sets up.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "libs/sound/CKD_Mixer.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"

namespace shelltest {

// Entries are finished text in order of arrival. The fakes that log here keep a plain pointer to
// one CallLog and write to it during calls, so it has to outlive them; an entry's place in the
// vector is what shows the order between two neighbours.
struct CallLog {
  std::vector<std::string> calls;
  // The format attribute counts the implicit this as argument 1, so the format string is 2 and the
  // first value is 3; with it the compiler checks each call's values against the format. An entry
  // longer than 255 characters is cut to fit the buffer, not refused.
  void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    calls.emplace_back(text);
  }
  // Matches by prefix, not by whole name: "Menu.Load" also counts the entries of Menu.LoadInMemory
  // and Menu.LoadLibrary, while "Menu.Load " with the trailing space counts the plain loads alone.
  // An empty prefix counts every entry.
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& c : calls)
      if (c.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
  }
};

// Each override writes its entry first and then calls the real CKD_Mixer, so the mixer's own state
// still changes as in the game. Volumes are logged with two decimals: 0.7 appears as 0.70, and
// values that differ only in the third decimal can look the same.
class FakeMixer : public CKD_Mixer {
 public:
  explicit FakeMixer(CallLog* log) : m_log(log) {}
  void SetMasterVolume(int category, float value) override {
    m_log->Add("Mixer.SetMasterVolume %d %.2f", category, value);
    CKD_Mixer::SetMasterVolume(category, value);
  }
  void SetMasterVolumeRef(int category, float value) override {
    m_log->Add("Mixer.SetMasterVolumeRef %d %.2f", category, value);
    CKD_Mixer::SetMasterVolumeRef(category, value);
  }

 private:
  CallLog* m_log;
};

class FakeSound : public IKD_SoundLibrary {
 public:
  explicit FakeSound(CallLog* log) : mixer(log), m_log(log) {}
  // With hasMixer cleared the callers meet a sound library without a mixer; the member itself
  // stays alive, and its earlier entries stay in the log.
  CKD_Mixer* GetMixer() override { return hasMixer ? &mixer : nullptr; }
  void RefreshFirstAlbum() override { m_log->Add("Sound.RefreshFirstAlbum"); }
  void CreateRaceAudioManager() override { m_log->Add("Sound.CreateRaceAudioManager"); }
  void DestroyRaceAudioManager() override { m_log->Add("Sound.DestroyRaceAudioManager"); }
  FakeMixer mixer;
  bool hasMixer = true;

 private:
  CallLog* m_log;
};

class FakeInput : public IKD_InputActions {
 public:
  explicit FakeInput(CallLog* log) : m_log(log) {}
  bool LoadActionMap(const char* file, const char* map, int32_t index, int32_t device) override {
    m_log->Add("Input.LoadActionMap %s %s %d %d", file, map, index, device);
    // This is what GetMapDevice answers from later. ReloadActionMap and SwapDevice write to the
    // log but leave this table alone, so after a swap the device given at load is still the one
    // reported, unless the test changes the table itself.
    devices[Key(map, index)] = device;
    return true;
  }
  bool ReloadActionMap(const char* file, const char* map, int32_t index) override {
    m_log->Add("Input.ReloadActionMap %s %s %d", file, map, index);
    return true;
  }
  bool SwapDevice(const char* map, int32_t index, int32_t device) override {
    m_log->Add("Input.SwapDevice %s %d %d", map, index, device);
    return true;
  }
  // A map and index pair that was neither loaded nor set by the test gives -1.
  int32_t GetMapDevice(const char* map, int32_t index) override {
    auto found = devices.find(Key(map, index));
    return found == devices.end() ? -1 : found->second;
  }
  // The test fills actions; nothing here adds to it. The pointer leads into the map's own node, so
  // it stays valid while other entries come and go, until that entry is erased.
  const int32_t* GetActionByHash(int32_t mapId, uint64_t hash) override {
    auto found = actions.find({mapId, hash});
    return found == actions.end() ? nullptr : &found->second;
  }
  // A false answer leaves the size untouched. A stored but empty block is not the same as a
  // missing one: it gives true with size 0.
  bool GetPrivateDataSize(const char* map, int32_t index, uint32_t* size) override {
    auto found = privateData.find(Key(map, index));
    if (found == privateData.end()) return false;
    *size = static_cast<uint32_t>(found->second.size());
    return true;
  }
  bool GetPrivateData(const char* map, int32_t index, void* buffer, uint32_t capacity) override {
    auto found = privateData.find(Key(map, index));
    // A block that does not fit is refused whole, with nothing copied: 16 stored bytes asked for
    // with a capacity of 12 give false. The capacity may be larger than the block, and the bytes
    // beyond it are left as they were.
    if (found == privateData.end() || found->second.size() > capacity) return false;
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!found->second.empty()) std::memcpy(buffer, found->second.data(), found->second.size());
    return true;
  }
  bool SetPrivateData(const char* map, int32_t index, const void* buffer, uint32_t size) override {
    m_log->Add("Input.SetPrivateData %s %d %u", map, index, size);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    // Takes a copy and replaces the whole earlier block, so the caller's buffer may go afterwards
    // and a shorter block leaves no tail of the old one.
    privateData[Key(map, index)].assign(bytes, bytes + size);
    return true;
  }
  // Pads count from 0, so the default of 4 makes pads 0 to 3 connected and pad 4 not.
  bool IsDeviceConnected(int32_t pad) override { return pad < connectedPads; }
  void EnableMotors(int32_t device, bool on) override { m_log->Add("Input.EnableMotors %d %d", device, on ? 1 : 0); }

  // Builds the shared key of devices and privateData: map "Race" with index 1 gives "Race#1". A
  // null map gives the same key as an empty name. Tests that fill or read those tables directly
  // need this same form.
  static std::string Key(const char* map, int32_t index) {
    return std::string(map ? map : "") + "#" + std::to_string(index);
  }

  std::map<std::string, int32_t> devices;
  std::map<std::pair<int32_t, uint64_t>, int32_t> actions;
  std::map<std::string, std::vector<uint8_t>> privateData;
  int32_t connectedPads = 4;

 private:
  CallLog* m_log;
};

// Writes no log. Where a has flag is cleared, or dataPath is empty, the getter returns false and
// leaves the caller's variable as it was, so a default set before the call survives.
class FakeLauncher : public IKD_LauncherSettings {
 public:
  bool GetLanguageID(uint32_t* id) override {
    if (!hasLanguage) return false;
    *id = language;
    return true;
  }
  bool GetSpeakersConfiguration(uint32_t* c) override {
    if (!hasSpeakers) return false;
    *c = speakers;
    return true;
  }
  bool GetVideoMultiSampleQuality(uint32_t* q) override {
    *q = multisample;
    return true;
  }
  const SGameSettings* GetGameSettingsStruct() override { return hasRecord ? &record : nullptr; }
  bool GetApplicationDataPath(std::string* folder) override {
    if (dataPath.empty()) return false;
    *folder = dataPath;
    return true;
  }

  std::string dataPath;  // none unless a test gives one
  bool hasLanguage = true;
  uint32_t language = 0;
  bool hasSpeakers = true;
  uint32_t speakers = 2;
  uint32_t multisample = 0;
  bool hasRecord = false;
  SGameSettings record{};
};

// Every answer is read from the public fields at the moment of the call, so a test can change the
// game's mode halfway and the next query sees it. The two page names are plain pointers: the text
// behind them must live as long as they are used.
class FakeDatabase : public IKD_GameDatabase {
 public:
  int32_t GetGameMode() override { return mode; }
  int32_t GetRaceSession() override { return session; }
  bool GetCurrentChallenge(SKD_ChallengeInfo* out) override {
    if (!hasChallenge) return false;
    *out = challenge;
    return true;
  }
  int32_t GetOnlineRaceKind() override { return onlineKind; }
  bool IsOnlineTeamChampionship() override { return team; }
  bool IsOnlineQualifying() override { return qualifying; }
  const char* GetChallengeTrackPageName() override { return challengeTrack; }
  const char* GetCurrentTrackPageName() override { return currentTrack; }

  int32_t mode = 0;
  int32_t session = 0;
  bool hasChallenge = false;
  SKD_ChallengeInfo challenge;
  int32_t onlineKind = 0;
  bool team = false;
  bool qualifying = false;
  const char* challengeTrack = nullptr;
  const char* currentTrack = nullptr;
};

class FakeRace : public IKD_RaceSession {
 public:
  explicit FakeRace(CallLog* log) : m_log(log) {}
  // The race is borrowed from the test and never deleted here; null, the default, stands for no
  // race.
  IObject* GetCurrentRace() override { return race; }
  void RaceFrame(float time, float frameTime) override { m_log->Add("Race.RaceFrame %.2f %.2f", time, frameTime); }
  // The address of an int member serves as a token: it is never null, each call returns the same
  // one, and it is not logged. DestroyGhostManager compares against it to tell whether the caller
  // gave back what it got ("own") or something else ("other").
  void* CreateGhostManager() override { return &ghostManager; }
  void DestroyGhostManager(void* manager) override {
    m_log->Add("Race.DestroyGhostManager %s", manager == &ghostManager ? "own" : "other");
  }
  IObject* race = nullptr;
  int ghostManager = 0;

 private:
  CallLog* m_log;
};

// Of all these calls only BuildGhostModels leaves an entry; the others pass silently and do not
// disturb a comparison of the log.
class FakeRaceScene : public IKD_RaceScene {
 public:
  explicit FakeRaceScene(CallLog* log) : m_log(log) {}
  void BuildGhostModels() override { m_log->Add("Scene.BuildGhostModels"); }
  // Nothing loaded, nothing to walk.
  void CreateSceneManagers() override {}
  bool IsBoxSceneLoaded() override { return false; }
  bool IsBoxManagerReady() override { return false; }
  int32_t GetBoxState() override { return 0; }
  void CreateBoxWorld() override {}
  void LoadPaddockShow() override {}
  void UnloadBox() override {}
  void LoadBoxScene() override {}
  void SetBoxSelection() override {}
  void ResetBoxScene() override {}
  void RefreshScene() override {}
  void AttachSelectedBikeGraphics() override {}
  void AddBoxListener(IObject*) override {}
  void RemoveBoxListener(IObject*) override {}
  bool BeginCameraWalk(const char*) override { return false; }
  void LoadPodium(const int32_t*, const char*, const char*) override {}
  void UnloadPodium() override {}
  void PrepareGrid() override {}
  void ReleaseGrid() override {}

 private:
  CallLog* m_log;
};

class FakeMenuPlayer : public IKD_MenuPlayer {
 public:
  explicit FakeMenuPlayer(CallLog* log) : m_log(log) {}
  void RefreshPageTexts() override { m_log->Add("Menu.RefreshPageTexts"); }
  void SetItemUpdateFlag() override { m_log->Add("Menu.SetItemUpdateFlag"); }
  int32_t Load(const char* file, int32_t layer, bool display) override {
    m_log->Add("Menu.Load %s %d %d", file, layer, display ? 1 : 0);
    // Load and LoadInMemory draw from one counter. The first id is 1, so with the default start 0
    // is not handed out, and a page and a movie in memory do not share an id.
    return ++nextId;
  }
  void Unload(int32_t id) override { m_log->Add("Menu.Unload %d", id); }
  int32_t LoadInMemory(const char* file) override {
    m_log->Add("Menu.LoadInMemory %s", file);
    return ++nextId;
  }
  void UnloadFromMemory(int32_t id) override { m_log->Add("Menu.UnloadFromMemory %d", id); }
  void GotoFrameLabel(int32_t id, const char* label) override { m_log->Add("Menu.GotoFrameLabel %d %s", id, label); }
  void SetBackgroundPage(int32_t id) override { m_log->Add("Menu.SetBackgroundPage %d", id); }
  int32_t LoadLibrary(const char* name) override {
    m_log->Add("Menu.LoadLibrary %s", name);
    // 77 is just a handle that differs from 0, the answer when hasLibrary is cleared. The handle
    // is logged by the later calls but not checked.
    return hasLibrary ? 77 : 0;
  }
  void UnloadLibrary(int32_t handle) override { m_log->Add("Menu.UnloadLibrary %d", handle); }
  void* GetLibraryTexture(int32_t handle, const char* name) override {
    m_log->Add("Menu.GetLibraryTexture %d %s", handle, name);
    std::string n = name;
    // Picks the texture by the end of the name: "Fade_A" gives textureA and "Fade_B" gives
    // textureB. The size must be above 2, so "_A" alone gives textureB, as does any other name.
    // The size test also keeps the subtraction from wrapping on short names.
    return n.size() > 2 && n.compare(n.size() - 2, 2, "_A") == 0 ? static_cast<void*>(&textureA)
                                                                 : static_cast<void*>(&textureB);
  }
  void ReleaseTexture(void* texture) override {
    // Whatever is not textureA is logged as B, a null pointer included.
    m_log->Add("Menu.ReleaseTexture %s", texture == &textureA ? "A" : "B");
  }

  int32_t nextId = 0;
  bool hasLibrary = true;
  int textureA = 0, textureB = 0;

 private:
  CallLog* m_log;
};

// The load calls leave the uint32_t behind their last argument unwritten, so the caller keeps the
// value it started with.
class FakeMenuScreens : public IKD_MenuScreens {
 public:
  explicit FakeMenuScreens(CallLog* log) : m_log(log) {}
  void LoadMenuFile(const char16_t*, int, uint32_t*) override {}
  void ReleaseMenuFile(uint32_t*) override {}
  void LoadMenuPage(const char16_t*, int, uint32_t*) override {}
  void ReleaseMenuPage(uint32_t*) override {}
  void LoadTextureLibrary(const char16_t*, int, uint32_t*) override {}
  void ReleaseTextureLibrary(uint32_t*) override {}
  void EnableLayoutDraw(bool enable) override { m_log->Add("Screens.EnableLayoutDraw %d", enable ? 1 : 0); }

 private:
  CallLog* m_log;
};

class FakeMenu2D : public IKD_Menu2D {
 public:
  explicit FakeMenu2D(CallLog* log) : m_log(log) {}
  void AddDrawable(IDrawable2D*, int32_t layer, int32_t sort) override {
    m_log->Add("2D.AddDrawable %d %d", layer, sort);
  }
  void RemoveDrawable(IDrawable2D*) override { m_log->Add("2D.RemoveDrawable"); }
  bool GetAntialias() override { return antialias; }
  void SetAntialias(bool on) override {
    m_log->Add("2D.SetAntialias %d", on ? 1 : 0);
    antialias = on;
  }
  bool antialias = true;
  void* GetMovieTarget() override { return &target; }
  // Both sizes are written even when the answer is false: a width of 0 and a height of 720 give 0,
  // 720 and false.
  bool GetBackBufferSize(uint32_t* w, uint32_t* h) override {
    *w = width;
    *h = height;
    return width && height;
  }
  void BeginPicture(const float*) override { m_log->Add("2D.BeginPicture"); }
  // The entry holds the raw address, which can differ from run to run, so compare it with a
  // pointer the test knows or count by prefix.
  void BindTexture(void* texture) override { m_log->Add("2D.BindTexture %p", texture); }
  void DrawQuad(const SKD_Quad2D& quad) override {
    m_log->Add("2D.DrawQuad");
    // The log shows only that a quad was drawn; its contents are kept here. BeginPicture does not
    // empty the list, so quads of successive pictures add up until the test clears them.
    quads.push_back(quad);
  }
  void EndPicture() override { m_log->Add("2D.EndPicture"); }

  int target = 0;
  uint32_t width = 1280, height = 720;
  std::vector<SKD_Quad2D> quads;

 private:
  CallLog* m_log;
};

// Only Play and Stop move the status. Pause, Resume, Terminate and Release leave it, and no time
// passes here, so a test that needs a film to run out sets status itself.
class FakePlayer : public IKD_VideoPlayer {
 public:
  explicit FakePlayer(CallLog* log) : m_log(log) {}
  bool InitializeFromFile(const char* path, uint8_t option, bool loop) override {
    m_log->Add("Player.InitializeFromFile %s %u %d", path, option, loop ? 1 : 0);
    return opens;
  }
  void SetTexture(void*, float x0, float y0, float x1, float y1) override {
    m_log->Add("Player.SetTexture %.4f %.4f %.4f %.4f", x0, y0, x1, y1);
  }
  void Terminate() override { m_log->Add("Player.Terminate"); }
  void Play(bool loop) override {
    m_log->Add("Player.Play %d", loop ? 1 : 0);
    status = eStatus_Playing;
  }
  void Stop() override {
    m_log->Add("Player.Stop");
    status = eStatus_Stopped;
  }
  void Pause() override { m_log->Add("Player.Pause"); }
  void Resume() override { m_log->Add("Player.Resume"); }
  void SetVolume(float gain) override { m_log->Add("Player.SetVolume %.2f", gain); }
  int32_t GetStatus() override { return status; }
  // Must not delete: the player is a member of FakeVideo, which hands out its address.
  void Release() override { m_log->Add("Player.Release"); }

  bool opens = true;
  int32_t status = eStatus_Stopped;

 private:
  CallLog* m_log;
};

class FakeVideo : public IKD_VideoSystem {
 public:
  explicit FakeVideo(CallLog* log) : player(log), m_log(log) {}
  IKD_VideoPlayer* CreatePlayer(uint32_t classId) override {
    m_log->Add("Video.CreatePlayer %08X", classId);
    // Each call returns the same player, so status and opens carry over from one film to the next
    // unless something resets them.
    return &player;
  }
  FakePlayer player;

 private:
  CallLog* m_log;
};

class FakeRamDrive : public IKD_RamDrive {
 public:
  explicit FakeRamDrive(CallLog* log) : m_log(log) {}
  bool Exists() override { return exists; }
  void DropCategory(int32_t category) override { m_log->Add("RamDrive.DropCategory %d", category); }
  bool exists = true;

 private:
  CallLog* m_log;
};

// The application object with nothing behind it: no background manager,
// no loading screen, not in the menus' normal mode. It keeps its calls to
// itself (in `calls`), out of the shared log the tests compare.
class FakeApp : public IKD_GameApp {
 public:
  void QuitRequest(int32_t code) override { calls.Add("App.QuitRequest %d", code); }
  void LoadingFinished() override { calls.Add("App.LoadingFinished"); }
  void SetGameRunning() override { calls.Add("App.SetGameRunning"); }
  void SetLoadingByte(bool loading) override { calls.Add("App.SetLoadingByte %d", loading ? 1 : 0); }
  void RefreshMenuPads() override { calls.Add("App.RefreshMenuPads"); }
  CKD_BackgroundMng* GetBackgroundMng() override { return nullptr; }
  // Reports that no loading screen opened, whatever the file; a null name is logged as "(null)"
  // because %s needs a real string.
  bool OpenLoadingScreen(const char* file, bool, int32_t, bool) override {
    calls.Add("App.OpenLoadingScreen %s", file ? file : "(null)");
    return false;
  }
  void CloseLoadingScreen() override { calls.Add("App.CloseLoadingScreen"); }
  bool IsMenuNormalMode() override { return false; }
  void ScheduleLoadingUnload() override { calls.Add("App.ScheduleLoadingUnload"); }
  void EnableProfileHandling(bool on) override { calls.Add("App.EnableProfileHandling %d", on ? 1 : 0); }
  void EnableOnlineErrors(bool on) override { calls.Add("App.EnableOnlineErrors %d", on ? 1 : 0); }

  CallLog calls;
};

// Every neighbour faked, installed for the fixture's life (the online
// services stay out: no online play).
struct Fakes {
  // The neighbours are passed by position, so their order has to follow the fields of SNeighbours.
  // The launcher, the database and the application take no log and are default-constructed.
  Fakes()
      : sound(&log),
        input(&log),
        race(&log),
        scene(&log),
        menu(&log),
        screens(&log),
        ramDrive(&log),
        video(&log),
        menu2D(&log),
        scope(Shell::SNeighbours{&sound, &input, &launcher, &database, &race, &scene, &menu, &screens, &ramDrive,
                                 &video, &menu2D, &app}) {}
  // Declared first because members are built in this order and destroyed in reverse: the log is
  // there before the first fake that points to it and goes after the last.
  CallLog log;
  FakeSound sound;
  FakeInput input;
  FakeLauncher launcher;
  FakeDatabase database;
  FakeRace race;
  FakeRaceScene scene;
  FakeMenuPlayer menu;
  FakeMenuScreens screens;
  FakeRamDrive ramDrive;
  FakeVideo video;
  FakeMenu2D menu2D;
  FakeApp app;
  // Declared last so that the fakes it points to are all built before it and it goes before any of
  // them.
  Shell::CScopedNeighbours scope;
};

}  // namespace shelltest
