/*
 * Fills a table of game tuning values from an XML file and answers lookups on it. Load puts part
 * of the built-in defaults back, then hands each child of the document root to ReadSection, which
 * picks a branch by element name and writes matching children into the member fields. Damage
 * values are converted to metres per second and cosines once their section is read, and the anthem
 * section is rebuilt as an owned array. GetDamageConfig and GetTimeFactor combine the loaded
 * values with the options and session held by CDB_QRBDatabase, so their answers can change without
 * a new Load.
 */
#include "gamelib/database/master/CDB_GameConfig.h"

#include <cmath>

#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/master/DBArray.h"
#include "libs/xmllib/XmlFile.h"

CDB_GameConfig* CDB_GameConfig::s_poInstance = nullptr;

namespace {

struct SFloatKey {
  const char16_t* name;
  float* field;
};
struct SIntKey {
  const char16_t* name;
  int32_t* field;
};

// Tries each child against the float table, then the int table; the first reader that returns true
// ends the search, so one child fills at most one field. C++ has no zero-length arrays, so a
// caller without ints gets a one-entry table with a null name, which the k.name test skips.
template <size_t NF, size_t NI = 1>
void ReadKeys(CKD_AbsXmlElement* section, const SFloatKey (&floats)[NF], const SIntKey (&ints)[NI] = {{nullptr, nullptr}}) {
  for (CKD_AbsXmlElement* c = DB::FirstElement(section); c; c = DB::NextElement(c)) {
    bool done = false;
    for (const SFloatKey& k : floats)
      if (!done && k.name) done = DB::ReadFloat(k.field, c, k.name);
    for (const SIntKey& k : ints)
      if (!done && k.name) done = DB::ReadInt(k.field, c, k.name);
  }
}

}  // namespace

// These are file units, km/h and degrees, because Convert runs over the whole record after a
// section is read: a key the section leaves out is converted along with those it gives.
void SDB_DamageConfig::SetDefaults() {
  HiAngleCollisionSpeed = 30, BikeBikeCollisionDiffSpeed = 27, BikeBikeCollisionSideSpeed = 8;
  BikeVsFallenBikeSpeedThreshold = 10, SceneCollisionAngle = 35, BikeCollisionAngle = 50;
  BikeBikeCollisionImpulse = 1.7f, HumanMaxDamage = 100, LowSideBaseVehicleDamage = 20;
  HighSideBaseVehicleDamage = 40, VehicleDamageSpeedMultiplier = 2, LowSideBaseDriverDamage = 50;
  HighSideBaseDriverDamage = 60, DriverDamageSpeedMultiplier = 2, EngineDamageMinFraction = 0.1f;
  BrakeDamageMinFraction = 0.1f, DamperDamageMinFraction = 0.1f, VehicleMaxDamage = 100;
  OutOfTrackBaseDamage = 5, OutOfTrackDamageMult = 2, TorqueMaxDamage = 0.15f, BrakeMaxDamage = 0.15f;
  DamperMaxDamage = 0.1f, VisualSpeedThreshold = 40;
}

// Works in place, so it must run once on values still in file units; a second call on the same
// record would scale the speeds again.
void SDB_DamageConfig::Convert() {
  const float kKmhToMs = 0.2777778f;
  const float kDegToRad = 0.017453292f;
  // The default of 30 km/h becomes 30 * 0.2777778 = 8.33 m/s.
  HiAngleCollisionSpeed *= kKmhToMs;
  BikeBikeCollisionDiffSpeed *= kKmhToMs;
  BikeBikeCollisionSideSpeed *= kKmhToMs;
  BikeVsFallenBikeSpeedThreshold *= kKmhToMs;
  VisualSpeedThreshold *= kKmhToMs;
  // Angles become cosines, which compare directly with the dot product of two unit vectors. 35
  // degrees gives about 0.819 and 50 degrees about 0.643: a larger angle has a smaller cosine, so
  // comparisons turn round.
  SceneCollisionAngle = std::cos(SceneCollisionAngle * kDegToRad);
  BikeCollisionAngle = std::cos(BikeCollisionAngle * kDegToRad);
  // A multiplier of 1 means no speed effect and becomes 0; the default of 2 becomes (2 - 1) *
  // 0.012 = 0.012.
  VehicleDamageSpeedMultiplier = (VehicleDamageSpeedMultiplier - 1.0f) * 0.012f;
  DriverDamageSpeedMultiplier = (DriverDamageSpeedMultiplier - 1.0f) * 0.012f;
  // No 1 is subtracted here, unlike the two multipliers above: the default of 2 becomes 0.024, and
  // 0 is the value without effect.
  OutOfTrackDamageMult *= 0.012f;
  // The three minimum shares may not add up to more than the whole. Fractions of 0.5, 0.5 and 1.0
  // sum to 2 and become 0.25, 0.25 and 0.5; the defaults sum to 0.3 and stay as they are. The sum
  // is taken first because the divisions change its terms.
  float sum = EngineDamageMinFraction + BrakeDamageMinFraction + DamperDamageMinFraction;
  if (sum > 1.0f) {
    EngineDamageMinFraction /= sum;
    BrakeDamageMinFraction /= sum;
    DamperDamageMinFraction /= sum;
  }
}

