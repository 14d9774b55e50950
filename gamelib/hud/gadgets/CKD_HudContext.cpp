/*
 * Holds the single HUD context, built at the first Get.
 */
#include "gamelib/hud/gadgets/CKD_HudContext.h"

SKD_HudContext& CKD_HudContext::Get() {
  static SKD_HudContext context;
  return context;
}
