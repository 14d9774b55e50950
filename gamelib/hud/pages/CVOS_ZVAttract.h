// CVOS_ZVAttract ("Menu\attract_mode."): the start page of the attract
// demo, the race the game rides by itself when the title page is left
// alone. It starts the demo's run as it opens (the race counts down from
// its grid at once) and ends the demo, asking the game flow for "ENDRACE"
// once, when a player presses OK or START, when a pad is plugged in or
// pulled out, or after three minutes.
#pragma once

#include "gamelib/hud/pages/CKD_GameMain.h"

struct SInputMessage;

class CVOS_ZVAttract : public CKD_GameMain {
 public:
  static constexpr int kPads = 5;
  static constexpr float kDemoSeconds = 180.0f;
  static constexpr int kOkButton = 22;     // "KD_BUTTON_OK"
  static constexpr int kStartButton = 24;  // "KD_BUTTON_START"

  explicit CVOS_ZVAttract(CKD_ZFlashFile* movie);

  bool InitWindow(int initParameter) override;
  void Update(float dt) override;
  bool OnInput(const SInputMessage* message) override;

  bool IsDemoEnded() const { return m_bEnded; }
  bool IsRunStarted() const { return m_bRunStarted; }
  float GetIdleTime() const { return m_fIdle; }

 private:
  void EndDemo();
  void StartRun();

  bool m_abNoDevice[kPads] = {};
  float m_fIdle = 0.0f;
  bool m_bEnded = false;
  bool m_bRunStarted = false;
};
