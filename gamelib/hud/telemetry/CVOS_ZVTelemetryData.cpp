/*
 * Compares one or two recorded laps at a single distance, the centre of the speed graph's window.
 * The constructor loads the laps, settles units and look, builds the graphs and the track map,
 * then fills the texts for distance 0. After that Update polls the graph's centre, and when it has
 * moved or a bar still waits for its clip, ShowAt samples the laps there and ShowLap writes the
 * values. ViewRegisterObj ties the movie's objects to the widgets as they are placed, so values
 * may be set before their clips exist.
 */
#include "gamelib/hud/telemetry/CVOS_ZVTelemetryData.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/telemetry/CDB_TelemetryMng.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/roster/CDB_Vehicle.h"
#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/telemetry/CKD_TelemetryExport.h"
#include "gamelib/hud/gadgets/CKD_ZOGORemainingTime.h"
#include "gamelib/hud/telemetry/CKD_ZOTelemetryAccelBrakeGraph.h"
#include "gamelib/hud/telemetry/CKD_ZOTelemetrySpeedGraph.h"
#include "gamelib/hud/gadgets/HudClip.h"
#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTextDictionary.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/xmllib/XmlStrings.h"

namespace {

// The constructor walks this table by index, so its order must match the enum below and its length
// kParts. SetLook switches the four clips the enum names.
const char* const kTelemetryPartNames[] = {"MOV_sf_end_SP",     "MOV_sf_end_MP",       "MOV_slot3",
                                           "MOV_accbrake_line", "MOV_bar_telemetry_R", "MOV_bar_telemetry_F"};
enum { kSfEndSingle = 0, kSfEndMulti, kSlot3, kAccBrakeLine };

// Fixed-point text with "." whatever the locale; no decimals rounds.
void TelemetryShowNumber(CKD_ZTextEntry& entry, float value, int decimals) {
  char buffer[32];
  // A non-finite value shows as 0. So does one too long for the buffer, where to_chars fails: a
  // float near 3e38 needs 39 digits.
  if (!std::isfinite(value)) value = 0.0f;
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  char16_t wide[32];
  size_t n = 0;
  if (r.ec == std::errc())
    for (const char* p = buffer; p < r.ptr && n + 1 < sizeof wide / sizeof wide[0]; ++p) wide[n++] = char16_t(*p);
  else
    wide[n++] = u'0';
  wide[n] = 0;
  entry.SetString(wide, true);
}

// A map name from data reaches the file system only when plain.
std::string TelemetryMapName(const CDB_Track* track) {
  // A null track or name gives an empty string. A name with any other character, such as a dot or
  // a path separator, or with more than 47 characters is rejected whole, not shortened.
  const char* name = track ? track->m_pcMapName : nullptr;
  std::string out;
  for (size_t i = 0; name && name[i]; ++i) {
    const char c = name[i];
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!plain || i >= 47) return std::string();
    out += c;
  }
  return out;
}

bool TelemetryNamed(CKD_ZPlacedObj* object, const char* name) {
  return object && object->GetName() && ZEqualNoCase(object->GetName(), name);
}

}  // namespace

int32_t CVOS_ZVTelemetryData::SuspensionFrame(int t) {
  // The bar runs backwards in steps of two centimetres: travel 12 gives frame 0, 5 gives 7 / 2 =
  // 3, 0 gives 6 and -13 gives 25 / 2 = 12. The two tests keep the result within 0 to 12, as -14
  // would give 13.
  if (t < -13) return 12;
  if (t >= 13) return 0;
  return (12 - t) / 2;
}

