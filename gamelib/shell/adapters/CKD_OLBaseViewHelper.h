// CKD_OLBaseViewHelper: what the lobby views share, here its wait overlay.
// StartWait shows the overlay for at least a minimum display time;
// RequestClose closes it at once when forced or when that time has run
// out, otherwise marks the close as pending and Update closes it when the
// time is up. Showing and hiding the overlay's movie is left to the views
// (ShowOverlay and HideOverlay). It lives in Shell: online play has a
// class of the same name, the overlay's keeper, which this one drives.
#pragma once

#include <cstdint>

namespace Shell {

class CKD_OLBaseViewHelper {
 public:
  static constexpr float kMinimumWait = 1.0f;

  virtual ~CKD_OLBaseViewHelper() = default;

  void StartWait(float minimum = kMinimumWait);
  void EndWait();
  void RequestClose(bool force);
  // The per-frame count-down of the overlay's display time.
  void Update(float frameTime);

  bool IsWaitShown() const { return m_bWaitShown != 0; }
  bool IsClosePending() const { return m_bClosePending != 0; }
  float GetWaitTime() const { return m_fWaitTime; }

 protected:
  virtual void ShowOverlay() {}
  virtual void HideOverlay() {}

 private:
  uint8_t m_bWaitShown = 0;
  uint8_t m_bClosePending = 0;
  float m_fWaitTime = 0.0f;  // the display time left, seconds
};

}  // namespace Shell
