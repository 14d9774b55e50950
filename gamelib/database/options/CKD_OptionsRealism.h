// CKD_OptionsRealism: one realism preset, the riding assists and rules a
// race runs with. The options hold six: five from the data and the one the
// player edits (Custom).
#pragma once

#include <cstdint>

#include "gamelib/files/saves/SaveObj.h"

class CKD_AbsXmlElement;

class CKD_OptionsRealism : public CKD_SaveObj {
 public:
  CKD_OptionsRealism() = default;
  CKD_OptionsRealism(const CKD_OptionsRealism& o) : CKD_SaveObj() { *this = o; }
  CKD_OptionsRealism& operator=(const CKD_OptionsRealism& o);

  void ReadXML(CKD_AbsXmlElement* element);
  void Serialize(uint16_t id) override;

  float m_fBrakingPower = 1.0f;
  bool m_bBrakingPowerAuto = true;
  bool HelpOnStart = false, BrakeHelp = false, BrakeJoin = false;
  int32_t m_iTractionControl = 0;
  bool AdvancedPhysics = false, Navigator = false, HelpOutOfTrack = false, ManualRiderMovement = false,
       SteeringAssistance = false, RiderHealth = false, BikeDamages = false, TiresWear = false, JumpStart = false,
       Rules = false, ShootLap = false, AutomaticDrive = false, DrivePath = false, SegnalationArrows = false;
  int32_t m_iDamageLevel = 0;
  const float* m_pfGripModifiers = nullptr;  // the options' grip table, not saved
};
