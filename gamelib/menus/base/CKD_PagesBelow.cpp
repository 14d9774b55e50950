/*
 * Keeps one snapshot of the player's views: a second Hold leaves the first in place, and Give
 * drops it even when no player is there to restore it.
 */
#include "gamelib/menus/base/CKD_PagesBelow.h"

#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZPlayer.h"

void CKD_PagesBelow::Hold(CKD_ZFlashFile* page, int flags) {
  CKD_ZPlayer* player = page ? page->GetPlayer() : nullptr;
  if (!player || m_bHeld) return;
  m_oViews.Clear();
  player->SaveViewsState(&m_oViews, page, flags);
  m_bHeld = true;
}

void CKD_PagesBelow::Give(CKD_ZFlashFile* page) {
  CKD_ZPlayer* player = m_bHeld && page ? page->GetPlayer() : nullptr;
  if (player) player->RestoreViewsState(&m_oViews);
  m_oViews.Clear();
  m_bHeld = false;
}
