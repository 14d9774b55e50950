/*
 * Reads the HUD switches and the draw alpha from the options record the HUD context holds, with
 * defaults when there is none.
 */
#include "gamelib/hud/overprints/HudOptions.h"

#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/hud/gadgets/CKD_HudContext.h"

bool KD_HudOption(EKD_HudOption option) {
  const CDB_Options* options = CKD_HudContext::Options();
  if (!options || option < 0 || option >= CKD_VideoOptions::kSwitches) return true;
  return options->m_oVideo.m_abSwitches[option];
}

uint8_t KD_HudDrawAlpha() {
  const CDB_Options* options = CKD_HudContext::Options();
  if (!options) return 255;
  const int32_t percent = options->m_oVideo.HudAlpha;
  if (percent <= 0) return 0;
  if (percent >= 100) return 255;
  // 50 percent gives 12750 / 100 = 127.
  return static_cast<uint8_t>(percent * 255 / 100);
}
