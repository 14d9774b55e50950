/*
 * Keeps a show/hide count for the system cursor and tells the platform only when its visibility
 * changes. Window activity, pointer messages and the menus' wish drive the count to the wanted
 * side, but only between Start and Stop. Public calls take the one mutex; ShowLocked and ShowUntil
 * expect it held.
 */
#include "gamelib/shell/app/CKD_SystemCursor.h"

#include "pl/gfx/input.h"

namespace {

void ApplyToPlatform(bool visible) { pl::gfx::SetInputCursorVisible(visible); }

}  // namespace

CKD_SystemCursor::CKD_SystemCursor(ApplyFunc apply) : m_pfnApply(apply ? apply : &ApplyToPlatform) {}

// The cursor is visible while the count is 0 or more: going from 0 to -1 hides it, -1 to -2 calls
// nothing. The apply function runs under the lock, so it must not call back into this object.
int CKD_SystemCursor::ShowLocked(bool show) {
  const bool before = m_iCount >= 0;
  m_iCount += show ? 1 : -1;
  const bool after = m_iCount >= 0;
  if (before != after) m_pfnApply(after);
  return m_iCount;
}

void CKD_SystemCursor::ShowUntil(bool visible) {
  // Bounded: the count moves by one each step towards the wanted side.
  if (visible)
    while (m_iCount < 0) ShowLocked(true);
  else
    while (m_iCount >= 0) ShowLocked(false);
}

int CKD_SystemCursor::Show(bool show) {
  std::lock_guard<std::mutex> hold(m_oLock);
  return ShowLocked(show);
}

int CKD_SystemCursor::GetCount() const {
  std::lock_guard<std::mutex> hold(m_oLock);
  return m_iCount;
}

void CKD_SystemCursor::Start(bool fullScreen) {
  std::lock_guard<std::mutex> hold(m_oLock);
  if (m_bStarted) return;
  m_bStarted = true;
  m_bFullScreen = fullScreen;
  if (m_bFullScreen && !m_bMenusWant) ShowLocked(false);
}

void CKD_SystemCursor::Stop() {
  std::lock_guard<std::mutex> hold(m_oLock);
  if (!m_bStarted) return;
  m_bStarted = false;
  ShowUntil(true);
}

void CKD_SystemCursor::SetActive(bool active) {
  std::lock_guard<std::mutex> hold(m_oLock);
  m_bActive = active;
  if (m_bStarted && !active && !m_bFullScreen) ShowUntil(true);
}

void CKD_SystemCursor::OnPointer(int32_t x, int32_t y, uint32_t width, uint32_t height) {
  std::lock_guard<std::mutex> hold(m_oLock);
  if (!m_bStarted) return;
  if (m_bFullScreen) {
    ShowUntil(m_bMenusWant);
    return;
  }
  // The sign tests come before the casts, since -1 as unsigned would be huge; x equal to width is
  // already outside.
  const bool inside = m_bActive && x >= 0 && y >= 0 && static_cast<uint32_t>(x) < width &&
                      static_cast<uint32_t>(y) < height;
  ShowUntil(!inside || m_bMenusWant);
}

void CKD_SystemCursor::SetMenusWantPointer(bool want) {
  std::lock_guard<std::mutex> hold(m_oLock);
  if (want == m_bMenusWant) return;
  // Stored even before Start, which reads it to decide whether to hide.
  m_bMenusWant = want;
  if (!m_bStarted) return;
  // Shown at once when a menu wants it; hidden again by the next pointer
  // message over the window, or at once in full screen.
  if (want)
    ShowUntil(true);
  else if (m_bFullScreen)
    ShowUntil(false);
}

bool CKD_SystemCursor::MenusWantPointer() const {
  std::lock_guard<std::mutex> hold(m_oLock);
  return m_bMenusWant;
}
