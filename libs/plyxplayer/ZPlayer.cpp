#include "libs/plyxplayer/ZPlayer.h"

#include <cstring>

#include "engine/runtime/Engine.h"
#include "engine/runtime/ThreadManager.h"
#include "engine/runtime/ThreadWorldHelper.h"
#include "engine/scene/WorldManager.h"
#include "libs/plyxplayer/Z2dManager.h"
#include "libs/plyxplayer/ZBackgroundLayer.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZGfxLibMng.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZPlayerSndMng.h"
#include "libs/plyxplayer/ZSoundLibrary.h"
#include "libs/plyxplayer/ZTransitionMng.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransitionBehaviour.h"
#include "libs/plyxplayer/ZViewHolds.h"
#include "libs/plyxplayer/ZViewsState.h"
#include "orv/Memory.h"
#include "orv/Report.h"

CKD_ZPlayer::CKD_ZPlayer(ORV::CEngine* engine, ORV::CThreadManager* threadManager)
    : m_poEngine(engine), m_poThreadManager(threadManager ? threadManager : engine ? &engine->GetThreadManager() : nullptr) {
  m_oEnded.reserve(5);
  const uint32_t first = m_poThreadManager ? m_poThreadManager->GetFirstBufferIndex() : 0;
  const uint32_t second = m_poThreadManager ? m_poThreadManager->GetSecondBufferIndex() : 0;
  m_poJob = ORV::GMemNew<CKD_ZThreadSync>(ORV::gmem, __FILE__, __LINE__, __func__, this, static_cast<int>(first),
                                          first, second);
  m_iSyncIndex.store(m_poJob ? m_poJob->GetBufferIndex() : 0);
  m_oMovies.BindIndex(m_poJob ? m_poJob->GetBufferIndexPointer() : nullptr);
  m_poSounds = ORV::GMemNew<CKD_ZPlayerSndMng>(ORV::gmem, __FILE__, __LINE__, __func__);
  m_poGfxLibs = ORV::GMemNew<CKD_ZGfxLibMng>(ORV::gmem, __FILE__, __LINE__, __func__);
  if (m_poGfxLibs && engine) {
    m_poGfxLibs->SetRenderDevice(engine->GetRenderDevice());
    m_poGfxLibs->SetReleaseQueue(&engine->GetReleaseQueue());
  }
  // Fonts make their glyph pages on the device the 2D world draws with.
  if (engine) m_oFonts.SetDevice(engine->GetRenderDevice());
  if (m_poSounds && GetZSoundSystem()) m_poSounds->LoadLibrary("Sfx\\Common.xml", 0);
  // The 2D world joins the engine's worlds at the next synchronisation.
  if (ORV::CWorld* world = ORV::CWorldManager::Create(CKD_Z2dManager::kClassId)) {
    m_po2dWorld = static_cast<CKD_Z2dManager*>(world);
    m_po2dWorld->SetOwner(engine, this);
    m_po2dWorld->Initialize();
    m_poGlyphPainter = m_po2dWorld;
    if (engine && m_poThreadManager) {
      ORV::SWorldHelper helper;
      helper.engine = engine;
      helper.world = world;
      helper.flags = ORV::SWorldHelper::kAdd;
      if (auto* job = ORV::GMemNew<ORV::CThreadWorldHelper<ORV::SWorldHelper>>(ORV::gmem, __FILE__, __LINE__,
                                                                               __func__, helper))
        m_poThreadManager->Add(job);
    }
  }
  if (m_poJob) {
    if (m_poThreadManager)
      m_poThreadManager->Add(m_poJob);
    else
      m_bOwnsJob = true;
  }
  m_oLock.Setup();
  m_bLockInitialised = true;
}

