// CKD_ZFlashFile: one loaded menu movie and everything that belongs to it:
// its parser and timeline position, characters, display list, attached
// view and (as the later parts of the player arrive) its dictionary,
// textures, sounds, navigation and transitions. Its timeline advances at a
// fixed 30 frames per second whatever the game's frame time: one game
// frame may run no movie frame, one, or several. The player creates,
// lists, advances, closes and releases movies; the 2D world draws them.
#pragma once

#include <atomic>
#include <cstdint>

#include "libs/plyxplayer/IDrawable2D.h"
#include "libs/plyxplayer/ZAction.h"
#include "libs/plyxplayer/ZMovieEvents.h"
#include "orv/GrowableArray.h"

class CKD_ZBinParser;
class CKD_ZCharacterMng;
class CKD_ZDisplayList;
class CKD_ZNavigationMng;
class CKD_ZObjectFactory;
class CKD_ZPlayer;
class CKD_ZSoundMng;
class CKD_ZTextDictionary;
class CKD_ZTextureDependencyList;
class CKD_ZTransitionMng;
class CKD_ZView;
struct SKD_ZGfxSprite;

class CKD_ZFlashFile : public IDrawable2D {
 public:
  CKD_ZFlashFile(CKD_ZPlayer* player, int id);
  // For the load-movie action: takes the other movie's id, kept flag, player
  // and view (which the other movie loses); otherwise fresh.
  explicit CKD_ZFlashFile(CKD_ZFlashFile* other);
  ~CKD_ZFlashFile() override;
  CKD_ZFlashFile(const CKD_ZFlashFile&) = delete;
  CKD_ZFlashFile& operator=(const CKD_ZFlashFile&) = delete;

  bool Draw(float dt) override;
  virtual void Close();
  // Destroys a movie, or recycles a preloaded one for its next showing.
  virtual void Release();
  virtual const std::atomic<int>* GetThreadSync() const;
  virtual void SyncBuffers();
  // Update side: false when the timeline ended and the movie should close.
  virtual bool Frame(float dt);
  // Update side, every game frame before any movie of the player runs
  // Frame: the view reads the devices (CKD_ZView::GameFrame).
  void FrameDevices(float dt);
  virtual void CommitFrame();

  bool Open(const char* fileName);
  // The same over a movie's bytes in memory (tools, tests, fuzzing).
  bool OpenFromMemory(const char* fileName, const void* data, uint32_t size);
  bool SetView(CKD_ZView* view, int initParameter);
  void AddTextureLibrary(const char* name, bool direct);
  // A picture of the movie's graphic libraries (one use taken), or null.
  SKD_ZGfxSprite* FindSprite(uint32_t id);
  void ReleaseSprite(SKD_ZGfxSprite* sprite);
  void SetInputEnabled(bool enabled);
  bool IsInputEnabled() const;
  void SetNavigationEnabled(bool enabled);
  bool IsNavigationEnabled() const { return IsInputEnabled(); }
  // Whether a key pressed now acts on the page: its input on, its view set
  // up and ready (a box camera walking holds it), its navigation neither
  // locked (an entry clip, a carousel turning) nor suspended. A page that
  // does not answer drops a press, as it would a player's.
  bool AnswersKeys() const;
  // The Stop action "FRM_NAV_EN<n>" queues on the main timeline.
  void QueueStopMainTimeline();
  // Appends to the actions run after the records of the next movie frame;
  // the movie owns the action from here.
  void QueueAction(CKD_ZAction* action);
  bool HasPendingActions() const { return m_poPendingActions != nullptr; }
  ORV::CGrowableArray<SKD_ZValue>& GetValueStack() { return m_oValueStack; }
  // The end of the main timeline: finishes an accepted transition, raises
  // "MOVIEEND", or rewinds a movie kept at its end. False: the movie ended.
  bool OnMovieEnd();
  // The load-movie action: a new movie from `url` takes this one's id,
  // view and place in the player's list; this one closes. A url that is
  // absolute or climbs out with ".." is refused.
  bool LoadReplacement(const char* url);
  void ResetAccumulator() { m_fAccumulator = 0.0f; }
  void Pause();
  void Resume();
  void Rewind();