CDB_GameConfig::CDB_GameConfig() {
  // The sections after these get their defaults in the constructor alone, so on a repeated Load a
  // key missing from the file keeps its current value there.
  ResetSections1To5();
  CurveSignGreenOffset = -20, CurveSignYellowOffset = 0, CurveSignRedOffset = 20, CurveSignScaleFactor = 1.0f;
  AccelerateTimeFactor = 10.0f, QualificationTime = 3600.0f, SuperpoleTime = 720.0f;
  fSplineThreshOk = 2.0f, fSplineThreshKO = 4.0f;
  SplineColorOK = {255, 0, 255, 0};
  SplineColorKO = {255, 255, 0, 0};
  fSplineWidth = 0.5f, fSplineTrackOffset = 0.1f;
  iOffTreshold = 6, iLowTreshold = 2, iDefaultLevel = 1;
  m_bEnabled = true;
  m_fLimiterTreshold = 0.2f, m_fMinCompression = 0.4f, m_fMaxCompression = 0.25f;
  m_fLimitDistSlope = 12.0f, m_fMinDistSlope = 4.0f, m_fSlopeBoost = 0.5f;
  fPauseMusicAttenuator = 0.5f;
  // The object constructed last is the one Instance returns.
  s_poInstance = this;
}

CDB_GameConfig::~CDB_GameConfig() {
  // Destroying an older object must not unregister a newer one, hence the comparison.
  if (s_poInstance == this) s_poInstance = nullptr;
  DB::DeleteArray(m_poAnthems);
  m_uAnthemCount = 0;
  DB::FreeString(HumanPath);
  DB::FreeString(AIPath);
}

void CDB_GameConfig::ResetSections1To5() {
  StartDist = 300.0f, AutoDriveTime = 2.0f;
  WheelieThreshold = 0.35f, StoppieThreshold = 0.35f, PowerSlideThreshold = 1.3f, LeadingThreshold = 1.0f;
  DraftingThreshold = 1.0f, OvertakeValid = 0.0f, HeadToHead_seconds = 1.0f;
  // Puts the records back into file units. Without this, a second Load would run Convert again
  // over already converted values for keys the section leaves out.
  for (SDB_DamageConfig& d : m_aDamage) d.SetDefaults();
  // The black times are held in milliseconds although the file gives seconds, so 2000 here equals
  // 2.0 in the file.
  BeforeEventTime = 3.0f, AfterEventTime = 3.0f, MaxBlackTime = 2000, AfterBlackTime = 3000;
  NumberOfItems = 20, MaxNumberOfItems = 60, FallRepeat = 2, OvertakeRepeat = 1, SkidRepeat = 1;
  WheelieRepeat = 1, StartEndRepeat = 1, FallScore = 10, OvertakeScore = 8, SkidScore = 5, WheelieScore = 3;
  HumanBonus = 10, EndRaceTimeAfterFinish = 30.0f, BlackFadeInHighlights = 0.5f;
  YellowFlagDuration = 0, YellowFlagDelay = 0, YellowFlagDistanceFront = 0, YellowFlagDistanceBack = 0;
  BlueFlagDistance = 0, GreenFlagDuration = 0, BWFlagDuration = 0, CutTimeTreshold = 1.0f;
}

bool CDB_GameConfig::Load(const char* path) {
  // The reset comes before the document is opened, so a failed Load also discards the values an
  // earlier Load gave these sections.
  ResetSections1To5();
  DB::FreeString(HumanPath);
  DB::FreeString(AIPath);
  CKD_AbsXmlDoc* doc = DB::OpenDocument(path);
  if (!doc) return false;
  for (CKD_AbsXmlElement* c = DB::FirstElement(DB::RootOf(doc)); c; c = DB::NextElement(c)) ReadSection(c);
  DB::CloseDocument(doc);
  return true;
}

