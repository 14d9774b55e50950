/*
 * Shows one menu page behind the menus, in two steps: SetRequest names the file and Activate loads
 * it. The page on screen and the preloaded copy have separate ids, so the page can be unloaded
 * while its file stays in memory. SendEnd marks the background as ended, and the next Release then
 * drops the preloaded copy too.
 */
#include "gamelib/shell/background/CKD_BackgroundPage.h"

#include <cstdio>
#include <cstring>

#include "gamelib/shell/adapters/ShellNeighbours.h"
#include "gamelib/shell/app/ShellReport.h"

bool CKD_BackgroundPage::SetRequest(const char* file, bool keepCached) {
  m_bKeepCached = keepCached ? 1 : 0;
  m_szRequested[0] = 0;
  if (!file) return true;
  // At most 63 characters fit beside the terminator. A longer name leaves the request empty, so
  // Activate loads no page.
  if (std::strlen(file) >= kFileSize) {
    Shell::Report("CKD_BackgroundPage::SetRequest", "page file name too long");
    return false;
  }
  std::snprintf(m_szRequested, sizeof m_szRequested, "%s", file);
  return true;
}

void CKD_BackgroundPage::Activate(CKD_BackgroundMng* owner) {
  m_poOwner = owner;
  m_bEnded = false;
  if (m_szRequested[0]) {
    IKD_MenuPlayer* player = Shell::Neighbours().menuPlayer;
    if (Shell::Neighbours().ramDrive->Exists()) {
      if (!m_bKeepCached) {
        ReleaseCached();
      } else if (std::strcmp(m_szRequested, m_szCached) != 0) {
        ReleaseCached();
        const int32_t id = player->LoadInMemory(m_szRequested);
        // A failed preload is not fatal: the cache stays empty and the page is still loaded below.
        if (id > 0) {
          m_iCachedId = id;
          std::snprintf(m_szCached, sizeof m_szCached, "%s", m_szRequested);
        }
      }
    }
    // Listed under the pages: those the flow opens over it come later.
    const int32_t id = player->Load(m_szRequested, IKD_MenuPlayer::kBackgroundLayer, true);
    m_iPageId = id > 0 ? id : -1;
    if (m_iPageId > 0) {
      // Release keeps m_szCurrent, so the same page shown again skips its entry; SendEnd empties
      // it, so the entry plays again.
      if (std::strcmp(m_szCurrent, m_szRequested) != 0) player->GotoFrameLabel(m_iPageId, "FRM_ENTER");
      player->SetBackgroundPage(m_iPageId);
    }
  }
  std::snprintf(m_szCurrent, sizeof m_szCurrent, "%s", m_szRequested);
  m_bActive = true;
}

void CKD_BackgroundPage::SendEnd() {
  m_bEnded = true;
  if (m_iPageId > 0) Shell::Neighbours().menuPlayer->GotoFrameLabel(m_iPageId, "FRM_END");
  m_szCurrent[0] = 0;
}

void CKD_BackgroundPage::Release() {
  if (m_bEnded) ReleaseCached();
  if (m_iPageId > 0) Shell::Neighbours().menuPlayer->Unload(m_iPageId);
  m_iPageId = -1;
  m_bActive = false;
}

void CKD_BackgroundPage::ReleaseCached() {
  if (m_iCachedId > 0) Shell::Neighbours().menuPlayer->UnloadFromMemory(m_iCachedId);
  m_iCachedId = -1;
  m_szCached[0] = 0;
}
