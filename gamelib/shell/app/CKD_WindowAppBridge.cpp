/*
 * Latches the pending window event for one synchronisation interval.
 */
#include "gamelib/shell/app/CKD_WindowAppBridge.h"

bool CKD_WindowAppBridge::SynchronizeMT() {
  m_bCurrentCloseAllowed = m_bPendingCloseAllowed;
  m_iCurrentEvent = m_iPendingEvent;
  m_bPendingCloseAllowed = 0;
  // Until this reset, PostClose drops further closes.
  m_iPendingEvent = eEvent_None;
  return false;
}
