// CDB_Options: what the player picks in the option menus, and the choices
// "Data\DB_Options.xml" offers: six realism presets (five from the data,
// one the player edits), the grip modifiers of the riding assists, the
// in-race display switches, the four opponents levels (unlockable), and the
// default room options and search filters of online races. Saved with the
// profile (category 0) and with time-attack ghosts (48, 80). Menus listen
// to it through its IObject part.
#pragma once

#include <cstdint>

#include "gamelib/database/roster/CDB_DifficultyLevel.h"
#include "gamelib/database/online/CKD_OLMatchOptions.h"
#include "gamelib/database/options/CKD_OptionsRealism.h"
#include "gamelib/database/options/CKD_VideoOptions.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/files/saves/SaveObj.h"
#include "libs/genericlib/IObject.h"

class CDB_Options : public CKD_SaveObj, public IObject {
 public:
  static constexpr int kGripModifiers = 8;
  static constexpr int kLevels = 4;

  CDB_Options();
  ~CDB_Options() override;

  bool Load(const char* path);
  using CKD_SaveObj::Load;  // the save image form
  void Serialize(uint16_t id) override;
  void OnEvent(IObject*, int32_t, int32_t) override {}

  int32_t NextUnlockedLevel(int32_t level) const;
  int32_t PreviousUnlockedLevel(int32_t level) const;
  const CKD_OptionsRealism& ChosenPreset() const;

  static CDB_Options* Instance();

  int32_t m_iChosenPreset = DB::REALISM_BASIC;
  bool m_bCustomPresetSet = false;
  // TractionControlMedium, TractionControlFull, BrakeHelpOn, BrakingPower150,
  // BrakingPower200, BrakingPower250, AdvancedPhysicsOff, SteeringAssistanceOn.
  float m_afGripModifiers[kGripModifiers];
  CKD_OptionsRealism m_aoPresets[DB::REALISM_COUNT];
  CKD_VideoOptions m_oVideo;
  CDB_DifficultyLevel m_aoLevels[kLevels];  // rookie, amateur, professional, legend
  CKD_OLMatchOptions m_oQuickSearch;
  CKD_OLMatchOptions m_oChampSearch;
  CKD_OLMatchOptions m_oQuickRoom;
  CKD_OLChampMatchOptions m_oChampRoom;
  bool m_bChanged = false;

 private:
  void ReadGripModifiers(CKD_AbsXmlElement* element);
};
