// CKD_ZPlayer: the one menu player of the game. It owns every loaded menu
// movie, the double-buffered list of movies on screen, the movies preloaded
// but not shown, the default view factory, the object pools movies take
// their placed objects and sprite states from, and its render-sync job.
// The application tick advances the movies on the update side (Frame, then
// PostFrame); at each synchronisation the job flips the movie list and the
// display lists to the render side (Update). While a loading screen shows,
// the player runs render-only: the engine stops waiting for the update side
// and the render side advances the loading movie itself (RenderOnlyFrame).
//
// The player owns the menu sound manager and the 2D world the movies are
// drawn by; the input and graphic-library managers and the five global
// text dictionaries join with the later parts of the player.
#pragma once

#include <atomic>
#include <cstdint>

#include "libs/plyxplayer/ZMovieList.h"
#include "libs/plyxplayer/ZFontMng.h"
#include "libs/plyxplayer/ZObjectFactory.h"
#include "libs/plyxplayer/ZTextDictionarySet.h"
#include "libs/plyxplayer/ZThreadSync.h"
#include "libs/plyxplayer/ZView.h"
#include "orv/GrowableArray.h"
#include "orv/Thread.h"

namespace ORV {
class CEngine;
class CThreadManager;
}  // namespace ORV

class CKD_Z2dManager;
class CKD_ZDefaultTransitionBehaviour;
class CKD_ZFlashFile;
class CKD_ZGfxLibMng;
class CKD_ZInputMng;
class CKD_ZPlayerSndMng;
class CKD_ZTextDictionary;
class CKD_ZViewsState;
class IKD_ZGlyphPainter;

class CKD_ZPlayer {
 public:
  using CKD_ZThreadSync = CKD_ZPlayerThreadSync;

  enum eMode { kModeLeaving = 1, kModeNormal = 2, kModeEntering = 3, kModeArmed = 4, kModeRenderOnly = 5 };
  static constexpr int kRequestFlag = 0x1000000;
  static constexpr int kRequestNormal = kRequestFlag | kModeNormal;
  static constexpr int kRequestRenderOnly = kRequestFlag | kModeRenderOnly;

  // The player registers its job with the engine's thread manager, or with
  // the one given. Without either it keeps its job itself, and whoever
  // drives the frames calls the job (tests).
  explicit CKD_ZPlayer(ORV::CEngine* engine, ORV::CThreadManager* threadManager = nullptr);
  // The game keeps its player for the life of the process; tests end theirs.
  ~CKD_ZPlayer();
  CKD_ZPlayer(const CKD_ZPlayer&) = delete;
  CKD_ZPlayer& operator=(const CKD_ZPlayer&) = delete;

  // ---- movies (ids from 1; 0 means failure or none)
  int Load(const char* fileName, int initParameter, ZViewFactory factory, int layer, int placement);
  int LoadInMemory(const char* fileName, bool releaseCharactersOnRecycle);
  void UnloadFromMemory(int preloadId);
  void Unload(int movieId);
  void UnloadAll();
  CKD_ZFlashFile* GetFlashFile(int movieId);
  CKD_ZFlashFile* LockFile(int movieId);
  CKD_ZFlashFile* UnlockFile(int movieId);
  void AddFile(CKD_ZFlashFile* movie);
  void RemoveFile(CKD_ZFlashFile* movie);
  void SaveViewsState(CKD_ZViewsState* state, CKD_ZFlashFile* leaveOut, int flags);
  void RestoreViewsState(CKD_ZViewsState* state);
  void AttachCBView(ZViewFactory factory);

  // ---- texts (the five global dictionaries; ZPlayerTexts.cpp)
  CKD_ZTextDictionarySet& GetTexts() { return m_oTexts; }
  void LoadTextDictionary(const char* name) { m_oTexts.LoadTextDictionary(name); }
  const char16_t* GetText(uint32_t key, unsigned column) const { return m_oTexts.GetText(key, column); }
  bool HasText(uint32_t key, unsigned column) const { return m_oTexts.HasText(key, column); }
  void ReloadTextDictionaries() { m_oTexts.ReloadTextDictionaries(); }
  // The global dictionaries and every shown or preloaded movie's own.
  void ReloadTexts();

  // ---- fonts and the painter texts draw with (the 2D world, from the start)
  CKD_ZFontMng& GetFonts() { return m_oFonts; }
  void SetGlyphPainter(IKD_ZGlyphPainter* painter) { m_poGlyphPainter = painter; }
  IKD_ZGlyphPainter* GetGlyphPainter() const { return m_poGlyphPainter; }

