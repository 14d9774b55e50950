// CVOS_ZVReplay ("Menu\replay_screen."): the replay of the race after the
// flag. Its transport buttons "BTN_1" to "BTN_8" restart, play, slow down,
// change the TV camera, follow the next rider, quit ("QUIT_REPLAY"),
// pause and fast-forward; play and pause take turns on screen. The
// transport ("MOV_fade_out") fades out after five seconds without input
// and the next input only brings it back; the two notes over the picture
// fade and come back with it. "TXT_camera" names the camera
// ("CAMERA_MODE"), "TXT_rider" the followed rider. The fourth button of
// the pad ("KD_BUTTON1") shows or hides the followed rider's live
// telemetry ("MOV_Box"). While the followed rider is down the replay
// shows him from the set's "Tv Cameras" ("PCBTN_extra2" lit) and goes
// back to the camera it had once he rides again; "PCBTN_extra1" shows
// over a camera the player may zoom, and while it shows the pad's analog
// "KD_BUTTON1" zooms it. Riders parked in the pit box or stopped for good
// are passed over when the page follows the next rider; the telemetry
// shows for a player's bike only. Opening, it restarts the race's replay
// transport over the replay the flow asked for, with the TV cameras and
// the bikes' effects budgeted for the replay until it closes; a second on,
// the replay music switch of the audio settings plays the music or the
// track's ambience under it. A page command the game flow posts while the
// page takes input is raised from here. Without a replay the page says so
// and only quits.
#pragma once

#include <cstdint>

#include "gamelib/hud/telemetry/CKD_ZOTelemetryScreen.h"
#include "gamelib/hud/pages/CRXAfterRaceCamera.h"
#include "gamelib/menus/gadgets/CKD_ZOGOImage.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"
#include "libs/plyxplayer/ZCallbackInterface.h"

struct SInputMessage;
struct SKD_ZTransition;

class CVOS_ZVReplay : public CRXAfterRaceCamera {
 public:
  enum EButton { kRestart = 1, kPlay, kSlow, kCamera, kRider, kQuit, kPause, kFast, kButtons = 9 };
  static constexpr float kIdleToFade = 15.0f;  // the idle count runs at 3 a second
  static constexpr float kFadeSeconds = 0.3f;
  static constexpr int kCameraNames = 9;
  // Riders passed over at most when following the next one.
  static constexpr int kMaxRiderSteps = 40;
  static constexpr float kSoundDelay = 1.0f;
  // The race sound manager's music selection while the replay music plays.
  static constexpr int32_t kReplayMusic = 1;

  explicit CVOS_ZVReplay(CKD_ZFlashFile* movie);
  ~CVOS_ZVReplay() override;

  bool InitWindow(int initParameter) override;
  void CloseWindow() override;
  void Update(float dt) override;
  void ViewRegisterObj(CKD_ZPlacedObj* object) override;
  bool OnInput(const SInputMessage* message) override;
  int OnTransition(SKD_ZTransition* transition) override;

  bool HasTransport() const { return m_bTransport; }
  bool IsInterfaceShown() const { return m_bShown; }
  float GetIdle() const { return m_fIdle; }
  CKD_ZMovieInterface& Button(int n) { return m_aoButtons[n >= 1 && n <= kButtons ? n - 1 : 0]; }
  CKD_ZOGOImage& Transport() { return m_oTransport; }
  CVOS_ZOText& CameraText() { return m_oCamera; }
  CVOS_ZOText& RiderText() { return m_oRider; }
  CKD_ZOGOImage& Extra(int n) { return n == 2 ? m_oExtra2 : m_oExtra1; }
  // The camera kept while the fall is shown (-1: none).
  int32_t GetRememberedCamera() const { return m_iRemembered; }
  CKD_ZOTelemetryScreen& Telemetry() { return m_oTelemetry; }
  // The replay music switch is still to be read.
  bool IsSoundPending() const { return m_bSoundPending; }

 private:
  void Act(int button);
  // The next rider that is not parked, at most kMaxRiderSteps on.
  void NextRider();
  // The zoom input of the frame (0 unless the zoom note shows).
  void Zoom();
  void StartSound(float dt);
  void RaisePageCommand();
  void ShowPlayPause();
  void RestoreInterface();
  // The transport's alpha, and the notes' with it.
  void SetInterfaceAlpha(int16_t alpha);
  void ShowCamera(int32_t index);
  void ShowRider();
  void FollowTelemetry();
  // The fall camera while the followed rider is down.
  void FollowFall();

  CKD_ZMovieInterface m_aoButtons[kButtons];
  CKD_ZOGOImage m_oTransport{"MOV_fade_out"};
  CVOS_ZOText m_oCamera{"TXT_camera"};
  CVOS_ZOText m_oRider{"TXT_rider"};
  CKD_ZOGOImage m_oExtra1{"PCBTN_extra1"};
  CKD_ZOGOImage m_oExtra2{"PCBTN_extra2"};
  int32_t m_iRemembered = -1;
  CKD_ZOTelemetryScreen m_oTelemetry;
  bool m_bTransport = false;
  bool m_bShown = true;
  float m_fIdle = 0.0f;
  int16_t m_iFullAlpha = -1;
  // The running state the play and pause buttons show (-1: not yet shown).
  int8_t m_iRunningShown = -1;
  // The button just shown is still to take the focus.
  bool m_bPlayPauseFocus = false;
  bool m_bQuitAsked = false;
  bool m_bReplayEffects = false;
  float m_fSoundDelay = kSoundDelay;
  bool m_bSoundPending = true;
};
