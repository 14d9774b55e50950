// CVOS_ZVHighlights ("Menu\high_lights."): the layout over the highlights
// replay. It restarts the race's replay player over the highlight
// segments, follows each segment's rider with the camera, shows one of
// three boxes for it (a fall or stunt, an overtaking, the standings) with
// the riders around him and the event's name, plays repeated falls slowly,
// covers the black gaps between segments with the standings (the race's
// interlude notification) and asks the game flow for "QUIT_HIGHLIGHTS"
// once the replay is over or the player confirms. The race sounds fade in
// over its first second.
#pragma once

#include <cstdint>

#include "gamelib/hud/pages/CRXAfterRaceCamera.h"
#include "gamelib/hud/pages/CVOS_ZHighlightBox.h"
#include "gamelib/hud/pages/IKD_RacePageRace.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"

class CVOS_ZVHighlights : public CRXAfterRaceCamera {
 public:
  static constexpr int kBoxes = 3;
  static constexpr int32_t kInterludeEvent = 217;
  static constexpr int32_t kInterludeType = 5;
  // The music command the fade's end restarts: the replay music.
  static constexpr int32_t kHighlightsMusic = 1;
  // The highlight sounds: by default the race's sound manager and the
  // audio manager (RaceAmbience and the rest); tools and tests may put
  // their own (null: nothing).
  struct SKD_SoundHooks {
    void (*ambience)(bool on) = &CVOS_ZVHighlights::RaceAmbience;          // the ambience only, during the fade
    void (*fadeOver)(bool restartMusic) = &CVOS_ZVHighlights::RaceFadeOver;  // the fade ran out
    void (*closed)() = &CVOS_ZVHighlights::RaceClosed;                      // the page went: race sounds off
  };
  static SKD_SoundHooks s_oSounds;
  // The sound manager's ambience and the audio manager's ambience flag.
  static void RaceAmbience(bool on);
  // The music starts again (when restartMusic), then one sound update.
  static void RaceFadeOver(bool restartMusic);
  // No music command, the race sound categories off, one zero-time update.
  static void RaceClosed();

  explicit CVOS_ZVHighlights(CKD_ZFlashFile* movie);
  ~CVOS_ZVHighlights() override;

  bool InitWindow(int initParameter) override;
  void CloseWindow() override;
  void Update(float dt) override;
  void ViewRegisterObj(CKD_ZPlacedObj* object) override;
  int OnTransition(SKD_ZTransition* transition) override;
  void OnEvent(IObject* sender, int32_t code, int32_t data) override;

  // The box shown (0 to 2), -1 before the first event.
  int GetShownBox() const { return m_iShownBox; }
  CVOS_ZHighlightBox& Box(int i) { return m_aoBoxes[i < 0 ? 0 : (i >= kBoxes ? kBoxes - 1 : i)]; }
  const IKD_RacePageRace::SHighlightEvent& GetShownEvent() const { return m_oShown; }
  bool HasInterlude() const { return m_bInterlude; }
  bool IsQuitting() const { return m_bQuitting; }
  bool HoldsHighlights() const { return m_bPresent; }
  int GetChangeSceneId() const { return m_iChangeSceneId; }
  CVOS_ZOText& LapNumber() { return m_oLapNumber; }
  CVOS_ZOText& LapTotal() { return m_oLapTotal; }
  CKD_ZMovieInterface& LapClip() { return m_oLapClip; }

 private:
  void SelectEvent();
  void FillBox(CVOS_ZHighlightBox& box, int32_t vehicle);
  void RequestQuit();
  void UpdateSoundFade(float dt);
  bool FirstHumanFinished() const;

  CVOS_ZHighlightBox m_aoBoxes[kBoxes] = {CVOS_ZHighlightBox("MOV_acrobatics"), CVOS_ZHighlightBox("MOV_overtake"),
                                          CVOS_ZHighlightBox("MOV_standings")};
  CVOS_ZOText m_oLapNumber{"TXT_lapnum"};
  CVOS_ZOText m_oLapTotal{"TXT_laptotal"};
  CKD_ZMovieInterface m_oLapClip{"MOV_lapnum"};
  int m_iChangeSceneId = 0;
  // The event on show, its index in the replay (-1 the interlude), the
  // replay time it was chosen at and the time the cameras last changed.
  IKD_RacePageRace::SHighlightEvent m_oShown;
  int32_t m_iShownIndex = -2;
  bool m_bShownValid = false;
  float m_fShownAt = 0.0f;
  float m_fCameraChangedAt = -1.0e9f;
  int m_iShownBox = -1;
  IKD_RacePageRace::SHighlightEvent m_oInterlude;
  bool m_bInterlude = false;
  bool m_bPresent = false;
  bool m_bQuitting = false;
  float m_fSoundFade = 1.0f;
};