CKD_ZPlayer::~CKD_ZPlayer() {
  // Every movie goes: listed ones (kept or not), those the render side
  // still held, and the preloaded ones.
  for (int b = 0; b < 2; ++b) {
    ORV::CGrowableArray<CKD_ZMovieList::SEntry>& list = m_oMovies.Buffer(b);
    for (unsigned i = 0; i < list.size(); ++i) {
      CKD_ZFlashFile* movie = list[i].movie;
      if (!movie) continue;
      for (int bb = 0; bb < 2; ++bb) {
        ORV::CGrowableArray<CKD_ZMovieList::SEntry>& other = m_oMovies.Buffer(bb);
        for (unsigned j = 0; j < other.size(); ++j)
          if (other[j].movie == movie) other[j].movie = nullptr;
      }
      bool preloaded = false;
      for (SPreloadNode* n = m_poPreloadHead; n; n = n->next) preloaded |= n->movie == movie;
      if (!preloaded) ORV::GMemDelete(ORV::gmem, movie);
    }
  }
  while (m_poPreloadHead) {
    SPreloadNode* n = m_poPreloadHead;
    m_poPreloadHead = n->next;
    ORV::GMemDelete(ORV::gmem, n->movie);
    ORV::GMemDelete(ORV::gmem, n);
  }
  if (m_po2dWorld) {
    if (m_poGlyphPainter == m_po2dWorld) m_poGlyphPainter = nullptr;
    m_po2dWorld->SetOwner(nullptr, nullptr);
    m_po2dWorld->Release();
    m_po2dWorld = nullptr;
  }
  if (m_poSounds) ORV::GMemDelete(ORV::gmem, m_poSounds);
  m_poSounds = nullptr;
  if (m_poGfxLibs) ORV::GMemDelete(ORV::gmem, m_poGfxLibs);
  m_poGfxLibs = nullptr;
  if (m_bOwnsJob)
    ORV::GMemDelete(ORV::gmem, m_poJob);
  else if (m_poThreadManager && m_poJob)
    m_poThreadManager->Remove(m_poJob);
}

bool CKD_ZPlayer::GetThreadSynchronization() const {
  return m_poEngine ? m_poEngine->GetThreadSynchronization() : m_bOwnThreadSync.load();
}

void CKD_ZPlayer::SetThreadSynchronization(bool on) {
  if (m_poEngine)
    m_poEngine->SetThreadSynchronization(on);
  else
    m_bOwnThreadSync.store(on);
}

void CKD_ZPlayer::Raise(const char* event) {
  if (m_poBehaviour) m_poBehaviour->Raise(event);
}

CKD_ZView* CKD_ZPlayer::MakeView(ZViewFactory factory, CKD_ZFlashFile* movie, const char* name) {
  if (factory) return factory(movie, name);
  if (m_pfnViewFactory) return m_pfnViewFactory(movie, name);
  return nullptr;
}

int CKD_ZPlayer::Load(const char* fileName, int initParameter, ZViewFactory factory, int layer, int placement) {
  if (!fileName) return 0;
  const size_t length = std::strlen(fileName);
  // A preloaded copy: its stored name without the three-letter extension.
  const size_t compared = length > 3 ? length - 3 : 0;
  for (SPreloadNode* n = m_poPreloadHead; n; n = n->next) {
    CKD_ZFlashFile* movie = n->movie;
    if (!ZEqualNoCaseN(movie->GetFileName(), fileName, compared)) continue;
    if (m_oMovies.Contains(m_oMovies.UpdateBuffer(), movie) || m_oMovies.Contains(m_oMovies.RenderBuffer(), movie))
      continue;
    movie->SetId(m_iNextMovieId++);
    // Shown again, the page starts as one opened afresh: its last showing
    // may have left input off (a transition it took, a pause), its
    // navigation locked or suspended, or pads of its own. Its view sets
    // its own pads when it initialises.
    if (CKD_ZNavigationMng* navigation = movie->GetNavigation()) {
      navigation->ResetPadStates();
      navigation->SetInputEnabled(true);
      navigation->SetLocked(false);
      navigation->SetSuspended(false);
    }
    // Drawn where the same page opened now would be: on the default layer a
    // preloaded page would cover the dialogs opened over it.
    movie->SetLayer(layer, placement);
    CKD_ZView* view = MakeView(factory, movie, movie->GetFileName());
    AddFile(movie);
    if (view) movie->SetView(view, initParameter);
    return movie->GetId();
  }
  CKD_ZFlashFile* movie = ORV::GMemNew<CKD_ZFlashFile>(ORV::gmem, __FILE__, __LINE__, __func__, this, m_iNextMovieId);
  if (!movie) {
    ORV::Report("CKD_ZPlayer::Load: Unable to instantiate a new Flash File Class");
    return 0;
  }
  if (!movie->Open(fileName)) {
    ORV::GMemDelete(ORV::gmem, movie);
    return 0;
  }
  ++m_iNextMovieId;
  movie->SetLayer(layer, placement);
  CKD_ZView* view = MakeView(factory, movie, fileName);
  AddFile(movie);
  if (view) movie->SetView(view, initParameter);
  return movie->GetId();
}

