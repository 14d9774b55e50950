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

#include "gamelib/shell/CKD_GDController.h"
#include "gamelib/shell/CKD_PlyxPreloader.h"
#include "gamelib/shell/IKD_MenuPlayer.h"
#include "libs/genericlib/CFSMState.h"

class CKD_PCSaveGameMng;

// Posts "PROCEED" on entry; the base of most working states.
class CKD_GDController::CProceed : public CFSMState {
 public:
  void OnEnter() override;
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
  // Stores the event in the open movie's view unless it holds one already.
  void NotifyEvent(const char* event) override;
  const char* GetNotifiedEvent() const { return m_szNotified; }
  void OnEnter() override;
  void OnExit() override;

  int32_t m_iMovieId = 0;
  const char* m_szFileName = nullptr;
  int32_t m_iOpenArg = 0;
  uint8_t m_bInputEnabled = 1;
  uint8_t m_bPostOpened = 0;
  KD_PFNViewFactory m_pfnViewFactory = nullptr;

 protected:
  // The load and input steps of the entry, reported under context.
  void OpenMovie(const char* context, bool withFactory);
  const char* m_szNotified = nullptr;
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
