/*
 * Fills a sheet of track facts once, while the view is being built. The texts get their names and
 * a placeholder first, because Fill leaves alone whatever it has no data for. RegisterObj later
 * ties the movie's placed objects to those texts.
 */
#include "gamelib/menus/box/CKD_ZVTrackInfo.h"

#include "gamelib/database/racekinds/CDB_GenericRace.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/weekend/CDB_WeekEndMng.h"
#include "gamelib/database/roster/SKD_TrackRecord.h"
#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"
#include "gamelib/menus/modes/CVOS_ZVTabTrackSel.h"

CKD_ZVTrackInfo::CKD_ZVTrackInfo(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  for (int i = 0; i < kTexts; ++i) {
    m_aoTexts[i].SetName(kTextNames[i]);
    m_aoTexts[i].SetId("EMPTY_STRING", 1);
  }
  m_oRemainingTime.SetActive(false);
  PcButton(kBack).SetEnabled(true);
  // The base's title is empty until a page names it.
  Title().SetId("TRACK_INFO_TITLE", 0);
  Fill();
}

void CKD_ZVTrackInfo::Fill() {
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  CDB_GenericRace* race = races ? races->GetCurrentRace() : nullptr;
  // Without a current race the race manager's chosen track is used; length and laps are then
  // shown, but weather and record are not, as both come from the race.
  const CDB_Track* track = race ? race->CurrentTrack() : (races ? races->m_poTrack : nullptr);
  // With no track at all, every text keeps the constructor's placeholder.
  if (!track) return;
  KD_ShowTrackLength(m_aoTexts[kLength], track->m_oTitle);
  m_aoTexts[kLaps].SetNumber(track->m_iLaps, 0, 999);
  // Without a race the weather is -1, which fails the range test below.
  const int32_t weather = race ? race->GetWeather(CDB_WeekEndMng::CurrentSession()) : -1;
  // A weather outside the track's table (random, not drawn yet) shows none.
  if (weather >= 0 && weather < CDB_Track::kWeathers) {
    const CDB_Track::SWeather& w = track->m_aoWeather[weather];
    m_aoTexts[kAirTemp].SetTemperature(static_cast<float>(w.m_iTemperature), 0);
    m_aoTexts[kAsphaltTemp].SetTemperature(static_cast<float>(w.m_iAsphaltTemperature), 0);
    m_aoTexts[kHumidity].SetNumber(w.m_uHumidity, CKD_ZTextEntry::kPercent, 0);
  }
  // A year of 2004 prints as it is, 7 prints as 07, and zero or less gives the "EMPTY_STRING"
  // text.
  if (const SKD_TrackRecord* record = race ? race->GetTrackRecord() : nullptr) {
    KD_ShowDbText(m_aoTexts[kRecordRider], record->m_oDriver, 1);
    CVOS_ZVTabTrackSel::ShowRecordTime(m_aoTexts[kRecordTime], record->m_fTime);
    // "%02u": at least two digits, never cut.
    if (record->m_iYear >= 10)
      m_aoTexts[kRecordYear].SetNumber(record->m_iYear, 0, 0);
    else if (record->m_iYear > 0)
      m_aoTexts[kRecordYear].SetPaddedNumber(record->m_iYear, 0, 2);
    else
      m_aoTexts[kRecordYear].SetId("EMPTY_STRING", 4);
  }
}

bool CKD_ZVTrackInfo::RegisterObj(CKD_ZPlacedObj* object) {
  // The base is asked first, so an object it claims never reaches this sheet's own parts.
  if (CVOS_ZView::RegisterObj(object)) return true;
  if (m_oRemainingTime.Bind(object)) return true;
  for (CVOS_ZOText& t : m_aoTexts)
    if (t.Bind(object)) return true;
  return false;
}