int CKD_ZPlayer::LoadInMemory(const char* fileName, bool releaseCharactersOnRecycle) {
  SPreloadNode* node = ORV::GMemNew<SPreloadNode>(ORV::gmem, __FILE__, __LINE__, __func__);
  if (!node) {
    ORV::Report("CKD_ZPlayer::LoadInMemory: Unable to instantiate a new Preloaded Flash File Struct");
    return 0;
  }
  CKD_ZFlashFile* movie = ORV::GMemNew<CKD_ZFlashFile>(ORV::gmem, __FILE__, __LINE__, __func__, this, 0);
  if (!movie) {
    ORV::Report("CKD_ZPlayer::LoadInMemory: Unable to instantiate a new Flash File Class");
    ORV::GMemDelete(ORV::gmem, node);
    return 0;
  }
  movie->SetPreloaded(true);
  movie->SetReleaseCharactersOnRecycle(releaseCharactersOnRecycle);
  if (!movie->Open(fileName)) {
    ORV::GMemDelete(ORV::gmem, movie);
    ORV::GMemDelete(ORV::gmem, node);
    return 0;
  }
  *node = SPreloadNode{movie, m_iNextPreloadId++, nullptr, nullptr};
  SPreloadNode** tail = &m_poPreloadHead;
  SPreloadNode* prev = nullptr;
  while (*tail) {
    prev = *tail;
    tail = &(*tail)->next;
  }
  node->prev = prev;
  *tail = node;
  return node->id;
}

void CKD_ZPlayer::UnloadFromMemory(int preloadId) {
  if (!m_poPreloadHead) {
    ORV::Report("CKD_ZPlayer::UnloadFromMemory: Unable to remove an item from an empty list (preloaded)");
    return;
  }
  SPreloadNode* n = m_poPreloadHead;
  while (n && n->id != preloadId) n = n->next;
  if (!n) {
    ORV::Report("CKD_ZPlayer::UnloadFromMemory: Unable to found the file requested for unload");
    return;
  }
  if (n->prev)
    n->prev->next = n->next;
  else
    m_poPreloadHead = n->next;
  if (n->next) n->next->prev = n->prev;
  CKD_ZFlashFile* movie = n->movie;
  ORV::GMemDelete(ORV::gmem, n);
  if (m_oMovies.Contains(m_oMovies.UpdateBuffer(), movie) || m_oMovies.Contains(m_oMovies.RenderBuffer(), movie)) {
    // Shown: it goes the way of any movie, destroyed once released.
    movie->SetPreloaded(false);
    movie->SetKept(false);
    if (m_oMovies.Contains(m_oMovies.UpdateBuffer(), movie))
      Unload(movie->GetId());
  } else {
    ORV::GMemDelete(ORV::gmem, movie);
  }
}

void CKD_ZPlayer::Unload(int movieId) {
  ORV::CMutexAutoLock lock(m_oLock);
  CKD_ZFlashFile* movie = GetFlashFile(movieId);
  if (!movie || movie->IsKept()) return;
  if (m_oMovies.IsBusy()) {
    // Closing now would leave the movie listed while the walk goes on.
    m_oDeferredUnloads.push_back(movieId);
    return;
  }
  movie->Close();
  if (!m_oMovies.Contains(m_oMovies.RenderBuffer(), movie)) movie->Release();
}

