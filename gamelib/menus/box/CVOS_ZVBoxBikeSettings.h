// CVOS_ZVBoxBikeSettings ("Menu\box_assetto_basic." and
// "Menu\box_assetto_advanced."): the bike set-up in the pit box, a
// container of six area tabs (suspension, steering, gears, chain, brakes,
// tyres). The garage camera stands at the bike and walks to the area's
// node while a tab opens. The mode row switches between basic and advanced
// set-up; going to basic puts every bike back to its default settings,
// with no question asked. "BTN_gest_dati" leads to the saved set-ups.
// The last area entered is remembered across visits and reopened when the
// page comes back; cancel forgets it.
#pragma once

#include <cstdint>
#include <memory>

#include "gamelib/menus/base/CKD_ZTabHandler.h"
#include "gamelib/menus/base/CKD_ZVContainer.h"
#include "gamelib/menus/box/BikeSetupAreas.h"
#include "gamelib/menus/box/CKD_ZOBoxRemainingTime.h"
#include "gamelib/menus/modes/CVOS_ZVTabQuickRaceOptions.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"
#include "gamelib/menus/widgets/CVOS_ZOLabelSwitch.h"

class CVOS_ZVBoxBikeSettings : public CKD_ZVContainer {
 public:
  static constexpr int kAreas = KDBikeSetup::AREA_COUNT;
  // How long the mode switch rests before its value is taken.
  static constexpr float kModeSettle = 0.5f;

  explicit CVOS_ZVBoxBikeSettings(CKD_ZFlashFile* movie);
  ~CVOS_ZVBoxBikeSettings() override;

  void Update(float dt) override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;
  int OnTransition(SKD_ZTransition* transition) override;
  void OnFrameLabel(const char* label) override;
  void OnObjectBound(CKD_ZPlacedObj* object) override;
  bool OnInput(const SInputMessage* message) override;

  // The tips page was asked for from a tab: the back that returns from it
  // is not the player leaving the set-up.
  void SwallowNextBack() { m_bSwallowBack = true; }
  bool IsSwallowingBack() const { return m_bSwallowBack; }

  // The tab button of an area, null outside 0 to 5.
  static const char* AreaButton(int32_t area);
  // The area the player entered last; KDBikeSetup::NO_AREA when none.
  static int32_t GetRememberedArea() { return s_iRememberedArea; }
  static void ForgetArea() { s_iRememberedArea = KDBikeSetup::NO_AREA; }

  CKD_ZOMultiStateTextButton& ModeButton() { return m_oMode; }
  CVOS_ZOLabelSwitch& ModeSwitch() { return m_oModeSwitch; }
  CKD_ZOMultiStateTextButton& DataButton() { return m_oData; }

 private:
  static void SetTipsArea(int32_t area);

  static inline int32_t s_iRememberedArea = KDBikeSetup::NO_AREA;
  CKD_ZOBoxRemainingTime m_oRemainingTime;
  CKD_ZOMultiStateTextButton m_oMode;
  CKD_ZORowClip m_oModeClip;
  CVOS_ZOLabelSwitch m_oModeSwitch{"BTN_dx", "BTN_sx", "TXT_op_value"};
  CKD_ZTextEntry m_aoModeTexts[2];
  std::unique_ptr<CKD_ZTabHandler> m_apAreas[kAreas];
  CKD_ZOMultiStateTextButton m_oData;
  bool m_bSwallowBack = false;
};
