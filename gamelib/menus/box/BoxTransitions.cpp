#include "gamelib/menus/box/BoxTransitions.h"

#include "gamelib/menus/box/IKD_BoxFlow.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"

bool KD_BoxInCharge(const CKD_ZFlashFile* movie) {
  IKD_BoxFlow* flow = IKD_BoxFlow::Instance();
  const char* current = flow ? flow->GetCurrentMovieName() : nullptr;
  if (!current) return true;
  return movie && ZEqualNoCase(current, movie->GetFileName());
}

bool KD_BoxPostGo(const SKD_ZTransition* transition, bool leaving) {
  if (!leaving || !transition || !ZEqualNoCase(transition->name, "BTN_go")) return false;
  // A pending event gives way only to a lower priority number: the movie's
  // own end wins over a press.
  if (IKD_BoxFlow* flow = IKD_BoxFlow::Instance()) flow->PostEvent("BTN_go", transition->code == 100 ? 1 : 2);
  return true;
}