void CKD_ZPlayer::UnloadAll() {
  for (bool again = true; again;) {
    again = false;
    ORV::CGrowableArray<CKD_ZMovieList::SEntry>& list = m_oMovies.Update();
    for (unsigned i = 0; i < list.size(); ++i) {
      if (list[i].movie->IsKept()) continue;
      Unload(list[i].movie->GetId());
      again = !m_oMovies.IsBusy();
      break;
    }
  }
}

CKD_ZFlashFile* CKD_ZPlayer::GetFlashFile(int movieId) {
  if (movieId == 0) return nullptr;
  ORV::CGrowableArray<CKD_ZMovieList::SEntry>& list = m_oMovies.Update();
  // Entries are emptied while the player goes: a page closing then may
  // still ask for its sibling movies.
  for (unsigned i = 0; i < list.size(); ++i)
    if (list[i].movie && list[i].movie->GetId() == movieId) return list[i].movie;
  return nullptr;
}

CKD_ZFlashFile* CKD_ZPlayer::LockFile(int movieId) {
  CKD_ZFlashFile* movie = GetFlashFile(movieId);
  if (movie) movie->SetKept(true);
  return movie;
}

CKD_ZFlashFile* CKD_ZPlayer::UnlockFile(int movieId) {
  CKD_ZFlashFile* movie = GetFlashFile(movieId);
  if (movie) movie->SetKept(false);
  return movie;
}

void CKD_ZPlayer::AddFile(CKD_ZFlashFile* movie) {
  // The player's own list always inserts with placement 0; the 2D world's
  // list uses the movie's layer and placement.
  if (!movie) return;
  // A movie listed while the list is walked (a load-movie action) joins
  // when the walk ends.
  if (m_oMovies.IsBusy()) {
    m_oDeferredAdds.push_back(movie);
    return;
  }
  if (m_oMovies.Insert(movie, movie->GetLayer(), 0) && movie->GetLayer() == 0)
    ZBackgroundLayer::LiftOver(m_oMovies.Update(), movie);
  if (m_po2dWorld) m_po2dWorld->AddDrawable(movie, movie->GetLayer(), movie->GetPlacement());
}

void CKD_ZPlayer::RemoveFile(CKD_ZFlashFile* movie) {
  m_oMovies.Remove(movie);
  if (m_po2dWorld) m_po2dWorld->RemoveDrawable(movie);
}

void CKD_ZPlayer::SaveViewsState(CKD_ZViewsState* state, CKD_ZFlashFile* leaveOut, int flags) {
  if (!state) return;
  ORV::CGrowableArray<CKD_ZMovieList::SEntry>& list = m_oMovies.Update();
  for (unsigned i = 0; i < list.size(); ++i)
    if (list[i].movie != leaveOut) state->AddFile(list[i].movie, flags);
  // Pages opened under the holding page later are held as well.
  ZViewHolds::Begin(state, leaveOut, flags);
}

void CKD_ZPlayer::RestoreViewsState(CKD_ZViewsState* state) {
  if (!state) return;
  ZViewHolds::End(state);
  ORV::CGrowableArray<CKD_ZMovieList::SEntry>& list = m_oMovies.Update();
  for (unsigned i = 0; i < list.size(); ++i) state->Restore(list[i].movie);
}

void CKD_ZPlayer::AttachCBView(ZViewFactory factory) {
  if (m_pfnViewFactory) ORV::Report("CKD_ZPlayer::AttachCBView: The call back has been already set up!");
  m_pfnViewFactory = factory;
}

unsigned CKD_ZPlayer::GetPreloadCount() const {
  unsigned n = 0;
  for (SPreloadNode* p = m_poPreloadHead; p; p = p->next) ++n;
  return n;
}

