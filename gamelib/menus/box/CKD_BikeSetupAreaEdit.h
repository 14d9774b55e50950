// CKD_BikeSetupAreaEdit: the edit of one set-up area, the part of a
// set-up tab that works on the player's record. It owns the area's
// sliders (the basic one and one bound slider per advanced setting) and
// the tyre choices. BeginEdit loads the controls of the mode; only
// ConfirmEdit writes, into a copy that goes back to the record in one go;
// an advanced confirm marks the bike as changed for the technical meeting.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gamelib/menus/box/TKD_PropSlider.h"

class CDB_VehicleSettings;

class CKD_BikeSetupAreaEdit {
 public:
  explicit CKD_BikeSetupAreaEdit(int32_t area);

  // Mode 0 basic, 1 advanced; a null record loads nothing.
  void BeginEdit(CDB_VehicleSettings* record, int32_t mode, bool wet);
  // False without a record: nothing is written.
  bool ConfirmEdit(CDB_VehicleSettings* record, int32_t mode, bool wet);

  int32_t GetArea() const { return m_iArea; }
  // Null for a button the area does not have.
  CKD_PropScaleSlider* FindSlider(const char* button);
  // The basic control's slider; null for the suspension and the tyres.
  CKD_PropScaleSlider* BasicSlider() { return m_poBasic.get(); }
  // The advanced sliders, in the order of the area's controls.
  int32_t GetAdvancedCount() const { return static_cast<int32_t>(m_oAdvanced.size()); }
  CKD_PropScaleSlider* AdvancedSlider(int32_t i) {
    return i >= 0 && i < GetAdvancedCount() ? m_oAdvanced[static_cast<size_t>(i)].get() : nullptr;
  }
  // Tyre list indexes: the weather's basic slider, the two switches.
  int32_t m_iBasicTyre = 0, m_iFrontTyre = 0, m_iRearTyre = 0;

 private:
  int32_t m_iArea;
  std::unique_ptr<CKD_PropScaleSlider> m_poBasic;
  std::vector<std::unique_ptr<CKD_PropScaleSlider>> m_oAdvanced;
  std::vector<int32_t> m_oSettings;  // the setting of each advanced slider
};