  // ---- menu input (the application's; the player does not own it)
  void SetInputMng(CKD_ZInputMng* input) { m_poInput = input; }
  CKD_ZInputMng* GetInputMng() const { return m_poInput; }

  // ---- frames
  void Frame(float dt);
  void PostFrame();
  void Update();
  void RenderOnlyFrame(float dt);
  bool RequestMode(int request);
  bool IsNormalMode() const { return m_iCurrentMode.load() == kModeNormal; }
  bool IsNotNormalMode() const { return !IsNormalMode(); }
  int GetCurrentMode() const { return m_iCurrentMode.load(); }
  int GetWishedMode() const { return m_iWishedMode.load(); }

  void SetTransitionBehaviour(CKD_ZDefaultTransitionBehaviour* behaviour) { m_poBehaviour = behaviour; }
  CKD_ZDefaultTransitionBehaviour* GetTransitionBehaviour() const { return m_poBehaviour; }

  CKD_ZObjectFactory& GetFactory() { return m_oFactory; }
  CKD_ZPlayerSndMng* GetSoundMng() const { return m_poSounds; }
  CKD_ZGfxLibMng* GetGfxLibMng() const { return m_poGfxLibs; }
  // The menu layer's world, when its creator was registered
  // (RegisterZ2dWorld) before the player was built.
  CKD_Z2dManager* Get2dWorld() const { return m_po2dWorld; }
  CKD_ZThreadSync* GetThreadSync() const { return m_poJob; }
  const std::atomic<int>* GetBufferIndexPointer() const { return m_poJob->GetBufferIndexPointer(); }
  int GetSynchronisedIndex() const { return m_iSyncIndex.load(); }
  CKD_ZMovieList& GetMovieList() { return m_oMovies; }
  float GetFrameTime() const { return m_fFrameTime; }
  unsigned GetPreloadCount() const;
  // The engine's thread-synchronisation flag (the player's own when it has
  // no engine).
  bool GetThreadSynchronization() const;

 private:
  struct SPreloadNode {
    CKD_ZFlashFile* movie;
    int id;
    SPreloadNode* next;
    SPreloadNode* prev;
  };

  void FrameSteps(float dt);
  void CommitAll();
  void SetThreadSynchronization(bool on);
  void Raise(const char* event);
  CKD_ZView* MakeView(ZViewFactory factory, CKD_ZFlashFile* movie, const char* name);

  // The process's current set while the player lives.
  CKD_ZTextDictionarySet m_oTexts{true};
  // Declared before the movies' members: fonts outlive the characters
  // that hold them.
  CKD_ZFontMng m_oFonts;
  IKD_ZGlyphPainter* m_poGlyphPainter = nullptr;
  CKD_ZInputMng* m_poInput = nullptr;
  CKD_ZGfxLibMng* m_poGfxLibs = nullptr;
  CKD_ZPlayerSndMng* m_poSounds = nullptr;
  CKD_ZDefaultTransitionBehaviour* m_poBehaviour = nullptr;
  CKD_ZMovieList m_oMovies;
  std::atomic<int> m_iSyncIndex{0};
  ORV::CGrowableArray<CKD_ZFlashFile*> m_oEnded;
  float m_fFrameTime = 0.0f;
  int m_iNextMovieId = 1;
  ZViewFactory m_pfnViewFactory = nullptr;
  SPreloadNode* m_poPreloadHead = nullptr;
  int m_iNextPreloadId = 1;
  CKD_ZObjectFactory m_oFactory;
  CKD_ZThreadSync* m_poJob = nullptr;
  CKD_Z2dManager* m_po2dWorld = nullptr;
  std::atomic<int> m_iWishedMode{kModeNormal};
  std::atomic<int> m_iCurrentMode{kModeNormal};
  bool m_bPostFramePending = false;
  // Recursive: the render-only advance runs movie frames that may unload
  // movies, which takes the lock again.
  ORV::CMutex m_oLock;
  bool m_bLockInitialised = false;

  ORV::CEngine* m_poEngine;
  ORV::CThreadManager* m_poThreadManager;
  bool m_bOwnsJob = false;
  std::atomic<bool> m_bOwnThreadSync{true};
  int m_iRenderOnlyCalls = 0;
  // Unloads asked for while the movie list is being walked wait for the
  // walk to end.
  ORV::CGrowableArray<int> m_oDeferredUnloads;
  ORV::CGrowableArray<CKD_ZFlashFile*> m_oDeferredAdds;
};