void CKD_ZPlayer::FrameSteps(float dt) {
  m_fFrameTime = dt;
  // Menu input first: the movies' navigation reads this frame's queue.
  if (m_poInput) m_poInput->Update(dt);
  m_oMovies.SetBusy(true);
  ORV::CGrowableArray<CKD_ZMovieList::SEntry>& list = m_oMovies.Update();
  // Every view reads the devices before any movie takes the frame's menu
  // input: a tab page's key capture that ends on a key's release has ended
  // when its container, listed before it, sees the next key.
  for (unsigned i = 0; i < list.size(); ++i) list[i].movie->FrameDevices(dt);
  for (unsigned i = 0; i < list.size(); ++i) {
    CKD_ZFlashFile* movie = list[i].movie;
    if (!movie->Frame(dt)) m_oEnded.push_back(movie);
  }
  m_oMovies.SetBusy(false);
  for (unsigned i = 0; i < m_oDeferredAdds.size(); ++i) AddFile(m_oDeferredAdds[i]);
  m_oDeferredAdds.clear();
  for (unsigned i = 0; i < m_oEnded.size(); ++i) {
    CKD_ZFlashFile* movie = m_oEnded[i];
    movie->Close();
    // One the render side never listed is not released by a later update.
    if (!m_oMovies.Contains(m_oMovies.RenderBuffer(), movie)) movie->Release();
  }
  m_oEnded.clear();
  while (!m_oDeferredUnloads.empty()) {
    const int id = m_oDeferredUnloads.back();
    m_oDeferredUnloads.pop_back();
    Unload(id);
  }
  // Pad notices open, move or close after the movies' frames, so that the
  // requests raised during them count.
  if (m_poInput) m_poInput->PadNotification();
  if (m_poSounds) m_poSounds->Frame();
}

void CKD_ZPlayer::Frame(float dt) {
  if (m_iCurrentMode.load() != kModeNormal) return;
  {
    ORV::CMutexAutoLock lock(m_oLock);
    if (m_iWishedMode.load() == kModeRenderOnly) m_iCurrentMode.store(kModeEntering);
  }
  FrameSteps(dt);
  m_bPostFramePending = true;
}

void CKD_ZPlayer::CommitAll() {
  ORV::CGrowableArray<CKD_ZMovieList::SEntry>& list = m_oMovies.Update();
  for (unsigned i = 0; i < list.size(); ++i) list[i].movie->CommitFrame();
}

void CKD_ZPlayer::PostFrame() {
  if (!m_bPostFramePending) return;
  CommitAll();
  m_bPostFramePending = false;
}

void CKD_ZPlayer::Update() {
  if (m_iCurrentMode.load() == kModeRenderOnly || m_iSyncIndex.load() == m_poJob->GetBufferIndex()) return;
  const int update = m_oMovies.UpdateBuffer();
  const int render = m_oMovies.RenderBuffer();
  // What the render side drew until now and no longer lists is released.
  m_oMovies.SetBusy(true);
  ORV::CGrowableArray<CKD_ZMovieList::SEntry>& old = m_oMovies.Buffer(update);
  for (unsigned i = 0; i < old.size(); ++i) {
    CKD_ZFlashFile* movie = old[i].movie;
    if (!m_oMovies.Contains(render, movie)) {
      old[i].movie = nullptr;
      movie->Release();
    }
  }
  m_oMovies.SetBusy(false);
  m_oMovies.CopyRenderToUpdate();
  if (m_po2dWorld) m_po2dWorld->GetDrawables().CopyRenderToUpdate();
  ORV::CGrowableArray<CKD_ZMovieList::SEntry>& list = m_oMovies.Update();
  for (unsigned i = 0; i < list.size(); ++i) list[i].movie->SyncBuffers();
  m_iSyncIndex.store(m_poJob->GetBufferIndex());
  ORV::CMutexAutoLock lock(m_oLock);
  if (m_iCurrentMode.load() == kModeEntering) {
    if (m_iWishedMode.load() == kModeRenderOnly) {
      SetThreadSynchronization(false);
      m_iRenderOnlyCalls = 0;
      m_iCurrentMode.store(kModeArmed);
    } else {
      // The wish was taken back before the engine stopped synchronising.
      m_iCurrentMode.store(kModeNormal);
    }
  } else if (m_iCurrentMode.load() == kModeLeaving) {
    // The way back ends whatever was wished meanwhile: a new render-only
    // wish starts over from the normal mode at the next Frame, where it
    // would otherwise leave the player waiting between the two modes.
    for (unsigned i = 0; i < list.size(); ++i)
      if (CKD_ZTransitionMng* transitions = list[i].movie->GetTransitionMng())
        transitions->AddTransition("ZMODE_TRM_ONLYR", 60, nullptr);
    m_iCurrentMode.store(kModeNormal);
    if (m_iWishedMode.load() == kModeNormal) m_iWishedMode.store(0);
  }
}

