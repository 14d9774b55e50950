// The reusable states of the game flow, nested in CKD_GDController: a state
// that moves on at once ("PROCEED" on entry), states that open menu movies
// for their life and close them on exit, preload movie files, fonts and
// graphic libraries, drive the pit-box menu background and fill the page
// names the box graphs read. The graph builders construct each one with no
// arguments (every parameter has its default), set the parameters through
// the setters below and connect the states; they live until the module
// unloads. Every event is posted with priority 1 on tag 0.
//
// Neighbours are reached through Shell::Neighbours(): the menu player, the
// race scene, the sound library, the database and the application.
#pragma once

#include <cstdint>

#include "gamelib/shell/background/CKD_BackgroundMng.h"
#include "gamelib/shell/flow/CKD_GDController.h"
#include "gamelib/shell/flow/CKD_PlyxPreloader.h"
#include "gamelib/shell/adapters/IKD_MenuPlayer.h"
#include "libs/genericlib/CFSMState.h"
#include "libs/genericlib/IObject.h"

class CKD_PCSaveGameMng;

// Posts "PROCEED" on entry; the base of most working states.
class CKD_GDController::CProceed : public CFSMState {
 public:
  void OnEnter() override;
  // Set by the graph builder when every "PROCEED" transition of the state
  // has a condition: while it stays current the controller posts
  // "PROCEED" again each frame (see CGDController::RetryProceed).
  uint8_t m_bRetryProceed = 0;
};

// Opens a menu movie for the state's life.
class CKD_GDController::COpenPlyx : public CFSMState {
 public:
  // The movie and its open argument; the name is kept, not copied.
  void SetFileName(const char* file, int32_t arg = 0);
  void SetViewFactory(KD_PFNViewFactory factory) { m_pfnViewFactory = factory; }
  virtual void SetInputEnabled(bool enabled) { m_bInputEnabled = enabled ? 1 : 0; }
  // "PLYXOPEN" is posted once the movie is loaded.
  void SetPostOpened(bool post) { m_bPostOpened = post ? 1 : 0; }
  const char* GetPageName() override { return m_szFileName ? m_szFileName : ""; }
  // The open argument as a text (null: the number); the text is kept, not copied.
  void SetOpenText(const char* text) { m_szOpenText = text; }
  // Stores the event in the open movie's view unless it holds one already.
  void NotifyEvent(const char* event) override;
  const char* GetNotifiedEvent() const { return m_szNotified; }
  void OnEnter() override;
  void OnExit() override;

  // The event posted in place of the player's answer when the movie cannot
  // be opened (reported): a page the game lacks then leaves the way its
  // confirmation would, instead of holding the flow with nothing on show.
  // Null: the state waits as for an open page.
  void SetMissingPageEvent(const char* event) { m_szMissingPageEvent = event; }

  int32_t m_iMovieId = 0;
  const char* m_szFileName = nullptr;
  int32_t m_iOpenArg = 0;
  const char* m_szOpenText = nullptr;
  uint8_t m_bInputEnabled = 1;
  uint8_t m_bPostOpened = 0;
  KD_PFNViewFactory m_pfnViewFactory = nullptr;

 protected:
  // The load and input steps of the entry, reported under context.
  void OpenMovie(const char* context, bool withFactory);
  const char* m_szNotified = nullptr;
  const char* m_szMissingPageEvent = nullptr;
};

// A menu page over the menu background: the background plays only while
// the page is up.
class CKD_GDController::COpenPlyxBgn : public CKD_GDController::COpenPlyx {
 public:
  void OnEnter() override;
  void OnExit() override;
};

// A movie without view factory and without "PLYXOPEN".
class CKD_GDController::COpenPlyxM : public CKD_GDController::COpenPlyx {
 public:
  void OnEnter() override;
};

// Preloads up to 20 movie files without showing them, then "PROCEED".
class CKD_GDController::COpenPlyxMFiles : public CKD_GDController::CProceed {
 public:
  static constexpr int kSlots = 20;
  // Into the first free slot; reported and dropped when none is free.
  virtual void AddFile(const char* name, uint8_t flag);
  void OnEnter() override;
  void OnExit() override;

  int32_t m_aiPreloadId[kSlots] = {};
  const char* m_aszFile[kSlots] = {};
  uint8_t m_abFlag[kSlots] = {};
};

// The telemetry page: the race stays frozen behind it (not online).
class CKD_GDController::CTelemetry : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
  void OnExit() override;
};

// Holds up to six fonts of the menu player for the state's life.
class CKD_GDController::CPlyxResources : public CKD_GDController::CProceed {
 public:
  static constexpr int kFonts = 6;
  ~CPlyxResources() override;
  // Copies the name into the first empty slot; ignored when all are used.
  void AddFont(const char* name);
  void OnEnter() override;
  void OnExit() override;

  void* m_apFont[kFonts] = {};
  char* m_aszFont[kFonts] = {};
};

// Holds a graphic library for the state's life.
class CKD_GDController::CLibPreload : public CKD_GDController::CProceed {
 public:
  void SetLibrary(const char* name) { m_szLibrary = name; }
  void OnEnter() override;
  void OnExit() override;

  const char* m_szLibrary = nullptr;
  int32_t m_iHandle = 0;
};

// Back in the box from the online menus: the paddock show comes back.
class CKD_GDController::CBackFromOnline : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

// Drops the RAM drive's cached files on entry and on exit.
class CKD_GDController::CRamDriveCleaner : public CFSMState {
 public:
  void OnEnter() override;
  void OnExit() override;
};

