/*
 * Shows the live state of one vehicle as text in the boxes of the telemetry movie. OnPlaceObject
 * offers each placed object to the unit labels and boxes until one binds it. While the screen is
 * wanted active and has a vehicle, OnFrame calls Refresh, which reads the physics and play
 * components, converts the values and writes them through SetNumber or SetFloat. The unit system
 * is read from the options on each refresh, so labels and numbers change together.
 */
#include "gamelib/hud/telemetry/CKD_ZOTelemetryScreen.h"

#include <cmath>
#include <initializer_list>

#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_PlayComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "libs/genericlib/KDWideFormat.h"
#include "libs/plyxplayer/ZTextEntry.h"

namespace {

// The position in each table is the index Refresh passes to Text(), so reordering the names would
// put values into the wrong fields.
const char* const kEngineTexts[4] = {"TXT_Gear", "TXT_RPM", "TXT_HP", "TXT_Torque"};
const char* const kDamageTexts[3] = {"TXT_Engine", "TXT_susp", "TXT_Brake"};
const char* const kGeneralTexts[4] = {"TXT_Throttle", "TXT_Brake", "TXT_angle", "TXT_speed"};
const char* const kSuspensionTexts[2] = {"TXT_front", "TXT_back"};
const char* const kTyreTexts[3] = {"TXT_wear", "TXT_skid", "TXT_overheating"};

constexpr float kRadPerSecToRpm = 9.54929631978034f;
constexpr float kRadToDegrees = 57.295776f;
constexpr float kKmh = 3.6f;
constexpr float kMph = 2.2374146f;
constexpr float kInchesPerCm = 0.3937f;

// Whole numbers of a float, clamped so that no value from the physics
// overflows the conversion.
int32_t Whole(float v) {
  // Only NaN differs from itself; it shows as 0. Other values lose their fraction rather than
  // being rounded: 100 rad/s is 954.9 rpm and shows 954.
  if (!(v == v)) return 0;
  if (v > 2.0e9f) return 2000000000;
  if (v < -2.0e9f) return -2000000000;
  return static_cast<int32_t>(v);
}

// NaN fails both tests and passes through, and Whole then turns it into 0.
float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

bool ImperialUnits() {
  const CDB_Options* options = CKD_HudContext::Options();
  // Imperial applies when the switch is off; without options the screen stays metric.
  return options && !options->m_oVideo.m_abSwitches[0];
}

}  // namespace

CKD_ZOTelemetryScreen::CKD_ZOTelemetryScreen()
    : CKD_ZFrameInterface("MOV_Box"),
      m_oEngine("MOV_Engine", kEngineTexts),
      m_oDamage("MOV_damage", kDamageTexts),
      m_oGeneral("MOV_general", kGeneralTexts),
      m_oSuspension("MOV_susp", kSuspensionTexts),
      m_oFrontTyre("MOV_tyres_front", kTyreTexts),
      m_oRearTyre("MOV_tyres_back", kTyreTexts) {
  ShowUnits(ImperialUnits());
}

void CKD_ZOTelemetryScreen::SetFloat(CKD_ZTextEntry& entry, float value, bool sign, int decimals) {
  // The precision has to fit the single digit at index 5 of the format.
  if (decimals < 0) decimals = 0;
  if (decimals > 9) decimals = 9;
  // "%+01.3f" with the precision digit replaced, the "+" only with a sign.
  char16_t format[8] = u"%+01.3f";
  format[5] = static_cast<char16_t>(u'0' + decimals);
  const char16_t* used = sign ? format : format + 1;
  // Without a sign the text starts one character later, so the "+" is overwritten to become the
  // "%" of "%01.3f".
  if (!sign) format[1] = u'%';
  // NaN, infinity and huge values show as zero. With the one decimal Refresh asks for, the longest
  // text, "-1000000000.0", is 13 characters and fits the buffer with its terminator.
  if (!(value == value) || std::fabs(value) > 1.0e9f) value = 0.0f;
  char16_t text[16];
  GenericLib::KD_swprintf(text, 16, used, static_cast<double>(value));
  entry.SetString(text, true);
}

void CKD_ZOTelemetryScreen::ShowUnits(bool imperial) {
  m_oSpeedUnit.SetId("MEASURE_UNITS", imperial ? 1 : 0);
  m_oLengthUnit1.SetId("TELEMETRY_UNITS", imperial ? 3 : 2);
  m_oLengthUnit2.SetId("TELEMETRY_UNITS", imperial ? 3 : 2);
}

// The first taker ends the search, so an object binds to one element at most.
bool CKD_ZOTelemetryScreen::OnPlaceObject(CKD_ZPlacedObj* object) {
  for (CVOS_ZOText* t : {&m_oSpeedUnit, &m_oLengthUnit1, &m_oLengthUnit2})
    if (t->Bind(object)) return true;
  for (CKD_ZMovieInterface* box : std::initializer_list<CKD_ZMovieInterface*>{
           &m_oEngine, &m_oDamage, &m_oGeneral, &m_oSuspension, &m_oFrontTyre, &m_oRearTyre})
    if (box->Bind(object)) return true;
  return false;
}

