/*
 * Reports done once an update has armed it, even with no callback set.
 */
#include "gamelib/shell/app/CSkipFrame.h"

bool CSkipFrame::SynchronizeMT() {
  if (!m_bArmed) return false;
  if (m_pfnCallback) m_pfnCallback(m_uValue);
  return true;
}
