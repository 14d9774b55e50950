/*
 * Copies, reads and saves one realism preset. ReadXML changes only the fields its element names,
 * so the others keep their earlier values, and Serialize stores the settings but not the grip
 * table pointer. A new setting has to be added to the assignment, to the reader and to the saved
 * list, each of which names its fields one by one.
 */
#include "gamelib/database/options/CKD_OptionsRealism.h"

#include <cstdlib>
#include <initializer_list>

#include "gamelib/database/master/DBReaders.h"
#include "libs/genericlib/KDWideString.h"
#include "libs/xmllib/XmlFile.h"

// Copies the settings and leaves the CKD_SaveObj part alone; the copy constructor relies on it
// too. The grip pointer is shared, so both presets use the same table.
CKD_OptionsRealism& CKD_OptionsRealism::operator=(const CKD_OptionsRealism& o) {
  m_fBrakingPower = o.m_fBrakingPower, m_bBrakingPowerAuto = o.m_bBrakingPowerAuto;
  HelpOnStart = o.HelpOnStart, BrakeHelp = o.BrakeHelp, BrakeJoin = o.BrakeJoin;
  m_iTractionControl = o.m_iTractionControl;
  AdvancedPhysics = o.AdvancedPhysics, Navigator = o.Navigator, HelpOutOfTrack = o.HelpOutOfTrack;
  ManualRiderMovement = o.ManualRiderMovement, SteeringAssistance = o.SteeringAssistance;
  RiderHealth = o.RiderHealth, BikeDamages = o.BikeDamages, TiresWear = o.TiresWear, JumpStart = o.JumpStart;
  Rules = o.Rules, ShootLap = o.ShootLap, AutomaticDrive = o.AutomaticDrive, DrivePath = o.DrivePath;
  SegnalationArrows = o.SegnalationArrows;
  m_iDamageLevel = o.m_iDamageLevel;
  m_pfGripModifiers = o.m_pfGripModifiers;
  return *this;
}

void CKD_OptionsRealism::ReadXML(CKD_AbsXmlElement* element) {
  // Built on each call and not static, because it holds the addresses of this object's own fields.
  const struct {
    const char16_t* name;
    bool* field;
  } bools[] = {{u"HelpOnStart", &HelpOnStart},
               {u"BrakeHelp", &BrakeHelp},
               {u"BrakeJoin", &BrakeJoin},
               {u"Navigator", &Navigator},
               {u"HelpOutOfTrack", &HelpOutOfTrack},
               {u"AdvancedPhysics", &AdvancedPhysics},
               {u"ManualRiderMovement", &ManualRiderMovement},
               {u"SteeringAssistance", &SteeringAssistance},
               {u"RiderHealth", &RiderHealth},
               {u"BikeDamages", &BikeDamages},
               {u"TiresWear", &TiresWear},
               {u"JumpStart", &JumpStart},
               {u"Rules", &Rules},
               {u"ShootLap", &ShootLap},
               {u"AutomaticDrive", &AutomaticDrive},
               {u"DrivePath", &DrivePath},
               {u"SegnalationArrows", &SegnalationArrows}};
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) {
    bool done = false;
    for (const auto& b : bools)
      if (!done) done = DB::NameIs(c, b.name) && (DB::ReadBool(b.field, c, b.name), true);
    if (done || DB::ReadEnum(&m_iTractionControl, c, u"TractionControl", DB::kAssistLevelWords) ||
        DB::ReadEnum(&m_iDamageLevel, c, u"DamageMode", DB::kDamageLevelWords))
      continue;
    if (DB::NameIs(c, u"BrakingPower")) {
      const char16_t* text = DB::FirstChildText(c);
      if (text && GenericLib::KDwcsicmp(text, u"AUTO") == 0) {
        m_fBrakingPower = 1.0f;
        m_bBrakingPowerAuto = true;
      } else {
        // The data gives a percentage: 150 becomes 1.5. AUTO above gives 1.0 and sets the
        // automatic flag, which a number clears.
        m_fBrakingPower = static_cast<float>(static_cast<uint32_t>(c->GetInt(0))) / 100.0f;
        m_bBrakingPowerAuto = false;
      }
    }
  }
}

void CKD_OptionsRealism::Serialize(uint16_t) {
  // The order here is the order in the saved data and differs from that of the declarations;
  // moving a line would make existing saves read into the wrong fields.
  SerializeGReal(&m_fBrakingPower);
  SerializeGBool(&HelpOnStart);
  SerializeGBool(&BrakeHelp);
  SerializeGBool(&m_bBrakingPowerAuto);
  SerializeGBool(&BrakeJoin);
  SerializeGInt32(&m_iTractionControl);
  SerializeGInt32(&m_iDamageLevel);
  for (bool* b : {&AdvancedPhysics, &Navigator, &HelpOutOfTrack, &ManualRiderMovement, &SteeringAssistance,
                  &RiderHealth, &BikeDamages, &TiresWear, &JumpStart, &Rules, &ShootLap, &AutomaticDrive,
                  &DrivePath, &SegnalationArrows})
    SerializeGBool(b);
}
