/*
 * Two flags and a time left ensure that ShowOverlay and HideOverlay strictly alternate, however
 * often a wait is started or closed.
 */
#include "gamelib/shell/adapters/CKD_OLBaseViewHelper.h"

namespace Shell {

void CKD_OLBaseViewHelper::StartWait(float minimum) {
  m_fWaitTime = minimum > 0.0f ? minimum : 0.0f;
  m_bClosePending = 0;
  if (!m_bWaitShown) {
    m_bWaitShown = 1;
    ShowOverlay();
  }
}

void CKD_OLBaseViewHelper::EndWait() {
  m_bClosePending = 0;
  m_fWaitTime = 0.0f;
  if (!m_bWaitShown) return;
  m_bWaitShown = 0;
  HideOverlay();
}

void CKD_OLBaseViewHelper::RequestClose(bool force) {
  if (!m_bWaitShown) return;
  if (force || m_fWaitTime <= 0.0f)
    EndWait();
  else
    m_bClosePending = 1;
}

void CKD_OLBaseViewHelper::Update(float frameTime) {
  if (!m_bWaitShown) return;
  // With 1.0 s left and a close pending, frames of 0.4 s leave 0.6, 0.2 and about -0.2; the third
  // closes.
  if (m_fWaitTime > 0.0f) m_fWaitTime -= frameTime;
  if (m_bClosePending && m_fWaitTime <= 0.0f) EndWait();
}

}  // namespace Shell
