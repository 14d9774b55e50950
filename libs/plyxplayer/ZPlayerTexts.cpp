// The player's texts after a change of language: the global dictionaries
// and every movie's own are read again, and every text of those movies is
// rebuilt at its next draw.
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZTextReload.h"

void CKD_ZPlayer::ReloadTexts() {
  m_oTexts.ReloadTextDictionaries();
  ORV::CGrowableArray<CKD_ZMovieList::SEntry>& shown = m_oMovies.Update();
  for (unsigned i = 0; i < shown.size(); ++i)
    if (shown[i].movie) ZReloadMovieTexts(shown[i].movie);
  for (SPreloadNode* node = m_poPreloadHead; node; node = node->next)
    if (node->movie && !m_oMovies.Contains(m_oMovies.UpdateBuffer(), node->movie)) ZReloadMovieTexts(node->movie);
}