CVOS_ZVTelemetryData::CVOS_ZVTelemetryData(CKD_ZFlashFile* movie)
    : CVOS_ZView(movie), m_poManager(CDB_TelemetryMng::GetInstance()) {
  // The laps, sorted by distance with the unused records last.
  uint32_t count = 0;
  const SDB_TelemetrySample* a = m_poManager->GetSamplesA(&count);
  m_oLapA.Load(a, count);
  const SDB_TelemetrySample* b = m_poManager->GetSamplesB(&count);
  // A time of exactly -1 means the manager holds no comparison lap. Lap B then stays unloaded, and
  // later code tests m_bLapB before using it.
  m_bLapB = m_poManager->m_fTimeB != -1.0f;
  if (m_bLapB) m_oLapB.Load(b, count);
  // The last used sample is the farthest, and the longer lap sets the length for every graph: laps
  // ending at 4500 m and 4512 m are both drawn for 4512.
  for (const CKD_TelemetryLap* lap : {&m_oLapA, &m_oLapB})
    if (lap->GetUsedCount() && CKD_TelemetryLap::Distance(lap->GetSample(lap->GetUsedCount() - 1)) > m_fLapLength)
      m_fLapLength = CKD_TelemetryLap::Distance(lap->GetSample(lap->GetUsedCount() - 1));
  // The HUD context's options come first, then the global record. With neither, the page stays
  // metric.
  CDB_Options* options = CKD_HudContext::Options() ? CKD_HudContext::Options() : CDB_Options::Instance();
  m_bImperial = options && !options->m_oVideo.m_abSwitches[0];

  // The graphs take the laps and the length as they are now, so loading must be finished here.
  // Without a lap B, m_apAccelBrake[1] stays null.
  m_poSpeedGraph.reset(new CKD_ZOTelemetrySpeedGraph("IMG_GRAPH", m_oLapA, m_bLapB ? &m_oLapB : nullptr, m_fLapLength));
  if (m_bLapB) {
    m_apAccelBrake[0].reset(new CKD_ZOTelemetryAccelBrakeGraph("IMG_accbrake_A", false, m_oLapA, m_fLapLength));
    m_apAccelBrake[1].reset(new CKD_ZOTelemetryAccelBrakeGraph("IMG_accbrake_B", true, m_oLapB, m_fLapLength));
  } else {
    m_apAccelBrake[0].reset(new CKD_ZOTelemetryAccelBrakeGraph("IMG_accbrake_SP", false, m_oLapA, m_fLapLength));
  }

  for (int i = 0; i < 2; ++i) {
    SLapDisplay& lap = m_aoLaps[i];
    const char letter = i ? 'B' : 'A';
    char name[32];
    std::snprintf(name, sizeof name, "MOV_slot%d", i + 1);
    lap.slot.SetName(name);
    // Both laps use the same member names, such as TXT_gear, and differ by the slot they are
    // linked under. The speed boxes lie outside the slots, so their names carry the lap's letter.
    CKD_ZCallbackInterface* members[] = {&lap.position, &lap.positionUnit, &lap.gear,    &lap.rpm,      &lap.needle,
                                         &lap.lean,     &lap.power,        &lap.torque,  &lap.timeClip, &lap.rear,
                                         &lap.rearUnit, &lap.front,        &lap.frontUnit, &lap.rearBar, &lap.frontBar};
    for (CKD_ZCallbackInterface* m : members) lap.slot.Link(m);
    lap.timeClip.Link(&lap.time);
    std::snprintf(name, sizeof name, "MOV_speed_%c", letter);
    lap.speedClip.SetName(name);
    std::snprintf(name, sizeof name, "TXT_speed_%c_value", letter);
    lap.speed.SetName(name);
    std::snprintf(name, sizeof name, "TXT_speed_%c_unit", letter);
    lap.speedUnit.SetName(name);
    lap.speedClip.Link(&lap.speed);
    lap.speedClip.Link(&lap.speedUnit);
    lap.positionUnit.SetId("TELEMETRY_UNITS", m_bImperial ? 1 : 0);
    lap.rearUnit.SetId("TELEMETRY_UNITS", m_bImperial ? 3 : 2);
    lap.frontUnit.SetId("TELEMETRY_UNITS", m_bImperial ? 3 : 2);
    lap.speedUnit.SetId("MEASURE_UNITS", m_bImperial ? 1 : 0);
  }
  for (int i = 0; i < kParts; ++i) m_aoParts[i].SetName(kTelemetryPartNames[i]);

  // The names of the recorded track and team, and the team's bike.
  const CDB_Track* track = m_poManager->GetRecordedTrack();
  const CDB_Pilot* rider = m_poManager->GetRecordedPilot();
  const CDB_Team* team = rider ? rider->m_poTeam : nullptr;
  if (track)
    KD_ShowDbText(m_oTrackName, track->m_oTitle, 0);
  else
    m_oTrackName.SetId("EMPTY_STRING", 1);
  if (team)
    KD_ShowDbText(m_oTeamName, team->m_oTexts, 0);
  else
    m_oTeamName.SetId("EMPTY_STRING", 1);
  if (movie) movie->AddTextureLibrary("IconsBikeName.lib", true);
  const CDB_Vehicle* bike = team ? team->m_poVehicle : nullptr;
  m_oBikeLogo.Show(bike ? bike->m_pcBrandTexture : nullptr);

  m_poRemainingTime.reset(new CKD_ZOGORemainingTime("MOV_rem_time"));
  m_poRemainingTime->SetActive(false);
  const std::string map = TelemetryMapName(track);
  m_poTrackMap.reset(new CKD_ZOGOTrackMap(map.empty() ? nullptr : map.c_str()));
  // The map gets the address of m_oCursor, which ShowAt rewrites in place; it is not called again
  // when the cursor moves.
  m_poTrackMap->SetTelemetryCursor(&m_oCursor);

  Title().SetId("TELEMETRY_COMPARE", 0);
  m_oAdvice.SetId("TELEMETRY_ADVICE", 0);
  PcButton(kConfirm).SetEnabled(true);
  PcButton(kBack).SetEnabled(true);
  PcButton(kExtra1).SetEnabled(true);
  PcButton(kExtra2).SetEnabled(true);
  SetLook();
  // The graph's window starts centred on 0, so the first Update repeats this only if a bar is
  // pending. No object is bound yet, so a bar cannot take its frame here.
  if (ShowAt(0.0f)) m_fShownAt = 0.0f;
}