// Sections are told apart by name, so their order in the file does not matter, and an element with
// an unknown name is ignored.
void CDB_GameConfig::ReadSection(CKD_AbsXmlElement* s) {
  if (DB::NameIs(s, u"TimeAttack")) {
    ReadKeys(s, {{u"StartDist", &StartDist}, {u"AutoDriveTime", &AutoDriveTime}});
  } else if (DB::NameIs(s, u"Threshold")) {
    ReadKeys(s, {{u"WheelieThreshold", &WheelieThreshold},
                 {u"StoppieThreshold", &StoppieThreshold},
                 {u"PowerSlideThreshold", &PowerSlideThreshold},
                 {u"LeadingThreshold", &LeadingThreshold},
                 {u"DraftingThreshold", &DraftingThreshold},
                 {u"OvertakeValid", &OvertakeValid},
                 {u"HeadToHead_seconds", &HeadToHead_seconds}});
  } else if (DB::NameIs(s, u"DamageEasy") || DB::NameIs(s, u"DamageNormal") || DB::NameIs(s, u"DamageHard")) {
    // The section's own name selects the record: its position in the word table is the index into
    // m_aDamage, so it has to stay within 0 to 2.
    int32_t level = 0;
    DB::FindEnumWord(DB::kDamageLevelWords, s->GetNameW(), &level);
    SDB_DamageConfig& d = m_aDamage[level];
    ReadKeys(s, {{u"HiAngleCollisionSpeed", &d.HiAngleCollisionSpeed},
                 {u"BikeBikeCollisionDiffSpeed", &d.BikeBikeCollisionDiffSpeed},
                 {u"BikeBikeCollisionSideSpeed", &d.BikeBikeCollisionSideSpeed},
                 {u"BikeVsFallenBikeSpeedThreshold", &d.BikeVsFallenBikeSpeedThreshold},
                 {u"SceneCollisionAngle", &d.SceneCollisionAngle},
                 {u"BikeCollisionAngle", &d.BikeCollisionAngle},
                 {u"BikeBikeCollisionImpulse", &d.BikeBikeCollisionImpulse},
                 {u"HumanMaxDamage", &d.HumanMaxDamage},
                 {u"LowSideBaseVehicleDamage", &d.LowSideBaseVehicleDamage},
                 {u"HighSideBaseVehicleDamage", &d.HighSideBaseVehicleDamage},
                 {u"VehicleDamageSpeedMultiplier", &d.VehicleDamageSpeedMultiplier},
                 {u"LowSideBaseDriverDamage", &d.LowSideBaseDriverDamage},
                 {u"HighSideBaseDriverDamage", &d.HighSideBaseDriverDamage},
                 {u"DriverDamageSpeedMultiplier", &d.DriverDamageSpeedMultiplier},
                 {u"EngineDamageMinFraction", &d.EngineDamageMinFraction},
                 {u"BrakeDamageMinFraction", &d.BrakeDamageMinFraction},
                 {u"DamperDamageMinFraction", &d.DamperDamageMinFraction},
                 {u"VehicleMaxDamage", &d.VehicleMaxDamage},
                 {u"OutOfTrackBaseDamage", &d.OutOfTrackBaseDamage},
                 {u"OutOfTrackDamageMult", &d.OutOfTrackDamageMult},
                 {u"TorqueMaxDamage", &d.TorqueMaxDamage},
                 {u"BrakeMaxDamage", &d.BrakeMaxDamage},
                 {u"DamperMaxDamage", &d.DamperMaxDamage},
                 {u"VisualSpeedThreshold", &d.VisualSpeedThreshold}});
    // Must follow the reading of all children, since it works on the complete record and the
    // fraction check needs all three fractions.
    d.Convert();
  } else if (DB::NameIs(s, u"Highlights")) {
    ReadKeys(s,
             {{u"BeforeEventTime", &BeforeEventTime},
              {u"AfterEventTime", &AfterEventTime},
              {u"EndRaceTimeAfterFinish", &EndRaceTimeAfterFinish},
              {u"BlackFadeInHighlights", &BlackFadeInHighlights}},
             {{u"NumberOfItems", &NumberOfItems},
              {u"MaxNumberOfItems", &MaxNumberOfItems},
              {u"FallRepeat", &FallRepeat},
              {u"OvertakeRepeat", &OvertakeRepeat},
              {u"SkidRepeat", &SkidRepeat},
              {u"WheelieRepeat", &WheelieRepeat},
              {u"StartEndRepeat", &StartEndRepeat},
              {u"FallScore", &FallScore},
              {u"OvertakeScore", &OvertakeScore},
              {u"SkidScore", &SkidScore},
              {u"WheelieScore", &WheelieScore},
              {u"HumanBonus", &HumanBonus}});
    // Seconds in the file, milliseconds in the record; a value beyond the
    // 32-bit range is held at its end instead of overflowing.
    auto ms = [](float seconds) {
      // The product is taken in double because a float cannot hold 2147483647 exactly, which would
      // blur the range tests.
      double v = static_cast<double>(seconds) * 1000.0;
      // Written as a negated comparison so that NaN, which fails every ordered comparison, also
      // ends here and never reaches the cast.
      if (!(v > -2147483648.0)) return INT32_MIN;
      if (v > 2147483647.0) return INT32_MAX;
      // The cast drops the fraction: 2.5 seconds gives 2500, and 0.0015 seconds gives 1.
      return static_cast<int32_t>(v);
    };
    // The black times get their own pass because ReadKeys stores a number as read and has no place
    // for the conversion to milliseconds.
    for (CKD_AbsXmlElement* c = DB::FirstElement(s); c; c = DB::NextElement(c)) {
      float seconds = 0.0f;
      if (DB::ReadFloat(&seconds, c, u"MaxBlackTime")) MaxBlackTime = ms(seconds);
      if (DB::ReadFloat(&seconds, c, u"AfterBlackTime")) AfterBlackTime = ms(seconds);
    }
  } else if (DB::NameIs(s, u"Flags")) {
    ReadKeys(s, {{u"YellowFlagDuration", &YellowFlagDuration},
                 {u"YellowFlagDelay", &YellowFlagDelay},
                 {u"YellowFlagDistanceFront", &YellowFlagDistanceFront},
                 {u"YellowFlagDistanceBack", &YellowFlagDistanceBack},
                 {u"BlueFlagDistance", &BlueFlagDistance},
                 {u"GreenFlagDuration", &GreenFlagDuration},
                 {u"BWFlagDuration", &BWFlagDuration},
                 {u"CutTimeTreshold", &CutTimeTreshold}});
  } else if (DB::NameIs(s, u"OverprintConfig")) {
    ReadKeys(s, {{u"CurveSignScaleFactor", &CurveSignScaleFactor}},
             {{u"CurveSignGreenOffset", &CurveSignGreenOffset},
              {u"CurveSignYellowOffset", &CurveSignYellowOffset},
              {u"CurveSignRedOffset", &CurveSignRedOffset}});
  } else if (DB::NameIs(s, u"PhysicsConfig")) {
    // The || chain stops at the first reader that returns true, so AIPath is tried only when the
    // child was not taken as HumanPath.
    for (CKD_AbsXmlElement* c = DB::FirstElement(s); c; c = DB::NextElement(c))
      DB::ReadString(&HumanPath, c, u"HumanPath") || DB::ReadString(&AIPath, c, u"AIPath");
  } else if (DB::NameIs(s, u"RaceWeekEnd")) {
    ReadKeys(s, {{u"AccelerateTimeFactor", &AccelerateTimeFactor},
                 {u"QualificationTime", &QualificationTime},
                 {u"SuperpoleTime", &SuperpoleTime}});
  } else if (DB::NameIs(s, u"SplineProperties")) {
    // This section mixes floats with colours, which ReadKeys has no table for, so the readers are
    // chained by hand; the first that returns true ends the chain for that child.
    for (CKD_AbsXmlElement* c = DB::FirstElement(s); c; c = DB::NextElement(c)) {
      DB::ReadFloat(&fSplineThreshOk, c, u"fSplineThreshOk") || DB::ReadFloat(&fSplineThreshKO, c, u"fSplineThreshKO") ||
          DB::ReadColour(&SplineColorOK, c, u"SplineColorOK") || DB::ReadColour(&SplineColorKO, c, u"SplineColorKO") ||
          DB::ReadFloat(&fSplineWidth, c, u"fSplineWidth") ||
          DB::ReadFloat(&fSplineTrackOffset, c, u"fSplineTrackOffset");
    }
  } else if (DB::NameIs(s, u"CrowdProperties")) {
    // The float table has no default argument, so a section of ints alone passes one null-named
    // entry, which is skipped.
    ReadKeys(s, {{nullptr, nullptr}},
             {{u"iOffTreshold", &iOffTreshold}, {u"iLowTreshold", &iLowTreshold}, {u"iDefaultLevel", &iDefaultLevel}});
  } else if (DB::NameIs(s, u"AudioCompressorProperties")) {
    // ReadKeys has no table for bools, so the switch is read in a separate pass over the same
    // children.
    for (CKD_AbsXmlElement* c = DB::FirstElement(s); c; c = DB::NextElement(c)) DB::ReadBool(&m_bEnabled, c, u"m_bEnabled");
    ReadKeys(s, {{u"m_fLimiterTreshold", &m_fLimiterTreshold},
                 {u"m_fMinCompression", &m_fMinCompression},
                 {u"m_fMaxCompression", &m_fMaxCompression},
                 {u"m_fLimitDistSlope", &m_fLimitDistSlope},
                 {u"m_fMinDistSlope", &m_fMinDistSlope},
                 {u"m_fSlopeBoost", &m_fSlopeBoost}});
  } else if (DB::NameIs(s, u"PauseStreamProperties")) {
    ReadKeys(s, {{u"fPauseMusicAttenuator", &fPauseMusicAttenuator}});
  } else if (DB::NameIs(s, u"AnthemMap")) {
    ReadAnthemMap(s);
  }
}

