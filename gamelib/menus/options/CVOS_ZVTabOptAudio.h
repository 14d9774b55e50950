// CVOS_ZVTabOptAudio: the audio page of the options ("Menu\op_audio"):
// the effects volume and the menu-music volume as sliders of tenths and
// the race music as an on/off switch. Unlike the other pages it applies
// what the player moves at once, so the new volume is heard while
// editing; confirming commits the settings, backing out reverts them.
#pragma once

#include "gamelib/menus/base/CKD_ZVTabView.h"
#include "gamelib/menus/modes/CVOS_ZVTabQuickRaceOptions.h"
#include "gamelib/menus/options/IKD_OptionsServices.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"
#include "gamelib/menus/widgets/CVOS_ZOLabelSwitch.h"
#include "gamelib/menus/widgets/CVOS_ZOSlider.h"

class CVOS_ZVTabOptAudio : public CKD_ZVTabView {
 public:
  enum eRow { kEffectsRow = 0, kMusicRow, kRaceMusicRow, kRows };

  explicit CVOS_ZVTabOptAudio(CKD_ZFlashFile* movie);

  bool RegisterObj(CKD_ZPlacedObj* object) override;
  bool OnInput(const SInputMessage* message) override;
  bool BeginEdit() override;
  bool ConfirmEdit() override;
  bool CancelEdit() override;

  CVOS_ZOSlider& Effects() { return m_oEffects; }
  CVOS_ZOSlider& Music() { return m_oMusic; }
  CKD_ZOBoolLabelSwitch& RaceMusic() { return m_oRaceMusic; }
  CKD_ZOMultiStateTextButton& Row(int row) { return m_aoRows[row >= 0 && row < kRows ? row : 0]; }
  const SKD_OptionsAudio& Audio() const { return m_oAudio; }

 private:
  void PutControls();
  void WriteControls();

  CKD_ZOMultiStateTextButton m_aoRows[kRows];
  CKD_ZORowClip m_aoClips[kRows];
  CVOS_ZOSlider m_oEffects;
  CVOS_ZOSlider m_oMusic;
  CKD_ZOBoolLabelSwitch m_oRaceMusic;
  SKD_OptionsAudio m_oAudio;
};
