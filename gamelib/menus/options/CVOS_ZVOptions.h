// CVOS_ZVOptions: the options screen ("Menu\options_PC"), a tabbed
// container over the realism, controller, audio, display and colour pages
// and a device tab that is never offered. Realism is not offered from the
// pit box (the race's rules are fixed there) nor in the online
// championship; a disabled tab's place shows its "_dis" button. The pages
// edit copies; leaving the screen after any confirmed change raises
// "AUTOSAVE" so that the game flow stores the settings and the options.
// While the display tab is the one chosen (not entered), the first extra
// button ("PCBTN_EXTRA1") asks the game flow for the centre-screen page
// ("CENTER_SCREEN").
#pragma once

#include "gamelib/menus/base/CKD_ZTabHandler.h"
#include "gamelib/menus/base/CKD_ZVContainer.h"
#include "gamelib/menus/widgets/CKD_ZOTextButton.h"

class CVOS_ZVOptions : public CKD_ZVContainer {
 public:
  enum eTab { kRealismTab = 0, kControllerTab, kAudioTab, kVideoTab, kColourTab, kDeviceTab, kOptionTabs };
  enum eDisabledButton { kRealismDis = 0, kVideoDis, kDeviceDis, kDisabledButtons };
  // The online championship's game mode.
  static constexpr int32_t kOnlineChampionshipMode = 11;

  explicit CVOS_ZVOptions(CKD_ZFlashFile* movie);

  bool InitWindow(int initParameter) override;
  void Update(float dt) override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;
  int OnTransition(SKD_ZTransition* transition) override;

  CKD_ZOTextButton& DisabledButton(int which) { return m_aoDisabled[which >= 0 && which < kDisabledButtons ? which : 0]; }
  bool IsCentreScreenOffered() const { return m_bCentreOffered; }

 private:
  void ApplyEnabling();
  void OfferCentreScreen();

  CKD_ZTabHandler m_oRealism;
  CKD_ZTabHandler m_oController;
  CKD_ZTabHandler m_oAudio;
  CKD_ZTabHandler m_oVideo;
  CKD_ZTabHandler m_oColour;
  CKD_ZEmptyTabHandler m_oDevice;
  CKD_ZOTextButton m_aoDisabled[kDisabledButtons];
  bool m_bCentreOffered = false;
};