// Works in two passes: the first counts the Country children to size the array, the second fills
// it.
void CDB_GameConfig::ReadAnthemMap(CKD_AbsXmlElement* section) {
  uint32_t count = 0;
  for (CKD_AbsXmlElement* c = DB::FirstElement(section); c; c = DB::NextElement(c))
    if (DB::NameIs(c, u"Country")) ++count;
  // A second section replaces the first; its array is freed, not leaked.
  DB::DeleteArray(m_poAnthems);
  // Zeroed before the allocation, so that if it fails FindAnthem sees an empty map instead of a
  // count without an array.
  m_uAnthemCount = 0;
  m_poAnthems = DB::NewArray<SDB_AnthemEntry>(count);
  if (!m_poAnthems) return;
  m_uAnthemCount = count;
  uint32_t i = 0;
  // The index moves on for Country children alone, so other elements leave no gaps: Country,
  // something else, Country fills slots 0 and 1.
  for (CKD_AbsXmlElement* c = DB::FirstElement(section); c && i < count; c = DB::NextElement(c)) {
    if (!DB::NameIs(c, u"Country")) continue;
    m_poAnthems[i].m_iStreamIndex = DB::AttributeInt(c, u"stream_index");
    // The country is stored as the integer key of its text, which lets FindAnthem compare integers
    // instead of strings.
    m_poAnthems[i].m_iCountry = DB::TextKey(DB::AttributeOrEmpty(c, u"entry"));
    ++i;
  }
}

