#include "libs/plyxplayer/ZFlashFile.h"

#include <cstring>

#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZInputHolds.h"
#include "libs/plyxplayer/ZCharacterMng.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZGfxLibMng.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZSoundMng.h"
#include "libs/plyxplayer/ZTextureDependencyList.h"
#include "libs/plyxplayer/ZTransitionBehaviour.h"
#include "libs/plyxplayer/ZTransitionMng.h"
#include "libs/plyxplayer/ZView.h"
#include "libs/plyxplayer/ZViewHolds.h"
#include "orv/Memory.h"
#include "orv/Report.h"

namespace {

// The buffer index of a movie without a player: always buffer 0 renders.
const std::atomic<int> g_noPlayerIndex{0};

char* CopyName(const char* name) {
  const size_t length = std::strlen(name);
  char* copy = static_cast<char*>(ORV::GMemAlignedAlloc(length + 1, 16));
  if (copy) std::memcpy(copy, name, length + 1);
  return copy;
}

}  // namespace

CKD_ZFlashFile::CKD_ZFlashFile(CKD_ZPlayer* player, int id)
    : m_iId(id), m_poPlayer(player), m_poFactory(player ? &player->GetFactory() : nullptr) {}

CKD_ZFlashFile::CKD_ZFlashFile(CKD_ZFlashFile* other)
    : m_iId(other->m_iId), m_poPlayer(other->m_poPlayer), m_poFactory(other->m_poFactory) {
  m_bKept = other->m_bKept;
  m_poView = other->m_poView;
  m_bViewInitialised = other->m_bViewInitialised;
  other->m_poView = nullptr;
  other->m_bViewInitialised = false;
  if (m_poView) m_poView->SetFlashFile(this);
}

CKD_ZFlashFile::~CKD_ZFlashFile() {
  ZInputHolds::Forget(this);
  ZViewHolds::Forget(this);
  DestroyPendingActions();
  if (m_poDisplayList) {
    m_poDisplayList->ClearBuffers();
  }
  if (m_poView) {
    if (m_bViewInitialised) m_poView->CloseWindow();
    m_poView->Release();
    m_poView = nullptr;
    m_bViewInitialised = false;
  }
  DestroyParts();
  ORV::GMemAlignedFree(m_pszFileName);
  m_pszFileName = nullptr;
  for (unsigned i = 0; i < m_oExtraLibraries.size(); ++i) ORV::GMemAlignedFree(m_oExtraLibraries[i]);
  m_oExtraLibraries.clear();
}

void CKD_ZFlashFile::DestroyParts() {
  // The display list goes before the characters its objects hold, the
  // parser (whose buffer holds the sprite timelines) last.
  DestroyPendingActions();
  if (m_poDisplayList) ORV::GMemDelete(ORV::gmem, m_poDisplayList);
  m_poDisplayList = nullptr;
  // Sounds stop before their characters go; the list outlives them so the
  // characters can leave it.
  if (m_poSounds) m_poSounds->StopAll(false);
  if (m_poCharacters) ORV::GMemDelete(ORV::gmem, m_poCharacters);
  m_poCharacters = nullptr;
  if (m_poSounds) ORV::GMemDelete(ORV::gmem, m_poSounds);
  m_poSounds = nullptr;
  // Bitmaps gave their pictures back with the characters.
  if (m_poTextures) ORV::GMemDelete(ORV::gmem, m_poTextures);
  m_poTextures = nullptr;
  if (m_poTransitions) ORV::GMemDelete(ORV::gmem, m_poTransitions);
  m_poTransitions = nullptr;
  m_oValueStack.clear();
  if (m_poParser) ORV::GMemDelete(ORV::gmem, m_poParser);
  m_poParser = nullptr;
  // After the display list: its objects leave the manager's lists.
  if (m_poNavigation) ORV::GMemDelete(ORV::gmem, m_poNavigation);
  m_poNavigation = nullptr;
  FreeDictionary();
}

const std::atomic<int>* CKD_ZFlashFile::GetThreadSync() const {
  return m_poPlayer ? m_poPlayer->GetBufferIndexPointer() : &g_noPlayerIndex;
}

void CKD_ZFlashFile::SetHeaderValues(const uint16_t values[6]) {
  for (int i = 0; i < 6; ++i) m_auHeaderValues[i] = values[i];
}

bool CKD_ZFlashFile::Open(const char* fileName) { return OpenParts(fileName, nullptr, 0); }

bool CKD_ZFlashFile::OpenFromMemory(const char* fileName, const void* data, uint32_t size) {
  return OpenParts(fileName, data ? data : "", size);
}

