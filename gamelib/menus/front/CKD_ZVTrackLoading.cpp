#include "gamelib/menus/front/CKD_ZVTrackLoading.h"

#include <strings.h>

#include "gamelib/database/racekinds/CDB_GenericRace.h"
#include "gamelib/database/weekend/CDB_RaceAdviceMng.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/roster/SDB_RecordsMng.h"
#include "gamelib/database/roster/SKD_TrackRecord.h"
#include "gamelib/menus/front/IKD_FrontServices.h"
#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"
#include "libs/plyxplayer/ZEditText.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZTextDictionary.h"
#include "orv/Report.h"

namespace {

const char* const kTrackLoadingTextNames[CKD_ZVTrackLoading::kTexts] = {
    "TXT_tnation", "TXT_tlength", "TXT_track_name", "TXT_rbike",    "TXT_rtime", "TXT_ryear",
    "TXT_rname",   "TXT_round",   "TXT_rname_w1",   "TXT_rname_w2", "TXT_unit"};

// The record the coming race competes for: the event record, or the first
// of the dry or wet list of the race kind's category.
const SKD_TrackRecord* TrackLoadingRecord(CDB_Track* track) {
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  CDB_GenericRace* race = races ? races->GetCurrentRace() : nullptr;
  const int32_t kind = race ? race->GetRecordKind() : CDB_GenericRace::RECORD_EVENT;
  if (kind == CDB_GenericRace::RECORD_EVENT) return track->GetEventRecord();
  SDB_RecordsMng* list = track->GetRecordList(kind);
  return list ? &list->m_aoRecords[0] : nullptr;
}

// The integer a speed box's own text shows (its literal text, or its key's
// text in the movie's or the player's dictionaries); 0 when it is not a
// whole number.
int32_t TrackLoadingSpeedOf(CKD_ZPlacedObj* object, CKD_ZPlayer* player) {
  CKD_ZCharacter* character = object->GetCharacter();
  if (!character || character->GetType() != kCharEditText) return 0;
  auto* edit = static_cast<CKD_ZEditText*>(character);
  const CKD_ZTextEntry& own = edit->GetDefaultEntry();
  const char16_t* text = own.GetStringFrom(edit->GetDictionary());
  if (!own.IsLiteral() && text == CKD_ZTextDictionary::Undefined() && player) text = own.GetString(player);
  if (!text) return 0;
  while (*text == u' ') ++text;
  int32_t value = 0;
  bool digits = false;
  for (; *text >= u'0' && *text <= u'9'; ++text) {
    digits = true;
    if (value > 100000) return 0;  // no speed box shows such a figure
    value = value * 10 + (*text - u'0');
  }
  while (*text == u' ') ++text;
  return digits && *text == 0 ? value : 0;
}

}  // namespace

CDB_Track* CKD_ZVTrackLoading::ComingTrack() {
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  if (!races) return nullptr;
  CDB_GenericRace* race = races->GetCurrentRace();
  CDB_Track* track = race ? race->CurrentTrack() : nullptr;
  return track ? track : races->m_poTrack;
}

int32_t CKD_ZVTrackLoading::ToMilesPerHour(int32_t kmh) {
  // Through metres per second and back, each step rounded to a float, as
  // the speed gadgets of the race convert.
  float v = static_cast<float>(kmh) * 0.2777778f;
  v = v * 2.2374146f;
  return static_cast<int32_t>(v + 0.5f);
}

CKD_ZVTrackLoading::CKD_ZVTrackLoading(CKD_ZFlashFile* movie) : CKD_ZVLoading(movie) {
  for (int i = 0; i < kTexts; ++i) m_aoTexts[i].SetName(kTrackLoadingTextNames[i]);
  m_aoTexts[kRound].SetId("EMPTY_STRING", 0);
  m_aoTexts[kUnit].SetId("MEASURE_UNITS", FrontServices().UsesImperialUnits() ? 5 : 4);
  CDB_Track* track = ComingTrack();
  if (!track) return;
  KD_ShowDbText(m_aoTexts[kNation], track->m_oCountry, 0);
  KD_ShowTrackLength(m_aoTexts[kLength], track->m_oTitle);
  KD_ShowDbText(m_aoTexts[kTrackName], track->m_oTitle, 0);
  KD_ShowDbText(m_aoTexts[kWinner1], track->m_oWinner1, 0);
  KD_ShowDbText(m_aoTexts[kWinner2], track->m_oWinner2, 0);
  if (const SKD_TrackRecord* record = TrackLoadingRecord(track)) {
    // The bike text at its own row, as the track tab shows it.
    KD_ShowDbText(m_aoTexts[kRecordBike], record->m_oBike, record->m_oBike.m_uRow);
    m_aoTexts[kRecordTime].FormatTime(
        record->m_fTime, CKD_ZTextEntry::kMinutes | CKD_ZTextEntry::kSeconds | CKD_ZTextEntry::kHundredths, u"' .");
    m_aoTexts[kRecordYear].SetNumber(record->m_iYear, 0, 0);
    KD_ShowDbText(m_aoTexts[kRecordRider], record->m_oDriver, 0);
  }
  Title().Assign(m_aoTexts[kTrackName]);
  if (CDB_RaceAdviceMng* advices = CDB_RaceAdviceMng::GetInstance())
    advices->PushAdvice(SDB_Key("Track Description"), track->m_oKey, -1);
}

bool CKD_ZVTrackLoading::RegisterSpeedBox(CKD_ZPlacedObj* object) {
  if (strncasecmp(object->GetName(), "TXT_speed", 9) != 0) return false;
  if (m_iSpeedBoxes >= kSpeedBoxes) {
    ORV::Report("More than %d speed boxes in the loading flash file", kSpeedBoxes);
    return true;  // still a speed box: nothing else takes it
  }
  if (FrontServices().UsesImperialUnits()) {
    // The box's own widget, named after it, so that the binding goes when
    // either the screen or the movie does.
    CVOS_ZOText& box = m_aoSpeeds[m_iSpeedBoxes];
    box.SetNumber(ToMilesPerHour(TrackLoadingSpeedOf(object, m_poMovie ? m_poMovie->GetPlayer() : nullptr)), 0, 0);
    box.SetName(object->GetName());
    box.Bind(object);
  }
  ++m_iSpeedBoxes;
  return true;
}

bool CKD_ZVTrackLoading::RegisterUnitBox(CKD_ZPlacedObj* object) {
  if (strncasecmp(object->GetName(), "TXT_unit_speed", 14) != 0) return false;
  if (m_iUnitBoxes >= kUnitBoxes) {
    ORV::Report("More than %d speed unit boxes in the loading flash file", kUnitBoxes);
    return true;
  }
  // The speed rows of the units table: km/h, then mph.
  CVOS_ZOText& box = m_aoUnits[m_iUnitBoxes++];
  box.SetId("MEASURE_UNITS", FrontServices().UsesImperialUnits() ? 1 : 0);
  box.SetName(object->GetName());
  box.Bind(object);
  return true;
}

void CKD_ZVTrackLoading::ViewRegisterObj(CKD_ZPlacedObj* object) {
  if (!object || RegisterSpeedBox(object) || RegisterUnitBox(object)) return;
  for (CVOS_ZOText& text : m_aoTexts)
    if (text.Bind(object)) return;
  CKD_ZVLoading::ViewRegisterObj(object);
}