// Defined here because the header only forward-declares some of the classes held by unique_ptr,
// and deleting them needs the full types.
CVOS_ZVTelemetryData::~CVOS_ZVTelemetryData() = default;

CKD_ZMovieInterface& CVOS_ZVTelemetryData::Part(const char* name) {
  for (CKD_ZMovieInterface& p : m_aoParts)
    if (ZEqualNoCase(p.GetName(), name)) return p;
  static CKD_ZMovieInterface none;
  return none;
}

void CVOS_ZVTelemetryData::SetLook() {
  // Lap A's slot and speed box are left alone, as both looks use them. m_bLapB must be settled
  // before this call.
  const bool multi = m_bLapB;
  m_aoParts[kSfEndSingle].SetActive(!multi);
  m_aoParts[kSlot3].SetActive(!multi);
  m_aoParts[kSfEndMulti].SetActive(multi);
  m_aoParts[kAccBrakeLine].SetActive(multi);
  m_aoLaps[1].slot.SetActive(multi);
  m_aoLaps[1].speedClip.SetActive(multi);
}

float CVOS_ZVTelemetryData::GetCursor() const {
  return m_poSpeedGraph->GetCentreX();
}

void CVOS_ZVTelemetryData::ShowLap(SLapDisplay& lap, const SDB_TelemetrySample& s) {
  using L = CKD_TelemetryLap;
  // Distance and speed are divided, so 914.4 m shows as 1000 yards and 160.9 km/h as 100 mph. The
  // travel below is multiplied: 10 cm shows as 3.937 inches.
  const float distance = m_bImperial ? L::Distance(s) / kMetresPerYard : L::Distance(s);
  const float speed = m_bImperial ? L::Speed(s) / kKmPerMile : L::Speed(s);
  TelemetryShowNumber(lap.position, distance, 0);
  TelemetryShowNumber(lap.speed, speed, 0);
  TelemetryShowNumber(lap.gear, static_cast<float>(L::Gear(s) < 0 ? 0 : L::Gear(s)), 0);
  TelemetryShowNumber(lap.rpm, static_cast<float>(L::Rpm(s)), 0);
  TelemetryShowNumber(lap.lean, static_cast<float>(L::Lean(s)), 0);
  lap.needle.SetRotation(static_cast<float>(L::Lean(s)));
  TelemetryShowNumber(lap.power, L::Power(s), 1);
  TelemetryShowNumber(lap.torque, L::Torque(s), 1);
  lap.time.FormatTime(L::Time(s) < 0.0f ? 0.0f : L::Time(s), 14, u"' .");
  const int travel[2] = {L::RearTravel(s), L::FrontTravel(s)};
  CVOS_ZOText* texts[2] = {&lap.rear, &lap.front};
  CKD_ZMovieInterface* bars[2] = {&lap.rearBar, &lap.frontBar};
  int32_t* frames[2] = {&lap.rearFrame, &lap.frontFrame};
  for (int k = 0; k < 2; ++k) {
    if (m_bImperial)
      TelemetryShowNumber(*texts[k], static_cast<float>(travel[k]) * kInchesPerCm, 3);
    else
      TelemetryShowNumber(*texts[k], static_cast<float>(travel[k]), 0);
    const int32_t frame = SuspensionFrame(travel[k]);
    if (frame == *frames[k]) continue;
    // The frame is recorded only when the clip took it. After a failure the old value stays, so
    // the next call tries again, and the pending flag makes Update ask for that even if the cursor
    // rests.
    if (KD_HudGoToFrame(bars[k]->GetPlacedObj(), frame))
      *frames[k] = frame;
    else
      m_bBarsPending = true;  // its clip is not placed yet
  }
}

bool CVOS_ZVTelemetryData::ShowAt(float d) {
  if (d < 0.0f) return false;
  // Cleared before either lap is shown, since ShowLap may set it for both; clearing it later would
  // lose a failed bar.
  m_bBarsPending = false;
  SDB_TelemetrySample s;
  // A lap that yields no sample keeps its previous values, and the distance still counts as shown.
  // The map's cursor follows lap A and is read before s is reused for lap B.
  if (m_oLapA.Sample(d, &s)) {
    ShowLap(m_aoLaps[0], s);
    const SDB_Vector p = m_poManager->GetTelemetrySamplePosition(&s);
    const SDB_Vector t = m_poManager->GetTelemetrySampleDirection(&s);
    m_oCursor.position = ORV::GVector3(p.x, p.y, p.z);
    // A zero vector has no direction, so the last usable tangent is kept.
    if (t.x != 0.0f || t.y != 0.0f || t.z != 0.0f) m_oCursor.tangent = ORV::GVector3(t.x, t.y, t.z);
  }
  if (m_bLapB && m_oLapB.Sample(d, &s)) ShowLap(m_aoLaps[1], s);
  return true;
}