bool CKD_ZFlashFile::OpenParts(const char* fileName, const void* data, uint32_t size) {
  if (!fileName || !(m_pszFileName = CopyName(fileName))) {
    ORV::Report("CKD_ZFlashFile::Open: Unable to allocate space for the flash file name");
    return false;
  }
  m_bPaused = m_bKept = false;
  m_fFrameRate = 0.0f;
  m_fAccumulator = 0.0f;
  m_uFrameCount = 0;
  m_iFrameCounter = 0;
  m_bDrawable = true;
  // Before the characters: text records look their strings up as they are read.
  LoadDictionary();
  // Before the display list: navigation objects join it as they are placed.
  m_poNavigation = ORV::GMemNew<CKD_ZNavigationMng>(ORV::gmem, __FILE__, __LINE__, __func__, this,
                                                    m_poPlayer ? m_poPlayer->GetInputMng() : nullptr);
  if (m_poNavigation) {
    m_poNavigation->SetListener(&m_oEvents);
    m_poNavigation->SetButtonListener(&m_oEvents);
  }
  m_poCharacters = ORV::GMemNew<CKD_ZCharacterMng>(ORV::gmem, __FILE__, __LINE__, __func__, this);
  if (m_poCharacters)
    m_poDisplayList = ORV::GMemNew<CKD_ZDisplayList>(ORV::gmem, __FILE__, __LINE__, __func__, this, m_poCharacters,
                                                     m_poFactory, GetThreadSync());
  if (CKD_ZGfxLibMng* libraries = m_poPlayer ? m_poPlayer->GetGfxLibMng() : nullptr)
    m_poTextures = ORV::GMemNew<CKD_ZTextureDependencyList>(ORV::gmem, __FILE__, __LINE__, __func__, libraries);
  m_poSounds = ORV::GMemNew<CKD_ZSoundMng>(ORV::gmem, __FILE__, __LINE__, __func__, this,
                                           m_poPlayer ? m_poPlayer->GetSoundMng() : nullptr);
  m_poTransitions = ORV::GMemNew<CKD_ZTransitionMng>(ORV::gmem, __FILE__, __LINE__, __func__, this,
                                                     m_poPlayer ? m_poPlayer->GetTransitionBehaviour() : nullptr);
  m_oValueStack.clear();
  m_oValueStack.reserve(10);
  if (m_poSounds) {
    // "Sfx\<base name>.rws": the sound library rules which files that means.
    const char* base = fileName;
    for (const char* p = fileName; *p; ++p)
      if (*p == '\\' || *p == '/') base = p + 1;
    const char* dot = std::strrchr(base, '.');
    const size_t length = dot ? static_cast<size_t>(dot - base) : std::strlen(base);
    if (length < 200 && m_poTextures) {
      char list[256];
      std::memcpy(list, base, length);
      std::memcpy(list + length, ".lib", 5);
      m_poTextures->LoadFileList(list, false);
    }
    if (length < 200) {
      char library[256];
      std::memcpy(library, "Sfx\\", 4);
      std::memcpy(library + 4, base, length);
      std::memcpy(library + 4 + length, ".rws", 5);
      m_poSounds->LoadLibrary(library, 0);
    }
  }
  m_poPendingActions = nullptr;
  m_bCloseRequested = false;
  if (m_poDisplayList) m_poParser = ORV::GMemNew<CKD_ZBinParser>(ORV::gmem, __FILE__, __LINE__, __func__, this);
  if (m_poParser) {
    m_poDisplayList->SetParser(m_poParser);
    if (data ? m_poParser->OpenBytes(data, size) : m_poParser->Open(fileName)) {
      m_poDisplayList->SetAlignment(0.5f, 0.5f);
      return true;
    }
  }
  DestroyParts();
  m_bDrawable = false;
  return false;
}

bool CKD_ZFlashFile::SetView(CKD_ZView* view, int initParameter) {
  if (m_poView) ORV::Report("CKD_ZFlashFile::SetView: A view has been already connected");
  m_poView = view;
  if (!view) return false;
  const bool result = view->InitWindow(initParameter);
  m_bViewInitialised = true;
  return result;
}

void CKD_ZFlashFile::AddTextureLibrary(const char* name, bool direct) {
  // The names are kept so that recycling the movie unloads them.
  if (!name) return;
  if (m_poTextures) m_poTextures->LoadFileList(name, direct);
  if (char* copy = CopyName(name)) m_oExtraLibraries.push_back(copy);
}

SKD_ZGfxSprite* CKD_ZFlashFile::FindSprite(uint32_t id) {
  return m_poTextures ? m_poTextures->FindSprite(id) : nullptr;
}

void CKD_ZFlashFile::ReleaseSprite(SKD_ZGfxSprite* sprite) {
  if (m_poTextures && sprite) m_poTextures->ReleaseSprite(sprite);
}

void CKD_ZFlashFile::SetInputEnabled(bool enabled) {
  // Held by the navigation manager; without one, input stays enabled.
  if (m_poNavigation) m_poNavigation->SetInputEnabled(enabled);
}