bool CKD_ZPlayer::RequestMode(int request) {
  ORV::CMutexAutoLock lock(m_oLock);
  const int wanted = request & ~kRequestFlag;
  const int current = m_iCurrentMode.load();
  switch (current) {
    case kModeNormal:
      if (wanted == kModeNormal) Raise("ZMODE_NORMAL");
      break;
    case kModeEntering:
      if (wanted == kModeRenderOnly) Raise("ZMODE_ONLYRNDR");
      if (wanted == kModeNormal) {
        Raise("ZMODE_NORMAL");
        // Nothing was switched yet: the engine still synchronises.
        m_iCurrentMode.store(kModeNormal);
      }
      break;
    case kModeArmed:
      if (wanted == kModeRenderOnly) Raise("ZMODE_ONLYRNDR");
      if (wanted == kModeNormal) {
        Raise("ZMODE_NORMAL");
        // A loading that ends before the render side counted its frames:
        // the way back starts now, or the player would wait in this mode
        // for frames that no longer come and the engine would never
        // synchronise again.
        SetThreadSynchronization(true);
        m_iCurrentMode.store(kModeLeaving);
        m_iSyncIndex.store(-1);
      }
      break;
    case kModeRenderOnly:
      if (wanted == kModeRenderOnly) Raise("ZMODE_ONLYRNDR");
      if (wanted == kModeNormal) {
        SetThreadSynchronization(true);
        m_iCurrentMode.store(kModeLeaving);
        m_iSyncIndex.store(-1);
      }
      break;
    default:
      break;
  }
  const int wished = m_iWishedMode.load();
  const int now = m_iCurrentMode.load();
  const bool already = (wished != 0 && wished == wanted) || (wished == 0 && now == wanted);
  if (!already) m_iWishedMode.store(wanted == now ? 0 : wanted);
  return !already;
}

void CKD_ZPlayer::RenderOnlyFrame(float dt) {
  // The mode is read under the lock: the update side may start the way
  // back at any time, and from then on it owns the movies again.
  ORV::CMutexAutoLock lock(m_oLock);
  if (m_iCurrentMode.load() == kModeRenderOnly) {
    if (!m_poJob->IsSynchronised()) {
      m_poJob->SynchronizeMT();
      FrameSteps(dt);
      CommitAll();
      m_poJob->SynchronizeMT();
    }
    m_poJob->ClearSynchronised();
  }
  if (m_iWishedMode.load() == kModeRenderOnly && m_iCurrentMode.load() == kModeArmed) {
    if (++m_iRenderOnlyCalls == 3) {
      m_iRenderOnlyCalls = 0;
      Raise("ZMODE_ONLYRNDR");
      m_iCurrentMode.store(kModeRenderOnly);
      m_poJob->ClearSynchronised();
      m_iWishedMode.store(0);
    }
  } else if (m_iWishedMode.load() == kModeNormal && m_iCurrentMode.load() == kModeRenderOnly) {
    SetThreadSynchronization(true);
    m_iCurrentMode.store(kModeLeaving);
    m_iSyncIndex.store(-1);
  }
}
