// CVOS_ZVBoxTires ("Menu\box_assetto_gomme."): the tyre area of the bike
// set-up. In basic mode one slider of the race's weather picks the
// compound of both tyres (three dry compounds, or intermediate and wet in
// a wet race); the other weather's slider is never shown. In advanced mode
// two switches pick the front and the rear compound from the same list.
// "TXT_tyre_mode" says which weather the list is for.
#pragma once

#include "gamelib/menus/box/CVOS_ZVBoxBikeSettingsTab.h"
#include "gamelib/menus/box/TKD_PropSlider.h"
#include "gamelib/menus/widgets/CVOS_ZOLabelSwitch.h"

class CVOS_ZVBoxTires : public CVOS_ZVBoxBikeSettingsTab {
 public:
  explicit CVOS_ZVBoxTires(CKD_ZFlashFile* movie);

  bool RegisterObj(CKD_ZPlacedObj* object) override;

  bool IsWet() const { return m_bWet; }
  CKD_PropSlider& WeatherSlider() { return m_bWet ? m_oWet : m_oDry; }
  CVOS_ZOLabelSwitch& FrontSwitch() { return m_oFront; }
  CVOS_ZOLabelSwitch& RearSwitch() { return m_oRear; }
  CVOS_ZOText& ModeText() { return m_oMode; }

 protected:
  void LoadControls(CDB_VehicleSettings* record, int32_t mode) override;
  void StoreControls(CDB_VehicleSettings* record, int32_t mode) override;

 private:
  void SetSwitch(CVOS_ZOLabelSwitch& control, int32_t index);

  bool m_bWet;
  CKD_PropSlider m_oDry{"btn_tyres_dry", false, "MOV_barra"};
  CKD_PropSlider m_oWet{"BTN_tyres_wet", false, "MOV_barra2_"};
  CVOS_ZOLabelSwitch m_oFront{"BTN_dx", "BTN_sx", "TXT_op_value"};
  CVOS_ZOLabelSwitch m_oRear{"BTN_dx", "BTN_sx", "TXT_op_value"};
  CKD_ZTextEntry m_aoTyres[3];
  int32_t m_iTyres = 0;
  CVOS_ZOText m_oMode{"TXT_tyre_mode"};
};
