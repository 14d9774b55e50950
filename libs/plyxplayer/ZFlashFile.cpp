#include "libs/plyxplayer/ZFlashFile.h"

#include <cstring>

#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZCharacterMng.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZView.h"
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
  if (m_poDisplayList) ORV::GMemDelete(ORV::gmem, m_poDisplayList);
  m_poDisplayList = nullptr;
  if (m_poCharacters) ORV::GMemDelete(ORV::gmem, m_poCharacters);
  m_poCharacters = nullptr;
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
  // The textures, sounds, navigation, transitions and the action value
  // stack join here as their parts of the player arrive.
  // Before the display list: navigation objects join it as they are placed.
  m_poNavigation = ORV::GMemNew<CKD_ZNavigationMng>(ORV::gmem, __FILE__, __LINE__, __func__, this,
                                                    m_poPlayer ? m_poPlayer->GetInputMng() : nullptr);
  m_poCharacters = ORV::GMemNew<CKD_ZCharacterMng>(ORV::gmem, __FILE__, __LINE__, __func__, this);
  if (m_poCharacters)
    m_poDisplayList = ORV::GMemNew<CKD_ZDisplayList>(ORV::gmem, __FILE__, __LINE__, __func__, this, m_poCharacters,
                                                     m_poFactory, GetThreadSync());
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

void CKD_ZFlashFile::AddTextureLibrary(const char* name, bool /*direct*/) {
  // The libraries themselves load through the graphic library manager;
  // the names are kept so Release can unload them.
  if (!name) return;
  if (char* copy = CopyName(name)) m_oExtraLibraries.push_back(copy);
}

void CKD_ZFlashFile::SetInputEnabled(bool enabled) {
  // Held by the navigation manager; without one, input stays enabled.
  if (m_poNavigation) m_poNavigation->SetInputEnabled(enabled);
}

bool CKD_ZFlashFile::IsInputEnabled() const { return m_poNavigation ? m_poNavigation->IsInputEnabled() : true; }

void CKD_ZFlashFile::SetNavigationEnabled(bool enabled) {
  if (m_poNavigation) m_poNavigation->SetInputEnabled(enabled);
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

bool CKD_ZFlashFile::EndOfTimeline() {
  ++m_uEndsSeen;
  // Without a transition manager the end is the movie's own: it ends, or
  // rewinds and pauses when it is kept at its end.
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
      if (!EndOfTimeline()) return m_bKeepAtEnd;
    }
    // Pending actions run here once actions exist.
    m_poDisplayList->Step(1.0f / rate);
  }
  // Once per game frame, whatever the number of movie frames run: each
  // message of the frame's input moves or presses once, and none is lost
  // in a game frame that runs no movie frame.
  if (m_poNavigation) m_poNavigation->Frame();
  for (int i = 0; i < n; ++i)
    if (m_poView) m_poView->Update(1.0f / rate);
  for (int i = 0; i < n; ++i) {
    if (m_bCloseRequested) {
      m_bCloseRequested = false;
      Close();
    }
    ++m_iFrameCounter;
  }
  return true;
}

void CKD_ZFlashFile::CommitFrame() {
  if (m_poDisplayList) m_poDisplayList->CommitFrame();
}

void CKD_ZFlashFile::SyncBuffers() {
  if (m_poDisplayList) m_poDisplayList->SyncBuffers();
}

bool CKD_ZFlashFile::Draw(float dt) {
  if (!m_bDrawable) return false;
  if (!m_poView || m_poView->PreFrame(dt)) {
    // The display list's draw pass comes with the 2D world.
  }
  if (m_poView) m_poView->PostFrame(dt);
  return true;
}

void CKD_ZFlashFile::Close() {
  if (m_poPlayer) m_poPlayer->RemoveFile(this);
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
  for (unsigned i = 0; i < m_oExtraLibraries.size(); ++i) ORV::GMemAlignedFree(m_oExtraLibraries[i]);
  m_oExtraLibraries.clear();
}
