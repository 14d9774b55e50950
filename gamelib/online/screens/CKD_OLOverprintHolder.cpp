/*
 * Holds one overlay movie locked in the player, with a view made for it. Load stores the player
 * and id only once the lock has succeeded, so a non-zero m_iMovieId stands for a locked movie,
 * which Unload unlocks and then unloads.
 */
#include "gamelib/online/screens/CKD_OLOverprintHolder.h"

#include "gamelib/online/screens/OLOverprint.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "orv/Memory.h"

namespace {
CKD_ZView* OLOverprintNoFactoryView(CKD_ZFlashFile*, const char*) { return nullptr; }
}  // namespace

bool CKD_OLOverprintHolder::Load(CKD_ZPlayer* player, const char* movieName, ONLINE::OnlineManagerBase* manager) {
  // The name is not compared: another movie is loaded only after Unload.
  if (m_iMovieId) return true;
  if (!player || !movieName) return false;
  const int id = player->Load(movieName, 0, &OLOverprintNoFactoryView, 1, 0);
  CKD_ZFlashFile* movie = id ? player->LockFile(id) : nullptr;
  if (!movie) return false;
  m_poPlayer = player;
  m_iMovieId = id;
  m_poOverprint = ORV::GMemNew<OLOverprint>(ORV::gmem, __FILE__, __LINE__, __func__, movie, manager);
  // Without a view the movie is still held and Load answers true, so GetOverprint can be null
  // after a successful load.
  if (m_poOverprint) movie->SetView(m_poOverprint, 0);
  return true;
}

void CKD_OLOverprintHolder::Unload() {
  if (m_poPlayer && m_iMovieId) {
    m_poPlayer->UnlockFile(m_iMovieId);
    // The movie releases the page with it.
    m_poPlayer->Unload(m_iMovieId);
  }
  m_poPlayer = nullptr;
  m_poOverprint = nullptr;
  m_iMovieId = 0;
}
