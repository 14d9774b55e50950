// CKD_ZOGO_GenericChallengeObject: the base of most HUD gadgets. A movie
// interface bound by instance name, with the race and options listener
// part and the shown flag: a gadget its page switched off hides and
// deactivates its object when it binds and skips its per-frame work.
#pragma once

#include "gamelib/hud/gadgets/CKD_HudListener.h"
#include "libs/plyxplayer/ZCallbackInterface.h"

class CKD_ZOGO_GenericChallengeObject : public CKD_ZMovieInterface, public CKD_HudListener {
 public:
  CKD_ZOGO_GenericChallengeObject() = default;
  explicit CKD_ZOGO_GenericChallengeObject(const char* name) : CKD_ZMovieInterface(name) {}

  void OnBind() override;

  void SetShown(bool shown) { m_bShown = shown; }
  bool IsShown() const { return m_bShown; }

 protected:
  bool m_bShown = true;
  bool m_bSpare = false;
};
