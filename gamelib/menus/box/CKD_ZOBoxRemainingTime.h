// CKD_ZOBoxRemainingTime: the running session's time left on the pit-box
// pages ("MOV_timeinfo" inside the clip the page names, commonly
// "MOV_rem_time"). Set up as the race pages' clock is on menu pages: off
// in the quick race and the time attack, hidden from the first race on
// (the races run to laps, not to a clock). Each frame it shows the seconds
// the box flow says the session has left; a session without an end, or no
// race behind the box, leaves the clip off rather than a blank panel.
#pragma once

#include "gamelib/menus/widgets/CKD_ZOTime.h"
#include "libs/plyxplayer/ZCallbackInterface.h"

class CKD_ZOBoxRemainingTime : public CKD_ZFrameInterface {
 public:
  explicit CKD_ZOBoxRemainingTime(const char* name = "MOV_rem_time");

  void OnFrame(float dt) override;
  bool OnPlaceObject(CKD_ZPlacedObj* object) override { return m_oTime.Bind(object); }

  CKD_ZOTime& Time() { return m_oTime; }

 private:
  CKD_ZOTime m_oTime{"MOV_timeinfo"};
  float m_fShown = -1.0f;
  bool m_bOff = false;
};