  int GetId() const { return m_iId; }
  void SetId(int id) { m_iId = id; }
  const char* GetFileName() const { return m_pszFileName ? m_pszFileName : ""; }
  uint16_t GetFrameCount() const { return m_uFrameCount; }
  void SetFrameCount(uint16_t count) { m_uFrameCount = count; }
  float GetFrameRate() const { return m_fFrameRate; }
  void SetFrameRate(float rate) { m_fFrameRate = rate; }
  void SetHeaderValues(const uint16_t values[6]);
  uint16_t GetHeaderValue(int i) const { return m_auHeaderValues[i % 6]; }
  bool IsDrawable() const { return m_bDrawable; }
  void SetDrawable(bool drawable) { m_bDrawable = drawable; }
  bool IsPaused() const { return m_bPaused; }
  bool GetKeepAtEnd() const { return m_bKeepAtEnd; }
  void SetKeepAtEnd(bool keep) { m_bKeepAtEnd = keep; }
  bool GetAlwaysStep() const { return m_bAlwaysStep; }
  void SetAlwaysStep(bool always) { m_bAlwaysStep = always; }
  CKD_ZPlayer* GetPlayer() const { return m_poPlayer; }
  CKD_ZBinParser* GetParser() const { return m_poParser; }
  CKD_ZCharacterMng* GetCharacterMng() const { return m_poCharacters; }
  CKD_ZDisplayList* GetDisplayList() const { return m_poDisplayList; }
  CKD_ZView* GetView() const { return m_poView; }
  CKD_ZNavigationMng* GetNavigation() const { return m_poNavigation; }
  // The movie's text dictionary (an empty one when its file is missing).
  CKD_ZTextDictionary* GetDictionary() const { return m_poDictionary; }
  // Reads the dictionary again (a change of language); answers the new one.
  CKD_ZTextDictionary* ReloadDictionary();
  CKD_ZTransitionMng* GetTransitionMng() const { return m_poTransitions; }
  CKD_ZSoundMng* GetSoundMng() const { return m_poSounds; }
  CKD_ZTextureDependencyList* GetTextures() const { return m_poTextures; }
  CKD_ZObjectFactory* GetObjectFactory() const { return m_poFactory; }
  bool IsViewInitialised() const { return m_bViewInitialised; }
  float GetAccumulator() const { return m_fAccumulator; }
  int GetFrameCounter() const { return m_iFrameCounter; }
  bool IsFirstFrame() const { return m_bFirstFrame; }
  void RequestClose() { m_bCloseRequested = true; }
  bool IsPreloaded() const { return m_bPreloaded; }
  void SetPreloaded(bool preloaded) { m_bPreloaded = preloaded; }
  void SetReleaseCharactersOnRecycle(bool release) { m_bReleaseCharacters = release; }
  int GetLayer() const { return m_iLayer; }
  int GetPlacement() const { return m_iPlacement; }
  void SetLayer(int layer, int placement) {
    m_iLayer = layer;
    m_iPlacement = placement;
  }
  bool IsKept() const { return m_bKept; }
  void SetKept(bool kept) { m_bKept = kept; }
  // Frames in which the timeline's end was met (a movie kept at its end
  // meets it again every frame it is resumed there).
  unsigned GetEndsSeen() const { return m_uEndsSeen; }

 private:
  void RunPendingActions();
  void DestroyPendingActions();
  bool OpenParts(const char* fileName, const void* data, uint32_t size);
  void DestroyParts();
  void LoadDictionary();
  void FreeDictionary();

  bool m_bAlwaysStep = false;
  int m_iId;
  char* m_pszFileName = nullptr;
  uint16_t m_uFrameCount = 0;
  float m_fFrameRate = 0.0f;
  uint16_t m_auHeaderValues[6] = {0, 0, 0, 0, 0, 0};
  bool m_bDrawable = false;
  bool m_bPaused = false;
  bool m_bSavedInputEnabled = true;
  bool m_bKeepAtEnd = false;
  CKD_ZPlayer* m_poPlayer;
  CKD_ZBinParser* m_poParser = nullptr;
  CKD_ZTextDictionary* m_poDictionary = nullptr;
  CKD_ZCharacterMng* m_poCharacters = nullptr;
  CKD_ZDisplayList* m_poDisplayList = nullptr;
  CKD_ZTextureDependencyList* m_poTextures = nullptr;
  CKD_ZSoundMng* m_poSounds = nullptr;
  CKD_ZNavigationMng* m_poNavigation = nullptr;
  CKD_ZMovieEvents m_oEvents{this};
  CKD_ZTransitionMng* m_poTransitions = nullptr;
  CKD_ZView* m_poView = nullptr;
  bool m_bViewInitialised = false;
  CKD_ZObjectFactory* m_poFactory;
  float m_fAccumulator = 0.0f;
  int m_iFrameCounter = 0;
  bool m_bFirstFrame = true;
  CKD_ZAction* m_poPendingActions = nullptr;
  ORV::CGrowableArray<SKD_ZValue> m_oValueStack;
  bool m_bCloseRequested = false;
  bool m_bPreloaded = false;
  bool m_bReleaseCharacters = true;
  int m_iLayer = 1;
  int m_iPlacement = 0;
  uint8_t m_uSoundStopMode = 1;
  bool m_bKept = false;
  ORV::CGrowableArray<char*> m_oExtraLibraries;
  unsigned m_uEndsSeen = 0;
};
