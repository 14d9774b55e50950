// CKD_ZOButtonBase: what the text, image and text-image buttons share:
// enabled and hidden kept as the widget's own state, applied at every
// bind, showing the pressed look, and silencing the next look change.
// The text button re-applies enabled after hiding and replays its first
// look only before the display list ran the object; the image buttons
// replay it at every Show.
#pragma once

#include "libs/plyxplayer/ZCallbackInterface.h"

class CKD_ZNavigationObj;

class CKD_ZOButtonBase : public CKD_ZMovieInterface {
 public:
  CKD_ZOButtonBase() = default;
  explicit CKD_ZOButtonBase(const char* name) : CKD_ZMovieInterface(name) {}

  void OnBind() override;

  void SetEnabled(bool enabled);
  bool IsEnabled() const { return m_bEnabled; }
  // A "PCBTN_" shortcut that also takes the focus (kept, applied at every
  // bind); other buttons take it anyway.
  void SetShortcutFocusable(bool focusable);
  bool IsShortcutFocusable() const { return m_bShortcutFocusable; }
  void Show();
  void Hide();
  bool IsHidden() const { return m_bHidden; }
  // Bound and, with checkVisible, its object visible and active.
  bool IsShown(bool checkVisible) const;
  // The pressed look at once; false when the button is not shown.
  bool ShowPressed(bool checkVisible);
  // The next look change of the button plays no sound.
  void SilenceNextSound();
  CKD_ZNavigationObj* GetNavigationObj() const;

 protected:
  // The text button's ways (see above).
  virtual bool EnablesAfterHide() const { return false; }
  virtual bool ReplaysOnlyBeforeFirstRun() const { return false; }
  void ApplyEnabled();

  bool m_bEnabled = true;
  bool m_bHidden = false;
  bool m_bShortcutFocusable = false;
};