bool CKD_ZFlashFile::IsInputEnabled() const { return m_poNavigation ? m_poNavigation->IsInputEnabled() : true; }

bool CKD_ZFlashFile::AnswersKeys() const {
  if (!IsInputEnabled() || !m_bViewInitialised || (m_poView && !m_poView->IsReady())) return false;
  return !m_poNavigation || (!m_poNavigation->IsLocked() && !m_poNavigation->IsSuspended());
}

void CKD_ZFlashFile::SetNavigationEnabled(bool enabled) {
  // A page whose label turns its input on while a page over it holds the
  // pages below (it opened after them, in the same frame) is held with
  // them.
  if (enabled && !ZInputHolds::IsHeld(this)) ZViewHolds::Join(this);
  // Under a page that holds this one's input off, the label only decides
  // what input comes back to.
  if (ZInputHolds::NoteNavigationLabel(this, enabled)) return;
  if (m_poNavigation) m_poNavigation->SetInputEnabled(enabled);
}

void CKD_ZFlashFile::QueueStopMainTimeline() {
  if (CKD_ZAction* stop = NewZAction(m_poFactory, CKD_ZAction::kStop)) QueueAction(stop);
}

void CKD_ZFlashFile::QueueAction(CKD_ZAction* action) {
  if (!action) return;
  action->SetNext(nullptr);
  if (!m_poPendingActions) {
    m_poPendingActions = action;
    return;
  }
  CKD_ZAction* last = m_poPendingActions;
  while (last->GetNext()) last = last->GetNext();
  last->SetNext(action);
}

void CKD_ZFlashFile::RunPendingActions() {
  // Actions queued while these run (a method call's go-to) run in the same
  // pass, after them.
  while (CKD_ZAction* action = m_poPendingActions) {
    action->DoAction(this);
    m_poPendingActions = action->GetNext();
    DeleteZAction(m_poFactory, action);
  }
}

void CKD_ZFlashFile::DestroyPendingActions() {
  while (CKD_ZAction* action = m_poPendingActions) {
    m_poPendingActions = action->GetNext();
    DeleteZAction(m_poFactory, action);
  }
}

bool CKD_ZFlashFile::LoadReplacement(const char* url) {
  if (!url || !*url || url[0] == '/' || url[0] == '\\' || (url[0] && url[1] == ':') || std::strstr(url, "..")) {
    ORV::Report("CKD_ZFlashFile::LoadReplacement: the movie path \"%s\" is refused", url ? url : "");
    return false;
  }
  CKD_ZFlashFile* next = ORV::GMemNew<CKD_ZFlashFile>(ORV::gmem, __FILE__, __LINE__, __func__, this);
  if (!next) return false;
  if (!next->Open(url)) {
    // The view goes back to the movie it came from.
    m_poView = next->m_poView;
    m_bViewInitialised = next->m_bViewInitialised;
    next->m_poView = nullptr;
    next->m_bViewInitialised = false;
    if (m_poView) m_poView->SetFlashFile(this);
    ORV::GMemDelete(ORV::gmem, next);
    return false;
  }
  next->SetLayer(m_iLayer, m_iPlacement);
  if (m_poPlayer) m_poPlayer->AddFile(next);
  RequestClose();
  return true;
}

void CKD_ZFlashFile::Pause() {
  if (m_bPaused) return;
  m_bPaused = true;
  m_fAccumulator = 0.0f;
  m_bSavedInputEnabled = IsInputEnabled();
  SetInputEnabled(false);
}

void CKD_ZFlashFile::Resume() {
  if (!m_bPaused) return;
  m_fAccumulator = 0.0f;
  m_bPaused = false;
  SetInputEnabled(m_bSavedInputEnabled);
}

void CKD_ZFlashFile::Rewind() {
  if (m_poDisplayList) m_poDisplayList->ClearUpdateTree();
  if (m_poParser) m_poParser->Rewind();
  m_fAccumulator = 0.0f;
  m_bFirstFrame = true;
}

bool CKD_ZFlashFile::OnMovieEnd() {
  ++m_uEndsSeen;
  if (!m_bKeepAtEnd && m_poSounds) m_poSounds->StopAll(m_uSoundStopMode != 0);
  if (m_poTransitions) {
    if (m_poTransitions->OnMovieEnd()) return true;
    CKD_ZDefaultTransitionBehaviour* behaviour = m_poPlayer ? m_poPlayer->GetTransitionBehaviour() : nullptr;
    int answer = -1;
    if (m_poView) {
      SKD_ZTransition end;
      end.Set("MOVIEEND", 100, nullptr);
      answer = m_poView->OnTransition(&end);
      // Without the game flow's behaviour the default one judges: it knows
      // no events, so the movie ends.
      if (answer == -1) answer = behaviour ? behaviour->Judge("MOVIEEND") : 0;
    }
    if (answer != 0) {
      if (behaviour) behaviour->Raise("MOVIEEND");
      if (m_poNavigation) m_poNavigation->SetEnded(true);
      return true;
    }
  }
  if (m_bKeepAtEnd) {
    Rewind();
    Pause();
  }
  return false;
}

