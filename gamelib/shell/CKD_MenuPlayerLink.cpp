/*
 * Carries the shell's menu requests over to the plyx player, which knows its movies by id; an id
 * of 0 stands for no movie. Most calls look the movie up again by its id, so one that is already
 * gone is passed over. Two tables are kept here: loaded graphic libraries under handles of this
 * class, and saved view states under the caller's table pointer. What is still in them at the end
 * is released by the destructor.
 */
#include "gamelib/shell/CKD_MenuPlayerLink.h"

#include "libs/plyxplayer/ZAction.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZFont.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZViewsState.h"
#include "orv/Memory.h"

// The libraries go back through the player, so a player that is set must still be alive here.
CKD_MenuPlayerLink::~CKD_MenuPlayerLink() {
  for (auto& entry : m_oViewsStates) ORV::GMemDelete(ORV::gmem, entry.second);
  m_oViewsStates.clear();
  if (m_poPlayer && m_poPlayer->GetGfxLibMng())
    for (auto& entry : m_oLibraries) m_poPlayer->GetGfxLibMng()->UnloadLibrary(entry.second);
  m_oLibraries.clear();
}

void CKD_MenuPlayerLink::RefreshPageTexts() {
  if (m_poPlayer) m_poPlayer->ReloadTexts();
}

// The movie is loaded first and then shown or hidden, so with display false it stays loaded under
// its id but is not drawn.
int32_t CKD_MenuPlayerLink::Load(const char* file, int32_t layer, bool display) {
  if (!m_poPlayer || !file) return 0;
  const int id = m_poPlayer->Load(file, 0, nullptr, layer, 0);
  if (CKD_ZFlashFile* movie = id ? m_poPlayer->GetFlashFile(id) : nullptr) movie->SetDrawable(display);
  return id;
}

// Unlike Load, this hands arg on to the player and puts the page on layer 0.
int32_t CKD_MenuPlayerLink::LoadPage(const char* file, int32_t arg, KD_PFNViewFactory, bool display) {
  if (!m_poPlayer || !file) return 0;
  const int id = m_poPlayer->Load(file, arg, nullptr, 0, 0);
  if (CKD_ZFlashFile* movie = id ? m_poPlayer->GetFlashFile(id) : nullptr) movie->SetDrawable(display);
  return id;
}

void CKD_MenuPlayerLink::Unload(int32_t id) {
  if (m_poPlayer && id > 0) m_poPlayer->Unload(id);
}

int32_t CKD_MenuPlayerLink::LoadInMemory(const char* file) {
  return m_poPlayer && file ? m_poPlayer->LoadInMemory(file, false) : 0;
}

void CKD_MenuPlayerLink::UnloadFromMemory(int32_t id) {
  if (m_poPlayer && id > 0) m_poPlayer->UnloadFromMemory(id);
}

// The jump is only queued on the movie here. Movie and label are checked before the action is
// made, so none is created without a movie to take it.
void CKD_MenuPlayerLink::GotoFrameLabel(int32_t id, const char* label) {
  CKD_ZFlashFile* movie = m_poPlayer && id > 0 ? m_poPlayer->GetFlashFile(id) : nullptr;
  if (!movie || !label) return;
  CKD_ZActionGoToLabel* go = m_poPlayer->GetFactory().NewGoToLabelAction(nullptr);
  if (!go) return;
  go->SetLabel(label);
  movie->QueueAction(go);
}

void CKD_MenuPlayerLink::SetBackgroundPage(int32_t id) {
  // Background pages lie under every other page.
  if (CKD_ZFlashFile* movie = m_poPlayer && id > 0 ? m_poPlayer->GetFlashFile(id) : nullptr)
    movie->SetLayer(0, movie->GetPlacement());
}

// The player's handle list is stored under a new number, and that number is the answer. Loading
// one name twice gives two numbers, and each needs its own UnloadLibrary. An empty list counts as
// a failure and gives 0.
int32_t CKD_MenuPlayerLink::LoadLibrary(const char* name) {
  CKD_ZGfxLibMng* libraries = m_poPlayer ? m_poPlayer->GetGfxLibMng() : nullptr;
  if (!libraries || !name) return 0;
  CKD_ZHandleGfxLibList handles = libraries->LoadLibrary(name, true);
  if (handles.count == 0) return 0;
  const int32_t handle = m_iNextLibrary++;
  m_oLibraries.emplace(handle, handles);
  return handle;
}

// The entry is erased with the unload, so a second call with the same handle does nothing.
void CKD_MenuPlayerLink::UnloadLibrary(int32_t handle) {
  auto found = m_oLibraries.find(handle);
  if (found == m_oLibraries.end()) return;
  if (m_poPlayer && m_poPlayer->GetGfxLibMng()) m_poPlayer->GetGfxLibMng()->UnloadLibrary(found->second);
  m_oLibraries.erase(found);
}

void CKD_MenuPlayerLink::SetInputEnabled(int32_t id, bool enabled) {
  if (CKD_ZFlashFile* movie = m_poPlayer && id > 0 ? m_poPlayer->GetFlashFile(id) : nullptr)
    movie->SetInputEnabled(enabled);
}

// The table pointer serves only as a key and is not read. Saving again under the same key reuses
// the state object. If the allocation fails, a null entry stays, which the restore checks for and
// the next save tries to fill again.
void CKD_MenuPlayerLink::SaveViewsState(void* table, int32_t flags) {
  if (!m_poPlayer || !table) return;
  CKD_ZViewsState*& state = m_oViewsStates[table];
  if (!state) state = ORV::GMemNew<CKD_ZViewsState>(ORV::gmem, __FILE__, __LINE__, __func__);
  if (state) m_poPlayer->SaveViewsState(state, nullptr, flags);
}

// A saved state serves once: it is deleted after the restore, even when there is no player to take
// it, so a second restore needs a new save.
void CKD_MenuPlayerLink::RestoreViewsState(void* table) {
  auto found = m_oViewsStates.find(table);
  if (found == m_oViewsStates.end()) return;
  if (m_poPlayer && found->second) m_poPlayer->RestoreViewsState(found->second);
  ORV::GMemDelete(ORV::gmem, found->second);
  m_oViewsStates.erase(found);
}

void* CKD_MenuPlayerLink::GetFont(const char* name) {
  return m_poPlayer && name ? m_poPlayer->GetFonts().GetFont(name) : nullptr;
}

// The cast trusts the caller: only a pointer that came from GetFont may be passed.
void CKD_MenuPlayerLink::ReleaseFont(void* font) {
  if (font) static_cast<CKD_ZFont*>(font)->Release();
}

CKD_ZView* CKD_MenuPlayerLink::GetPageView(int32_t id) {
  CKD_ZFlashFile* movie = m_poPlayer && id > 0 ? m_poPlayer->GetFlashFile(id) : nullptr;
  return movie ? movie->GetView() : nullptr;
}

bool CKD_MenuPlayerLink::PostViewLabel(const char* label) { return CKD_ZView::PostGlobalLabel(nullptr, "", label); }

void CKD_MenuPlayerLink::SetEnabledOnlyDefPad(int32_t pad) {
  if (CKD_ZInputMng* input = m_poPlayer ? m_poPlayer->GetInputMng() : nullptr) input->SetEnabledOnlyDefPad(pad);
}

void CKD_MenuPlayerLink::RefreshPadActions() {
  if (CKD_ZInputMng* input = m_poPlayer ? m_poPlayer->GetInputMng() : nullptr) input->OnEvent(nullptr, 0, 0);
}
