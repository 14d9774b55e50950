/*
 * Turns a realism preset into the aid block of a vehicle entry and fits tyre compounds to the
 * weather. The player's block follows the preset's aids while a computer rider's is mostly fixed,
 * yet both take their grip factor from the same sum over the preset. Both builders leave the
 * compounds at 0, so ValidateTyreCompounds has to run after the compounds are chosen.
 */
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"

#include <cstring>

#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/roster/CDB_Vehicle.h"
#include "gamelib/database/roster/CDB_VehicleSettingsMng.h"
#include "gamelib/database/options/CKD_OptionsRealism.h"
#include "gamelib/database/master/DBRegistry.h"

namespace {

// The AI grip modifiers of the options, in their table order.
enum EAidGripModifier {
  GRIP_TRACTION_MEDIUM = 0,
  GRIP_TRACTION_FULL,
  GRIP_BRAKE_HELP_ON,
  GRIP_BRAKING_150,
  GRIP_BRAKING_200,
  GRIP_BRAKING_250,
  GRIP_ADVANCED_PHYSICS_OFF,
  GRIP_STEERING_ASSISTANCE_ON,
};
// Traction control levels of a preset.
enum { AID_TRACTION_OFF = 0, AID_TRACTION_MEDIUM = 1, AID_TRACTION_FULL = 2 };

// A compound of the other weather is replaced, not mapped to a similar one: 1 becomes 4 in the
// wet, 3 becomes 0 in the dry.
int32_t ValidTyreCompound(int32_t c, bool wet) {
  if (wet) return c == DB::INTERMEDIATE || c == DB::WET ? c : DB::WET;
  return c >= DB::DRY_SOFT && c <= DB::DRY_HARD ? c : DB::DRY_SOFT;
}

}  // namespace

float GripSumOf(const CKD_OptionsRealism& preset) {
  const float* g = preset.m_pfGripModifiers;
  if (!g) return 0.f;
  float sum = 0.f;
  if (preset.m_iTractionControl == AID_TRACTION_MEDIUM) sum += g[GRIP_TRACTION_MEDIUM];
  if (preset.m_iTractionControl == AID_TRACTION_FULL) sum += g[GRIP_TRACTION_FULL];
  if (preset.m_bBrakingPowerAuto) sum += g[GRIP_BRAKE_HELP_ON];
  float power = preset.m_fBrakingPower;
  // The power is sorted into bands around 1.5, 2 and 2.5, so a float slightly off a step still
  // finds its modifier: 1.6 takes the 150 one, 1.75 already the 200 one, and 1.25 or less adds
  // nothing.
  if (power > 1.25f) {
    if (power < 1.75f)
      sum += g[GRIP_BRAKING_150];
    else if (power < 2.25f)
      sum += g[GRIP_BRAKING_200];
    else
      sum += g[GRIP_BRAKING_250];
  }
  if (!preset.AdvancedPhysics) sum += g[GRIP_ADVANCED_PHYSICS_OFF];
  if (preset.SteeringAssistance) sum += g[GRIP_STEERING_ASSISTANCE_ON];
  return sum;
}

SKD_AidBlock SKD_AidBlock::ForPlayer(const CKD_OptionsRealism& p) {
  SKD_AidBlock a{};
  a.m_bAutomaticDrive = p.AutomaticDrive;
  a.m_bBrakeHelp = p.BrakeHelp;
  a.m_bBrakeJoin = p.BrakeJoin;
  // Stored inverted: manual movement on in the preset leaves the assist off.
  a.m_bManualRiderMovementInverted = !p.ManualRiderMovement;
  a.m_bSteeringAssistance = p.SteeringAssistance;
  a.m_bTyreWear = p.TiresWear;
  a.m_bJumpStartInverted = !p.JumpStart;
  a.m_bHelpOnStart = p.HelpOnStart;
  a.m_bShootLap = p.ShootLap;
  a.m_bBrakingPowerAuto = p.m_bBrakingPowerAuto;
  // Under automatic braking power the preset's own figure is ignored and 1 goes in.
  a.m_fBrakingPower = p.m_bBrakingPowerAuto ? 1.f : p.m_fBrakingPower;
  a.m_bHelpOutOfTrack = p.HelpOutOfTrack;
  a.m_bAdvancedPhysics = p.AdvancedPhysics;
  a.m_iTractionControl = p.m_iTractionControl;
  a.m_uFlags = (p.RiderHealth ? RIDER_HEALTH : 0u) | (p.BikeDamages ? BIKE_DAMAGES : 0u);
  a.m_fGripFactor = GripSumOf(p);
  return a;
}

// Of the preset, just tyre wear and the grip sum reach a computer rider. Rider health is set and
// bike damages left out whatever the preset says.
SKD_AidBlock SKD_AidBlock::ForComputer(const CKD_OptionsRealism& p) {
  SKD_AidBlock a{};
  a.m_bAutomaticDrive = a.m_bHelpOnStart = a.m_bShootLap = 1;
  a.m_fBrakingPower = 1.f;
  a.m_iTractionControl = AID_TRACTION_OFF;
  a.m_bTyreWear = p.TiresWear;
  a.m_uFlags = RIDER_HEALTH;
  a.m_fGripFactor = GripSumOf(p);
  return a;
}

SKD_VehicleEntry::SKD_VehicleEntry()
    : m_poPilot(nullptr),
      m_poTeam(nullptr),
      m_poVehicle(nullptr),
      m_pOnlinePlayer(nullptr),
      m_oAids{},
      m_poSettings(nullptr),
      m_uFlags(0),
      m_oTime{} {}

void SKD_VehicleEntry::ValidateTyreCompounds(bool wet) {
  m_oAids.m_iFrontTyre = ValidTyreCompound(m_oAids.m_iFrontTyre, wet);
  m_oAids.m_iRearTyre = ValidTyreCompound(m_oAids.m_iRearTyre, wet);
  auto* list = static_cast<CDB_VehicleSettingsMng*>(DB::GetManager(DB::SLOT_BIKE_SETTINGS));
  // The settings are looked up by the bike's key, not taken from m_poSettings; without a list, a
  // bike or a match the aid block alone is corrected.
  CDB_VehicleSettings* s = list && m_poVehicle ? list->FindById(m_poVehicle->m_oSettingsKey) : nullptr;
  if (!s) return;
  // This writes to the list's own record, so the change outlasts the race entry.
  s->m_oTyres.m_iFront = ValidTyreCompound(s->m_oTyres.m_iFront, wet);
  s->m_oTyres.m_iRear = ValidTyreCompound(s->m_oTyres.m_iRear, wet);
}