bool CKD_ZFlashFile::Frame(float dt) {
  if (m_bPaused) {
    if (m_poView) m_poView->Update(dt);
    return true;
  }
  if (!m_poParser || !m_poParser->IsOpen()) return false;
  const float rate = m_fFrameRate > 0.0f ? m_fFrameRate : 30.0f;
  m_fAccumulator += dt;
  int n = static_cast<int>(m_fAccumulator * rate);
  m_fAccumulator -= static_cast<float>(n) / rate;
  if (m_bFirstFrame) {
    m_bFirstFrame = false;
    ++n;
  }
  if (n == 0 && m_bAlwaysStep) n = 1;
  for (int i = 0; i < n; ++i) {
    if (m_poParser->Parse(nullptr) == -1) {
      if (!OnMovieEnd()) return m_bKeepAtEnd;
    }
    RunPendingActions();
    m_poDisplayList->Step(1.0f / rate);
    if (m_poSounds) m_poSounds->Step(1.0f / rate);
  }
  // Once per game frame, whatever the number of movie frames run: each
  // message of the frame's input moves or presses once, and none is lost
  // in a game frame that runs no movie frame.
  if (m_poNavigation) m_poNavigation->Frame();
  for (int i = 0; i < n; ++i)
    if (m_poView && !(m_poNavigation && m_poNavigation->IsSuspended())) m_poView->Update(1.0f / rate);
  if (m_poTransitions) m_poTransitions->Frame(dt);
  bool closeAfterWalk = false;
  for (int i = 0; i < n; ++i) {
    if (m_bCloseRequested) {
      m_bCloseRequested = false;
      // Inside the player's walk of its list the player closes the movie
      // once the walk ends (a closing movie leaves the list).
      if (m_poPlayer && m_poPlayer->GetMovieList().IsBusy())
        closeAfterWalk = true;
      else
        Close();
    }
    ++m_iFrameCounter;
  }
  return !closeAfterWalk;
}

void CKD_ZFlashFile::FrameDevices(float dt) {
  if (m_poView && !(m_poNavigation && m_poNavigation->IsSuspended())) m_poView->GameFrame(dt);
}

void CKD_ZFlashFile::CommitFrame() {
  if (m_poDisplayList) m_poDisplayList->CommitFrame();
}

void CKD_ZFlashFile::SyncBuffers() {
  if (m_poDisplayList) m_poDisplayList->SyncBuffers();
}

bool CKD_ZFlashFile::Draw(float dt) {
  if (!m_bDrawable) return false;
  if ((!m_poView || m_poView->PreFrame(dt)) && m_poDisplayList) m_poDisplayList->Draw(dt, false);
  if (m_poView) m_poView->PostFrame(dt);
  return true;
}

void CKD_ZFlashFile::Close() {
  if (m_poPlayer) m_poPlayer->RemoveFile(this);
  // A page that goes holds nothing below it any more.
  ZViewHolds::Forget(this);
  if (m_poView && m_bViewInitialised) {
    m_poView->CloseWindow();
    m_bViewInitialised = false;
  }
  m_bKept = false;
  if (m_poDisplayList) m_poDisplayList->ClearUpdateTree();
}

void CKD_ZFlashFile::Release() {
  if (!m_bPreloaded) {
    ORV::GMemDelete(ORV::gmem, this);
    return;
  }
  Rewind();
  if (m_poSounds) m_poSounds->StopAll(m_uSoundStopMode != 0);
  if (m_poTransitions) m_poTransitions->Reset();
  DestroyPendingActions();
  if (m_poNavigation) {
    m_poNavigation->ClearFocus();
    m_poNavigation->SetTransitionPending(false);
    m_poNavigation->SetEnded(false);
  }
  if (m_poView) {
    m_poView->Release();
    m_poView = nullptr;
  }
  m_bViewInitialised = false;
  m_bCloseRequested = false;
  m_bPaused = false;
  if (m_poDisplayList) {
    m_poDisplayList->SetPosition(0.0f, 0.0f);
    m_poDisplayList->ClearBuffers();
  }
  if (m_bReleaseCharacters && m_poCharacters) m_poCharacters->ReleaseAll();
  for (unsigned i = 0; i < m_oExtraLibraries.size(); ++i) {
    if (m_poTextures) m_poTextures->ReleaseLibrary(m_oExtraLibraries[i]);
    ORV::GMemAlignedFree(m_oExtraLibraries[i]);
  }
  m_oExtraLibraries.clear();
}
