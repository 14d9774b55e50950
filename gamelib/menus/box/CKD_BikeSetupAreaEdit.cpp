/*
 * Carries one area's values between a bike's settings record and the sliders or tyre indexes on
 * screen. The constructor builds the sliders from the shared control table, BeginEdit fills those
 * of one mode, and ConfirmEdit reads the same mode back. Both calls must get the same mode and
 * weather flag, because tyre indexes are converted with that flag in both directions.
 */
#include "gamelib/menus/box/CKD_BikeSetupAreaEdit.h"

#include <cstring>

#include "gamelib/database/weekend/CDB_TechnicalMeetingTree.h"
#include "gamelib/database/roster/CDB_VehicleSettings.h"
#include "gamelib/menus/box/BikeSetupAreas.h"

CKD_BikeSetupAreaEdit::CKD_BikeSetupAreaEdit(int32_t area) : m_iArea(area) {
  int32_t n = 0;
  const KDBikeSetup::SKD_SetupControl* controls = KDBikeSetup::SetupControls(&n);
  for (int32_t i = 0; i < n; ++i) {
    const KDBikeSetup::SKD_SetupControl& c = controls[i];
    if (c.area != area) continue;
    if (c.setting >= 0) {
      // m_oAdvanced and m_oSettings grow together: index i names a slider and its setting in
      // BeginEdit and ConfirmEdit, so adding to one alone would write values to the wrong setting.
      m_oAdvanced.push_back(std::make_unique<CKD_PropScaleSlider>(c.button, true));
      m_oSettings.push_back(c.setting);
    } else if (c.basic && area != KDBikeSetup::TYRES && !m_poBasic) {
      m_poBasic = std::make_unique<CKD_PropScaleSlider>(c.button, false);
    }
  }
}

CKD_PropScaleSlider* CKD_BikeSetupAreaEdit::FindSlider(const char* button) {
  if (!button) return nullptr;
  if (m_poBasic && std::strcmp(m_poBasic->GetButtonName(), button) == 0) return m_poBasic.get();
  for (auto& s : m_oAdvanced)
    if (std::strcmp(s->GetButtonName(), button) == 0) return s.get();
  return nullptr;
}

void CKD_BikeSetupAreaEdit::BeginEdit(CDB_VehicleSettings* record, int32_t mode, bool wet) {
  if (!record) return;
  if (m_iArea == KDBikeSetup::TYRES) {
    // The basic and both advanced tyre indexes are loaded whatever the mode.
    m_iBasicTyre = KDBikeSetup::BasicTyreIndex(*record, wet);
    m_iFrontTyre = KDBikeSetup::TyreCompoundToIndex(record->m_oTyres.m_iFront, wet);
    m_iRearTyre = KDBikeSetup::TyreCompoundToIndex(record->m_oTyres.m_iRear, wet);
    return;
  }
  if (mode == 0) {
    if (m_poBasic) m_poBasic->ShowValue(KDBikeSetup::BasicValue(*record, m_iArea));
    return;
  }
  for (size_t i = 0; i < m_oAdvanced.size(); ++i) m_oAdvanced[i]->BindSetting(&record->Setting(m_oSettings[i]));
}

bool CKD_BikeSetupAreaEdit::ConfirmEdit(CDB_VehicleSettings* record, int32_t mode, bool wet) {
  if (!record) return false;
  CDB_VehicleSettings edited = *record;
  if (m_iArea == KDBikeSetup::TYRES) {
    if (mode == 0) {
      KDBikeSetup::ApplyBasicTyres(edited, m_iBasicTyre, wet);
    } else {
      edited.m_oTyres.m_iFront = KDBikeSetup::TyreIndexToCompound(m_iFrontTyre, wet);
      edited.m_oTyres.m_iRear = KDBikeSetup::TyreIndexToCompound(m_iRearTyre, wet);
    }
  } else if (mode == 0) {
    // An area without a basic slider leaves the copy unchanged, and the call still returns true.
    if (m_poBasic) KDBikeSetup::ApplyBasicValue(edited, m_iArea, m_poBasic->GetSettingValue());
  } else {
    for (size_t i = 0; i < m_oAdvanced.size(); ++i)
      edited.Setting(m_oSettings[i]).SetValue(m_oAdvanced[i]->GetSettingValue());
  }
  *record = edited;
  // Set by each advanced confirm, even when the values written equal the old ones.
  if (mode != 0) CDB_TechnicalMeetingTree::s_bSettingsChanged = 1;
  return true;
}
