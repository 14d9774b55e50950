// CKD_WindowAppBridge: carries window events from the window thread to the
// game. The window-message hook writes the pending event and close-allowed
// byte (on the main thread, never during a synchronisation); each
// multi-thread synchronisation moves them to the current ones, which the
// game's frame reads, and clears the pending ones. So at most one event
// crosses per synchronisation, and one that arrives after the copy waits
// for the next. Made once, never removed; in single-thread mode it does
// nothing.
#pragma once

#include <cstdint>

#include "engine/runtime/ThreadSync.h"

class CKD_WindowAppBridge : public ORV::ThreadSync {
 public:
  // eEvent_End: the session or a signal ends the program; nobody answers a
  // question then.
  enum EEvent : int32_t { eEvent_None = 0, eEvent_Close = 1, eEvent_FocusLost = 2, eEvent_End = 3 };

  CKD_WindowAppBridge(uint32_t firstBuffer, uint32_t secondBuffer) : ThreadSync(0, firstBuffer, secondBuffer) {}

  void UpdateST() override {}
  void RenderST() override {}
  bool SynchronizeST() override { return false; }
  void UpdateMT() override {}
  void RenderMT() override {}
  bool SynchronizeMT() override;

  // The hook's side.
  void SetPending(int32_t event, bool closeAllowed) {
    m_iPendingEvent = event;
    m_bPendingCloseAllowed = closeAllowed ? 1 : 0;
  }
  // A close while another event waits is dropped: two closes in one frame
  // ask once. A focus loss replaces what waits.
  void PostClose() {
    if (m_iPendingEvent == eEvent_None) SetPending(eEvent_Close, false);
  }
  void PostFocusLost() {
    if (m_iPendingEvent != eEvent_End) SetPending(eEvent_FocusLost, false);
  }
  // The end goes before anything else that waits.
  void PostEnd() { SetPending(eEvent_End, false); }
  // The frame's side.
  int32_t GetCurrentEvent() const { return m_iCurrentEvent; }
  bool IsCloseAllowed() const { return m_bCurrentCloseAllowed != 0; }

 private:
  uint8_t m_bCurrentCloseAllowed = 0;
  uint8_t m_bPendingCloseAllowed = 0;
  int32_t m_iPendingEvent = eEvent_None;
  int32_t m_iCurrentEvent = eEvent_None;
};
