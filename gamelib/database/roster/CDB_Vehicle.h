// CDB_Vehicle: one bike of "Data\DB_Vehicles.xml": its menu texts and
// textures, model, the key of its adjustable settings, the AI's damage
// values, sound script and rev-counter gauge.
#pragma once

#include <cstdint>

#include "gamelib/database/master/CDB_TextEntry.h"
#include "gamelib/database/master/SDB_Key.h"

class CKD_AbsXmlElement;

class CDB_Vehicle {
 public:
  CDB_Vehicle() = default;
  ~CDB_Vehicle();
  CDB_Vehicle(const CDB_Vehicle&) = delete;
  CDB_Vehicle& operator=(const CDB_Vehicle&) = delete;

  // One "Vehicle" element: its key attribute and children.
  void Read(CKD_AbsXmlElement* element);

  int32_t m_iIndex = -1;  // position in the list, set after loading
  CDB_TextEntry m_oTexts;
  char* m_pcTextureSet = nullptr;
  char* m_pcBrandTexture = nullptr;
  char* m_pcModel3d = nullptr;
  float m_fEnvironmentFactor = 0.f;
  char* m_pcAnimRiderClass = nullptr;
  SDB_Key m_oSettingsKey;
  int32_t m_iCondition = 0;
  int32_t m_iConditionDamage = 0;
  int32_t m_iMinDamage = 0;
  int32_t m_iMaxDamage = 0;
  char* m_pcSoundScript = nullptr;
  char* m_pcGaugeName = nullptr;
  int32_t m_iChangePoint = 0;
  int32_t m_iMaxRPM = 0;
  int32_t m_iFloorRPM = 0;
  int32_t m_iMaxAngle = 0;
  int32_t m_iFloorAngle = 0;
  SDB_Key m_oKey;
  uint32_t m_uLastId = 0;
};