void CVOS_ZVTelemetryData::Update(float dt) {
  // The values change only when the window moves.
  const float cursor = GetCursor();
  if ((cursor != m_fShownAt || m_bBarsPending) && ShowAt(cursor)) m_fShownAt = cursor;
  CVOS_ZView::Update(dt);
}

void CVOS_ZVTelemetryData::ViewRegisterObj(CKD_ZPlacedObj* object) {
  if (!object) return;
  // Entries can be null, as the second throttle and brake graph is for a single lap. The first
  // widget to bind the object ends the search.
  CKD_ZCallbackInterface* own[] = {m_poSpeedGraph.get(), m_apAccelBrake[0].get(), m_apAccelBrake[1].get(),
                                   &m_aoLaps[0].slot,    &m_aoLaps[1].slot,       &m_aoLaps[0].speedClip,
                                   &m_aoLaps[1].speedClip, &m_oTrackName,         &m_oTeamName,
                                   &m_oAdvice,           &m_oBikeLogo,            m_poRemainingTime.get(),
                                   m_poTrackMap.get()};
  for (CKD_ZCallbackInterface* w : own)
    if (w && w->Bind(object)) return;
  for (CKD_ZMovieInterface& p : m_aoParts)
    if (p.Bind(object)) return;
  // A throttle and brake graph the look does not use stays hidden.
  for (const char* name : {"IMG_accbrake_A", "IMG_accbrake_B", "IMG_accbrake_SP"})
    if (TelemetryNamed(object, name)) {
      // Reached by the A and B graphs with a single lap, and by the SP graph in a comparison.
      object->SetVisible(false);
      object->SetActive(false);
      return;
    }
  CVOS_ZView::ViewRegisterObj(object);
}

std::string CVOS_ZVTelemetryData::TextOf(const CKD_ZTextEntry& entry) const {
  // The movie's dictionary is asked first, then the player if the key is undefined there.
  // Undefined is recognised by its pointer, and it ends as an empty string, as null does.
  const char16_t* text = entry.GetStringFrom(m_poMovie ? m_poMovie->GetDictionary() : nullptr);
  if (!entry.IsLiteral() && text == CKD_ZTextDictionary::Undefined() && m_poMovie)
    text = entry.GetString(m_poMovie->GetPlayer());
  return text && text != CKD_ZTextDictionary::Undefined() ? XmlLib::Utf16ToUtf8(text) : std::string();
}

std::string CVOS_ZVTelemetryData::Export(const std::string& root) {
  SKD_TelemetryExportInfo info;
  info.track = TextOf(m_oTrackName);
  info.team = TextOf(m_oTeamName);
  info.lapLength = m_fLapLength;
  info.lapTimeA = m_poManager->m_fTimeA;
  info.lapTimeB = m_bLapB ? m_poManager->m_fTimeB : -1.0f;
  info.imperial = m_bImperial;
  info.root = root;
  std::string path;
  // With no used sample in lap A, Write is not called and the export counts as failed.
  const bool written =
      m_oLapA.GetUsedCount() && CKD_TelemetryExport::Write(m_oLapA, m_bLapB ? &m_oLapB : nullptr, info, &path);
  CKD_ZTextEntry message;
  message.SetId("TELEMETRY_EXPORT", written ? 0 : 1);
  const std::u16string shown = XmlLib::Utf8ToUtf16((TextOf(message) + (written ? " " + path : std::string())).c_str());
  m_oAdvice.SetString(shown.c_str(), true);
  // Write may have set the path before failing, and callers take an empty path as failure.
  if (!written) path.clear();
  return path;
}

int CVOS_ZVTelemetryData::OnTransition(SKD_ZTransition* transition) {
  if (transition) {
    // The load transitions go on to the base class after the slot is chosen, while the export ends
    // here with 0.
    if (ZEqualNoCase(transition->name, "LOAD_SLOT1")) m_poManager->SetSlotToLoad(CDB_TelemetryMng::LAP_A);
    if (ZEqualNoCase(transition->name, "LOAD_SLOT2")) m_poManager->SetSlotToLoad(CDB_TelemetryMng::LAP_B);
    if (ZEqualNoCase(transition->name, kPcButtonNames[kExtra2])) {
      Export();
      return 0;
    }
  }
  return CVOS_ZView::OnTransition(transition);
}