// The pit-box menu background: the box scene shows behind the menu.
class CKD_GDController::CMenuBoxBgn : public CFSMState {
 public:
  void OnEnter() override;
  void OnExit() override;
};

// The pit-box background over the race's position: while the box menu is
// up the race's game world is not drawn (its drawn bit cleared), so the
// garage shows instead of the track the race world would draw over it (the
// menu worlds are drawn first); leaving the box draws the track again.
class CKD_GDController::CBoxRacePositionBgnd : public CKD_GDController::CMenuBoxBgn {
 public:
  // The render library draws a world's scenes and sections while this bit
  // of its flags is set (the bit below it updates them).
  static constexpr uint32_t kWorldDrawnBit = 1u << 1;
  void OnEnter() override;
  void OnExit() override;
};

// Walks the pit box's animated camera to the named node; "END_CAM_ANIM"
// when the walk ends (or cannot start). Without a name it does nothing.
class CKD_GDController::CCameraAnimation : public CFSMState {
 public:
  // Told by the pit-box manager; codes 1 to 3 end the walk.
  class EventHandler : public IObject {
   public:
    explicit EventHandler(CCameraAnimation* owner) : m_poOwner(owner) {}
    void OnEvent(IObject* sender, int32_t code, int32_t value) override;

   private:
    CCameraAnimation* m_poOwner;
  };

  void SetAnimation(const char* node) { m_szAnimation = node; }
  void OnEnter() override;
  void OnExit() override;

  const char* m_szAnimation = nullptr;
  EventHandler m_oEventHandler{this};
};

// Fills the session-results and championship-statistics page names for the
// game mode.
class CKD_GDController::CInitBox : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

// Fills the lobby page name.
class CKD_GDController::CLobbyChooser : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

// Preloads the menu files, pages and textures named by three list files
// for the state's life, optionally holding the save-game manager.
class CKD_GDController::CPlyxPreload : public CKD_GDController::CProceed {
 public:
  ~CPlyxPreload() override;
  void SetLists(const char* files, const char* pages, const char* textures) {
    m_szFilesXml = files;
    m_szPagesXml = pages;
    m_szTexturesXml = textures;
  }
  void SetHoldSaveGameMng(bool hold) { m_bHoldSaveGameMng = hold ? 1 : 0; }
  void OnEnter() override;
  void OnExit() override;

  CKD_PlyxPreloader m_oPreloader;
  const char* m_szFilesXml = nullptr;
  const char* m_szPagesXml = nullptr;
  const char* m_szTexturesXml = nullptr;
  uint8_t m_bHoldSaveGameMng = 0;
  CKD_PCSaveGameMng* m_poSaveGameMng = nullptr;
};

class CKD_GDController::CPlyxMenuPreload : public CKD_GDController::CPlyxPreload {};
class CKD_GDController::CPlyxGameMenuPreload : public CKD_GDController::CPlyxPreload {};

// Restores the default vehicle settings of the current bike.
class CKD_GDController::CResetSettings : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

// Configures the application's menu background for the state's life: its
// page, video, picture and 3-D layers. Entered inside another background
// state it covers it, saving the outer configuration, and gives it back on
// exit; elsewhere the background has no current state once it is left.
// The background stays paused until a page over it (COpenPlyxBgn) is up.
class CKD_GDController::CBackground : public CKD_GDController::CProceed {
 public:
  static constexpr int kRegistrySize = 25;
  static constexpr unsigned kVideoNameSize = CKD_BackgroundFMV::kPathSize;

  // Leaves the registry: a graph torn down leaves no stale entry behind.
  ~CBackground() override;

  // The page layer's file; the first call registers the state in the
  // background-state registry (names are kept, not copied).
  void SetMenuFile(const char* file, uint8_t arg);
  virtual const char* GetMenuFile() const { return m_szMenuFile; }
  void SetVideo(const char* video, bool once, bool option) {
    m_szVideo = video;
    m_bVideoOnce = once ? 1 : 0;
    m_bVideoOption = option ? 1 : 0;
  }
  void SetPicture(const char* picture, int32_t width, int32_t height, bool option) {
    m_szPicture = picture;
    m_iWidth = width;
    m_iHeight = height;
    m_bPictureOption = option ? 1 : 0;
  }
  // Whether the background of the state a page moves to shows another page
  // than this one's; when it does the background's page layer is reloaded.
  bool IsMenuFileChanged(CFSMState* target);
  void OnEnter() override;
  void OnExit() override;

  // The registry of background states with a menu file, in the order of
  // their first SetMenuFile.
  static int GetRegistryCount();
  static void ClearRegistry();

  const char* m_szPicture = nullptr;
  int32_t m_iWidth = 512;
  int32_t m_iHeight = 448;
  uint8_t m_bPictureOption = 1;
  uint8_t m_b3DLayer = 0;
  uint8_t m_b3DMode4 = 0;
  const char* m_szMenuFile = nullptr;
  uint8_t m_bMenuArg = 0;
  uint8_t m_bRegistered = 0;
  const char* m_szVideo = nullptr;
  uint8_t m_bVideoOnce = 0;
  uint8_t m_bVideoOption = 0;
  char m_szPreviousVideo[kVideoNameSize] = {};
  SKD_BackgroundConfig m_oSaved;
  CFSMState* m_poOuter = nullptr;

 private:
  static void ReloadPage(CKD_BackgroundMng* background, const char* file);
};