// An index outside the listed boxes falls back to the engine box.
CVOS_ZOText& CKD_ZOTelemetryScreen::Text(int box, int t) {
  switch (box) {
    case kDamage: return m_oDamage.Text(t);
    case kGeneral: return m_oGeneral.Text(t);
    case kSuspension: return m_oSuspension.Text(t);
    case kFrontTyre: return m_oFrontTyre.Text(t);
    case kRearTyre: return m_oRearTyre.Text(t);
    default: return m_oEngine.Text(t);
  }
}

void CKD_ZOTelemetryScreen::OnFrame(float /*dt*/) {
  if (m_poVehicle && IsActiveWish()) Refresh();
}

void CKD_ZOTelemetryScreen::Refresh() {
  CKD_PhysicsComponent* p = m_poVehicle ? m_poVehicle->Physics() : nullptr;
  if (!p) return;
  const bool imperial = ImperialUnits();
  ShowUnits(imperial);
  // The engine: gear 0 is reverse and 1 neutral.
  const int gear = p->m_Engine.m_cGear;
  // The number shown is one below the stored gear, so 2 reads as 1.
  if (gear <= 0)
    m_oEngine.Text(0).SetString(u"R", true);
  else if (gear == 1)
    m_oEngine.Text(0).SetString(u"N", true);
  else
    m_oEngine.Text(0).SetNumber(gear - 1, 0, 0);
  const float engineSpeed = p->m_Engine.m_fSpeed;
  const float torque = p->m_Engine.m_fTorque;
  m_oEngine.Text(1).SetNumber(Whole(engineSpeed * kRadPerSecToRpm), 0, 0);
  // Torque times angular speed is power in watts, and 0.00136 turns that into metric horsepower:
  // 100 Nm at 1000 rad/s gives 136.
  SetFloat(m_oEngine.Text(2), torque * 0.00136f * engineSpeed, false, 1);
  SetFloat(m_oEngine.Text(3), torque, false, 1);
  // The damage the play component keeps (percent).
  if (const CKD_PlayComponent* play = m_poVehicle->GetPlayComponent()) {
    m_oDamage.Text(0).SetNumber(Whole(play->m_pStats->m_fEngineDamage), 0, 0);
    m_oDamage.Text(1).SetNumber(Whole(play->m_pStats->m_fDamperDamage), 0, 0);
    m_oDamage.Text(2).SetNumber(Whole(play->m_pStats->m_fBrakeDamage), 0, 0);
  }
  // The rider's inputs, the lean and the speed.
  m_oGeneral.Text(0).SetNumber(Whole(p->m_fThrottle * 100.0f), 0, 0);
  m_oGeneral.Text(1).SetNumber(Whole(p->m_fFrontBrake * 100.0f), 0, 0);
  // The absolute value makes a lean to either side read alike: -0.5 rad shows 28.6.
  SetFloat(m_oGeneral.Text(2), std::fabs(p->m_State.m_fLeanAngle) * kRadToDegrees, false, 1);
  // The physics speed is in metres per second: 20 shows 72 km/h or 44 mph.
  m_oGeneral.Text(3).SetNumber(Whole(p->m_State.m_fSpeed * (imperial ? kMph : kKmh)), 0, 0);
  // The suspension travel (centimetres, or inches).
  const float scale = 100.0f * (imperial ? kInchesPerCm : 1.0f);
  // A compression of 0.05 m shows +5.0 in centimetres or +2.0 in inches.
  SetFloat(m_oSuspension.Text(0), p->Front().m_State.m_fCompression * scale, true, 1);
  SetFloat(m_oSuspension.Text(1), p->Rear().m_State.m_fCompression * scale, true, 1);
  // Each tyre: what is left of it, the grip lost to skidding and to heat.
  CKD_TelemetryBox<3>* tyres[2] = {&m_oFrontTyre, &m_oRearTyre};
  // Front and rear must stand in the same order as in tyres, since one index picks both.
  const Physics::Wheel* wheels[2] = {&p->Front(), &p->Rear()};
  for (int w = 0; w < 2; ++w) {
    const Physics::WheelState& s = wheels[w]->m_State;
    // Wear of 0.25 shows 75 left. The two grip factors count the other way: a factor of 0.75 shows
    // 25 lost.
    tyres[w]->Text(0).SetNumber(Whole(100.0f - Clamp01(s.m_fWear) * 100.0f), 0, 0);
    tyres[w]->Text(1).SetNumber(Whole(100.0f - Clamp01(s.m_fSkidGrip) * 100.0f), 0, 0);
    tyres[w]->Text(2).SetNumber(Whole(100.0f - Clamp01(s.m_fHeatGrip) * 100.0f), 0, 0);
  }
}
