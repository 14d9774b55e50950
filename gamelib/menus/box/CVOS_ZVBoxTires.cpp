/*
 * Connects the tyre controls to the shared set-up edit m_oEdit. The constructor fixes the weather,
 * builds the compound list from it and adds the rows for both modes. LoadControls goes from record
 * to edit to controls, and StoreControls goes the opposite way, both with the same weather flag.
 */
#include "gamelib/menus/box/CVOS_ZVBoxTires.h"

#include "gamelib/menus/box/BikeSetupAreas.h"
#include "gamelib/menus/toolkit/ZTK_KeyColumnListModel.h"

CVOS_ZVBoxTires::CVOS_ZVBoxTires(CKD_ZFlashFile* movie)
    : CVOS_ZVBoxBikeSettingsTab(movie, KDBikeSetup::TYRES), m_bWet(ZTK_TireListModel::IsCurrentRaceWet()) {
  ZTK_TireListModel tyres(m_bWet);
  m_iTyres = tyres.GetLast() + 1;
  for (int i = 0; i < m_iTyres && i < 3; ++i) tyres.GetItemText(i, 0, m_aoTyres[i]);
  // The notch counts match the compounds of each weather: three dry, two for a wet race.
  m_oDry.SetUnboundNotches(3);
  m_oWet.SetUnboundNotches(2);
  // Each weather's slider names the compounds at its two ends.
  m_oDry.LeftCaption().SetId("BOX_TIRES_BASE", 1);
  m_oDry.RightCaption().SetId("BOX_TIRES_BASE", 2);
  m_oWet.LeftCaption().SetId("BOX_TIRES_BASE", 3);
  m_oWet.RightCaption().SetId("BOX_TIRES_BASE", 4);
  // Both weather rows are added, and the one that does not fit the race is then kept hidden
  // through its pointer.
  CKD_ZOMultiStateTextButton* dry = AddRow("btn_tyres_dry", true, "BOX_TIRES_BASE", 0, &m_oDry);
  CKD_ZOMultiStateTextButton* wet = AddRow("BTN_tyres_wet", true, "BOX_TIRES_BASE", 0, &m_oWet);
  AddRow("BTN_front_tyre", false, "BOX_TIRES_ADVANCED", 0, &m_oFront);
  AddRow("BTN_rear_tyre", false, "BOX_TIRES_ADVANCED", 1, &m_oRear);
  // The switches start on the first compound until LoadControls gives them the record's values.
  SetSwitch(m_oFront, 0);
  SetSwitch(m_oRear, 0);
  KeepRowHidden(m_bWet ? dry : wet);
  m_oMode.SetId("DRY_WET", m_bWet ? 1 : 0);
  ShowModeRows(SetupMode());
}

void CVOS_ZVBoxTires::SetSwitch(CVOS_ZOLabelSwitch& control, int32_t index) {
  control.SetTextRange(m_aoTyres, m_iTyres, index, false);
  control.UpdateText();
  control.UpdateArrows();
}

bool CVOS_ZVBoxTires::RegisterObj(CKD_ZPlacedObj* object) {
  if (m_oMode.Bind(object)) return true;
  return CVOS_ZVBoxBikeSettingsTab::RegisterObj(object);
}

void CVOS_ZVBoxTires::LoadControls(CDB_VehicleSettings* record, int32_t mode) {
  // Fills m_oEdit from the record, so it must run before the controls read their values from it.
  m_oEdit.BeginEdit(record, mode, m_bWet);
  WeatherSlider().SetPosition(m_oEdit.m_iBasicTyre);
  SetSwitch(m_oFront, m_oEdit.m_iFrontTyre);
  SetSwitch(m_oRear, m_oEdit.m_iRearTyre);
}

void CVOS_ZVBoxTires::StoreControls(CDB_VehicleSettings* record, int32_t mode) {
  // The control values go into the edit before ConfirmEdit, which would otherwise write back the
  // old ones.
  m_oEdit.m_iBasicTyre = WeatherSlider().GetPosition();
  m_oEdit.m_iFrontTyre = m_oFront.GetValue();
  m_oEdit.m_iRearTyre = m_oRear.GetValue();
  m_oEdit.ConfirmEdit(record, mode, m_bWet);
}
