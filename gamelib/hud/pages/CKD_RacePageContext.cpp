#include "gamelib/hud/pages/CKD_RacePageContext.h"

#include <cmath>

#include "gamelib/hud/pages/IKD_RacePageRace.h"
#include "libs/genericlib/IObject.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZView.h"

SKD_RacePageContext& CKD_RacePageContext::Get() {
  static SKD_RacePageContext s;
  return s;
}

void PlaceLayoutMovie(int32_t view, CKD_ZFlashFile* movie) {
  CKD_ZDisplayList* list = movie ? movie->GetDisplayList() : nullptr;
  CKD_ZView* page = movie ? movie->GetView() : nullptr;
  if (!list || !page) return;
  const ORV::GVector2 screen = CKD_ZDisplayList::GetMenuScreenSize();
  const ORV::GVector2& size = list->GetMovieSize();
  const float w = screen.x, h = screen.y, mw = size.x, mh = size.y;
  float x = (w - mw) / 2.0f, y;
  if (h / 2.0f - mh >= 0.0f)
    y = view == 0 ? std::floor(h / 2.0f - mh) : h / 2.0f;
  else
    y = (h - mh) / 2.0f;
  // A movie wider or taller than the screen (the wide page on a 4:3
  // display) is already centred that way by its display list's alignment:
  // centring it again here would show its right part only.
  const ORV::GVector2& aligned = list->GetAlignmentOffset();
  page->SetPosition(x - aligned.x, y - aligned.y);
}

void KD_RacePageListen(IObject* page, IObject*& listened) {
  KD_RacePageStopListening(page, listened);
  IKD_RacePageRace* race = CKD_RacePageContext::Race();
  listened = race ? race->GetNotifier() : nullptr;
  if (listened) listened->AddListener(page);
}

void KD_RacePageStopListening(IObject* page, IObject*& listened) {
  IKD_RacePageRace* race = CKD_RacePageContext::Race();
  if (listened && race && race->GetNotifier() == listened) listened->RemoveListener(page);
  listened = nullptr;
}
