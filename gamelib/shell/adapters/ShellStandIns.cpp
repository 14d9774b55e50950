#include "gamelib/shell/adapters/ShellStandIns.h"

#include <atomic>

#include "gamelib/hud/overprints/CKD_Layout_EnableDrawThreadsync.h"

#include "orv/Report.h"

namespace Shell {

namespace {

// Logs the first call of an operation of a stand-in.
#define KD_STANDIN_CALL()                                                          \
  do {                                                                             \
    static std::atomic<bool> s_logged{false};                                      \
    if (!s_logged.exchange(true)) ORV::Report("[Shell] stand-in: %s\n", __func__); \
  } while (0)

// Behaves as if no map could be loaded and no device were connected. Output parameters are not
// written, so callers have to look at the answer before they use them.
class CStandInInput : public IKD_InputActions {
 public:
  bool LoadActionMap(const char*, const char*, int32_t, int32_t) override {
    KD_STANDIN_CALL();
    return false;
  }
  bool ReloadActionMap(const char*, const char*, int32_t) override {
    KD_STANDIN_CALL();
    return false;
  }
  bool SwapDevice(const char*, int32_t, int32_t) override {
    KD_STANDIN_CALL();
    return false;
  }
  int32_t GetMapDevice(const char*, int32_t) override {
    KD_STANDIN_CALL();
    return -1;
  }
  const int32_t* GetActionByHash(int32_t, uint64_t) override {
    KD_STANDIN_CALL();
    return nullptr;
  }
  // The size stays as the caller left it; allocating from it without checking for false would use
  // a stale or uninitialised number.
  bool GetPrivateDataSize(const char*, int32_t, uint32_t*) override {
    KD_STANDIN_CALL();
    return false;
  }
  bool GetPrivateData(const char*, int32_t, void*, uint32_t) override {
    KD_STANDIN_CALL();
    return false;
  }
  bool SetPrivateData(const char*, int32_t, const void*, uint32_t) override {
    KD_STANDIN_CALL();
    return false;
  }
  bool IsDeviceConnected(int32_t) override {
    KD_STANDIN_CALL();
    return false;
  }
  void EnableMotors(int32_t, bool) override { KD_STANDIN_CALL(); }
};

// Game mode, race session and online race kind all read as 0, and the yes-or-no questions as
// false.
class CStandInDatabase : public IKD_GameDatabase {
 public:
  int32_t GetGameMode() override {
    KD_STANDIN_CALL();
    return 0;
  }
  int32_t GetRaceSession() override {
    KD_STANDIN_CALL();
    return 0;
  }
  // The record is left unwritten, so its fields mean nothing after this answer.
  bool GetCurrentChallenge(SKD_ChallengeInfo*) override {
    KD_STANDIN_CALL();
    return false;
  }
  int32_t GetOnlineRaceKind() override {
    KD_STANDIN_CALL();
    return 0;
  }
  bool IsOnlineTeamChampionship() override {
    KD_STANDIN_CALL();
    return false;
  }
  bool IsOnlineQualifying() override {
    KD_STANDIN_CALL();
    return false;
  }
  // Null, not an empty string: the caller must test it before handing it to string code.
  const char* GetChallengeTrackPageName() override {
    KD_STANDIN_CALL();
    return nullptr;
  }
  const char* GetCurrentTrackPageName() override {
    KD_STANDIN_CALL();
    return nullptr;
  }
};

// Loads answer 0 and unloads ignore the id they are given, so unloading something that was never
// loaded does no harm here.
class CStandInMenuPlayer : public IKD_MenuPlayer {
 public:
  void RefreshPageTexts() override { KD_STANDIN_CALL(); }
  void SetItemUpdateFlag() override { KD_STANDIN_CALL(); }
  int32_t Load(const char*, int32_t, bool) override {
    KD_STANDIN_CALL();
    return 0;
  }
  void Unload(int32_t) override { KD_STANDIN_CALL(); }
  int32_t LoadInMemory(const char*) override {
    KD_STANDIN_CALL();
    return 0;
  }
  void UnloadFromMemory(int32_t) override { KD_STANDIN_CALL(); }
  void GotoFrameLabel(int32_t, const char*) override { KD_STANDIN_CALL(); }
  void SetBackgroundPage(int32_t) override { KD_STANDIN_CALL(); }
  int32_t LoadLibrary(const char*) override {
    KD_STANDIN_CALL();
    return 0;
  }
  void UnloadLibrary(int32_t) override { KD_STANDIN_CALL(); }
  void* GetLibraryTexture(int32_t, const char*) override {
    KD_STANDIN_CALL();
    return nullptr;
  }
  void ReleaseTexture(void*) override { KD_STANDIN_CALL(); }
};

// Reports no session and drops registrations: nothing is stored, so keys and track names given
// here are not passed on to a later implementation.
class CStandInOnline : public IKD_OnlineServices {
 public:
  bool HasOnlineSession() override {
    KD_STANDIN_CALL();
    return false;
  }
  void RegisterSessionKeys() override { KD_STANDIN_CALL(); }
  void RegisterCustomServerKey(const char*, int32_t) override { KD_STANDIN_CALL(); }
  void MapTrackName(const char*, int32_t) override { KD_STANDIN_CALL(); }
};

// Requests are swallowed: QuitRequest does not end the program, and IsMenuNormalMode stays false
// whatever was called before. Code that waits for one of these states to change would wait
// forever.
class CStandInGameApp : public IKD_GameApp {
 public:
  void QuitRequest(int32_t) override { KD_STANDIN_CALL(); }
  void LoadingFinished() override { KD_STANDIN_CALL(); }
  void SetGameRunning() override { KD_STANDIN_CALL(); }
  void SetLoadingByte(bool) override { KD_STANDIN_CALL(); }
  void RefreshMenuPads() override { KD_STANDIN_CALL(); }
  CKD_BackgroundMng* GetBackgroundMng() override {
    KD_STANDIN_CALL();
    return nullptr;
  }
  bool OpenLoadingScreen(const char*, bool, int32_t, bool) override {
    KD_STANDIN_CALL();
    return false;
  }
  void CloseLoadingScreen() override { KD_STANDIN_CALL(); }
  bool IsMenuNormalMode() override {
    KD_STANDIN_CALL();
    return false;
  }
  void ScheduleLoadingUnload() override { KD_STANDIN_CALL(); }
  void EnableProfileHandling(bool) override { KD_STANDIN_CALL(); }
  void EnableOnlineErrors(bool) override { KD_STANDIN_CALL(); }
};

// Drawables are not remembered, so they are never drawn from here, and removing one that was not
// added is harmless.
class CStandInMenu2D : public IKD_Menu2D {
 public:
  void AddDrawable(IDrawable2D*, int32_t, int32_t) override { KD_STANDIN_CALL(); }
  void RemoveDrawable(IDrawable2D*) override { KD_STANDIN_CALL(); }
  void* GetMovieTarget() override {
    KD_STANDIN_CALL();
    return nullptr;
  }
  // Width and height are not written on this false answer, so a caller must not scale or divide by
  // them.
  bool GetBackBufferSize(uint32_t*, uint32_t*) override {
    KD_STANDIN_CALL();
    return false;
  }
  void BeginPicture(const float*) override { KD_STANDIN_CALL(); }
  void BindTexture(void*) override { KD_STANDIN_CALL(); }
  void DrawQuad(const SKD_Quad2D&) override { KD_STANDIN_CALL(); }
  void EndPicture() override { KD_STANDIN_CALL(); }
};

// Loading leaves the element words as the caller set them, and releasing does not clear them
// either.
class CStandInMenuScreens : public IKD_MenuScreens {
 public:
  void LoadMenuFile(const char16_t*, int, uint32_t*) override { KD_STANDIN_CALL(); }
  void ReleaseMenuFile(uint32_t*) override { KD_STANDIN_CALL(); }
  void LoadMenuPage(const char16_t*, int, uint32_t*) override { KD_STANDIN_CALL(); }
  void ReleaseMenuPage(uint32_t*) override { KD_STANDIN_CALL(); }
  void LoadTextureLibrary(const char16_t*, int, uint32_t*) override { KD_STANDIN_CALL(); }
  void ReleaseTextureLibrary(uint32_t*) override { KD_STANDIN_CALL(); }
  void EnableLayoutDraw(bool enable) override { ::EnableLayoutDraw(enable); }
};

class CStandInVideo : public IKD_VideoSystem {
 public:
  // Null is the interface's own answer for a player that cannot be made, so there is no reference
  // to release.
  IKD_VideoPlayer* CreatePlayer(uint32_t) override {
    KD_STANDIN_CALL();
    return nullptr;
  }
};

// Forwards to the global functions of the same names and reports nothing. The :: keeps each call
// from finding the member itself.
class CSetupboxSettings : public IKD_LauncherSettings {
 public:
  bool GetLanguageID(uint32_t* id) override { return ::GetLanguageID(id); }
  bool GetSpeakersConfiguration(uint32_t* c) override { return ::GetSpeakersConfiguration(c); }
  bool GetVideoMultiSampleQuality(uint32_t* q) override { return ::GetVideoMultiSampleQuality(q); }
  const SGameSettings* GetGameSettingsStruct() override { return ::GetGameSettingsStruct(); }
  // Asks twice: first with no buffer to learn the length, then with a buffer of that length. The
  // caller's string is assigned only after both calls succeed, so on failure it keeps its old
  // value.
  bool GetApplicationDataPath(std::string* folder) override {
    uint32_t length = 0;
    // A length of 4096 still passes, while 4097 is refused before anything is allocated.
    if (!::GetApplicationDataPath(nullptr, &length) || length == 0 || length > 4096) return false;
    std::string text(length, '\0');
    char* buffer = &text[0];
    if (!::GetApplicationDataPath(&buffer, &length)) return false;
    // The second call may change the length, and the smaller value wins: 40 allocated and 35
    // reported gives 35, while 50 reported keeps 40, so the text never grows past what was filled.
    text.resize(length < text.size() ? length : text.size());
    *folder = text;
    return true;
  }
};

}  // namespace

// Built on the first call and the same object afterwards; the pointer stays good until the
// program's statics are destroyed.
IKD_InputActions* StandInInputActions() {
  static CStandInInput s;
  return &s;
}
IKD_GameDatabase* StandInGameDatabase() {
  static CStandInDatabase s;
  return &s;
}
IKD_MenuPlayer* StandInMenuPlayer() {
  static CStandInMenuPlayer s;
  return &s;
}
IKD_MenuScreens* StandInMenuScreens() {
  static CStandInMenuScreens s;
  return &s;
}
IKD_VideoSystem* StandInVideoSystem() {
  static CStandInVideo s;
  return &s;
}
IKD_Menu2D* StandInMenu2D() {
  static CStandInMenu2D s;
  return &s;
}
IKD_OnlineServices* StandInOnlineServices() {
  static CStandInOnline s;
  return &s;
}
IKD_GameApp* StandInGameApp() {
  static CStandInGameApp s;
  return &s;
}
// Unlike the accessors above, this one gives an object that answers with real settings.
IKD_LauncherSettings* SetupboxLauncherSettings() {
  static CSetupboxSettings s;
  return &s;
}

}  // namespace Shell