// The level is looked up on each call, so a changed preset takes effect without reloading. Without
// a database or options the first record is returned.
const SDB_DamageConfig& CDB_GameConfig::GetDamageConfig() const {
  int32_t level = 0;
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  if (db && db->m_poOptions) level = db->m_poOptions->ChosenPreset().m_iDamageLevel;
  // Keeps the index inside the three records; a level outside 0 to 2 falls back to the first.
  if (level < 0 || level > 2) level = 0;
  return m_aDamage[level];
}

float CDB_GameConfig::GetTimeFactor() const {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  int32_t session = db ? db->m_eRaceSession : 0;
  // The range test relies on the superpole sessions having consecutive enum values; a session
  // placed between them would get the superpole factor too.
  return session >= DB::SUPERPOLE_1 && session <= DB::SUPERPOLE_3 ? SuperpoleTime : AccelerateTimeFactor;
}

// Searches linearly, so the first of several entries for one country wins, and null means no
// match. The pointer leads into the owned array and dies when an anthem section is read again or
// the object is destroyed.
const SDB_AnthemEntry* CDB_GameConfig::FindAnthem(int32_t countryKey) const {
  for (uint32_t i = 0; i < m_uAnthemCount; ++i)
    if (m_poAnthems[i].m_iCountry == countryKey) return &m_poAnthems[i];
  return nullptr;
}
