// ZTK_Timer: a countdown in whole seconds shown on a ZTK_Time display. It
// plays "FRM_blink" on the display at each of the last five seconds and
// "FRM_static" when started or stopped; a tagged timer tells its listeners
// (kind 0, the tag as data) when it reaches zero.
#pragma once

#include "gamelib/menus/toolkit/ZTK_Time.h"
#include "gamelib/menus/toolkit/ZTK_TimeModel.h"
#include "libs/genericlib/IObject.h"
#include "libs/plyxplayer/ZPlugin.h"

class ZTK_Timer : public CKD_ZPlugin, public IObject {
 public:
  explicit ZTK_Timer(const char* display);

  void Update(float dt) override;
  bool ViewRegisterObj(CKD_ZPlacedObj* object) override;

  void Start(int seconds, bool visible);
  void StartTagged(int seconds, int tag, bool visible);
  void Stop();

  bool IsRunning() const { return m_bRunning; }
  int GetSecondsLeft() const { return m_iSecondsLeft; }
  float GetFraction() const { return m_fFraction; }
  ZTK_Time& Display() { return m_oDisplay; }
  ZTK_TimeModel& Model() { return m_oModel; }

 private:
  void PlayLabel(const char* label);
  void ShowTime();

  ZTK_Time m_oDisplay;
  ZTK_TimeModel m_oModel;
  float m_fFraction = 1.0f;
  int m_iSecondsLeft = 0;
  int m_iTag = -1;
  bool m_bRunning = false;
};
