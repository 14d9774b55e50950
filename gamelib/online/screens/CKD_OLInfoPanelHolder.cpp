/*
 * Loads one of two information movies, locks it and gives it a hidden view of the matching class.
 * Once the movie is loaded, each failure in Load goes through Release, so the holder ends up
 * either complete or empty.
 */
#include "gamelib/online/screens/CKD_OLInfoPanelHolder.h"

#include "gamelib/online/screens/CKD_ZVOLLobbyInfo.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "orv/Memory.h"

namespace {
// The panel gets its view here, not from the menus' factory.
CKD_ZView* PanelNoView(CKD_ZFlashFile*, const char*) { return nullptr; }
}  // namespace

bool CKD_OLInfoPanelHolder::Load(CKD_ZPlayer* player, bool championship, ONLINE::OnlineManagerBase* manager) {
  // A panel already held is kept even if championship now asks for the other kind; changing the
  // kind takes a Release first.
  if (m_poPanel) return true;
  if (!player) return false;
  Release();
  m_iId = player->Load(championship ? kChampInfoMovie : kQuickInfoMovie, 0, &PanelNoView, 1, 0);
  if (!m_iId) return false;
  m_poPlayer = player;
  CKD_ZFlashFile* movie = player->LockFile(m_iId);
  if (!movie) {
    Release();
    return false;
  }
  m_poPanel = championship
                  ? ORV::GMemNew<CKD_ZVOLLobbyChampInfo>(ORV::gmem, __FILE__, __LINE__, __func__, movie, manager)
                  : ORV::GMemNew<CKD_ZVOLLobbyInfo>(ORV::gmem, __FILE__, __LINE__, __func__, movie, manager);
  if (!m_poPanel) {
    Release();
    return false;
  }
  movie->SetView(m_poPanel, 0);
  m_poPanel->Show(false);
  return true;
}

void CKD_OLInfoPanelHolder::Release() {
  if (m_poPlayer && m_iId) {
    // The panel is hidden while it still exists, as unloading the movie takes the view with it.
    if (m_poPanel) m_poPanel->Show(false);
    m_poPlayer->UnlockFile(m_iId);
    m_poPlayer->Unload(m_iId);
  }
  m_poPlayer = nullptr;
  m_iId = 0;
  m_poPanel = nullptr;
}

void CKD_OLInfoPanelHolder::Show(bool show) {
  if (m_poPanel) m_poPanel->Show(show);
}
