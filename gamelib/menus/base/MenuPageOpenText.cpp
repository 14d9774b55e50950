/*
 * Passes one short text from a setter to a taker through static buffers.
 */
#include "gamelib/menus/base/MenuPageOpenText.h"

#include <cstring>

namespace {
char g_szMenuPageOpenText[32] = {0};
char g_szMenuPageOpenTaken[32] = {0};
}  // namespace

void KD_SetPageOpenText(const char* text) {
  g_szMenuPageOpenText[0] = 0;
  if (!text) return;
  std::strncpy(g_szMenuPageOpenText, text, sizeof g_szMenuPageOpenText - 1);
  g_szMenuPageOpenText[sizeof g_szMenuPageOpenText - 1] = 0;
}

const char* KD_TakePageOpenText() {
  // The second buffer keeps the returned text readable after the clearing, until the next take
  // overwrites it.
  std::memcpy(g_szMenuPageOpenTaken, g_szMenuPageOpenText, sizeof g_szMenuPageOpenTaken);
  g_szMenuPageOpenText[0] = 0;
  return g_szMenuPageOpenTaken;
}
