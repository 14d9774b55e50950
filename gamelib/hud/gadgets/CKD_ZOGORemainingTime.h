// CKD_ZOGORemainingTime: the session's remaining time ("MOV_timeinfo"
// inside the clip the page names). Without a race, in the online quick
// race it shows the lobby timer while a session exists.
#pragma once

#include "gamelib/menus/widgets/CKD_ZOTime.h"
#include "libs/plyxplayer/ZCallbackInterface.h"

class CKD_ZOGORemainingTime : public CKD_ZFrameInterface {
 public:
  explicit CKD_ZOGORemainingTime(const char* name);
  void OnFrame(float dt) override;
  bool OnPlaceObject(CKD_ZPlacedObj* object) override { return m_oTime.Bind(object); }
  CKD_ZOTime& Time() { return m_oTime; }
  float GetShown() const { return m_fShown; }

 private:
  CKD_ZOTime m_oTime{"MOV_timeinfo"};
  float m_fShown = -1.0f;
};
