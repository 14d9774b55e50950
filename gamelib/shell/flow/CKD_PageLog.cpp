#include "gamelib/shell/flow/CKD_PageLog.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZMovieList.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZPlayer.h"

CKD_PageLog* CKD_PageLog::FromEnvironment() {
  const char* on = std::getenv("QRB09_LOG_PAGES");
  return on && *on && *on != '0' ? new (std::nothrow) CKD_PageLog() : nullptr;
}

void CKD_PageLog::Frame(CKD_ZPlayer* player) {
  if (!player) return;
  std::string pages;
  ORV::CGrowableArray<CKD_ZMovieList::SEntry>& list = player->GetMovieList().Update();
  for (unsigned i = 0; i < list.size(); ++i) {
    CKD_ZFlashFile* movie = list[i].movie;
    // A page whose navigation is locked (its entry or exit clip playing) or
    // suspended, or whose view is not ready (a box camera walking), does
    // not answer keys yet.
    if (!movie || !movie->GetNavigation() || !movie->AnswersKeys()) continue;
    if (!pages.empty()) pages += ", ";
    pages += movie->GetFileName();
  }
  if (pages.empty()) pages = "none";
  if (pages == m_strLast) return;
  m_strLast = pages;
  std::fprintf(stderr, "qrb2009: pages taking input: %s\n", pages.c_str());
}
