// CVOS_ZVBoxTechnicalMeetingInfo ("Menu\box_eng_meeting_info."): the
// set-up tips of the area the bike set-up is editing: the area's title,
// three tip buttons ("BTN_option1" to "3") and the selected tip's text
// ("TXT_info"). Up and down cycle through the three tips. How many tips
// the crew has (1 to 3) follows the knowledge rating of the player's team.
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/widgets/CKD_ZOTextButton.h"

class CVOS_ZVBoxTechnicalMeetingInfo : public CVOS_ZView {
 public:
  static constexpr int kOptions = 3;

  explicit CVOS_ZVBoxTechnicalMeetingInfo(CKD_ZFlashFile* movie);

  bool InitWindow(int initParameter) override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;
  bool OnInput(const SInputMessage* message) override;

  // The tips a crew of that rating (0-100) has: up to 40 one, up to 70
  // two, above three.
  static int TipCount(uint8_t rating) { return rating <= 40 ? 1 : rating <= 70 ? 2 : 3; }

  int GetSelectedTip() const { return m_iTip; }
  int GetTipCount() const { return m_iTipCount; }
  int GetArea() const { return m_iArea; }
  CVOS_ZOText& InfoText() { return m_oInfo; }
  CVOS_ZOText& TitleText() { return m_oTitleText; }
  CKD_ZOTextButton& Option(int i) { return m_aoOptions[i]; }

 private:
  void ShowTip();

  CVOS_ZOText m_oTitleText{"TXT_title"};
  CVOS_ZOText m_oInfo{"TXT_info"};
  CKD_ZOTextButton m_aoOptions[kOptions];
  CKD_ZOTextButton m_aoLocked[kOptions];
  int m_iTip = 0;
  int m_iTipCount = kOptions;
  int m_iArea = 6;
};
