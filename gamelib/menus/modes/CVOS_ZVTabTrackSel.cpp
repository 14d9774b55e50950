/*
 * Offers the database's tracks on a carousel and shows the details and record of the one in focus.
 * The list and logos are built once in the constructor, while the details are written again at
 * each showing. Items travel through the carousel as untyped pointers to CDB_Track, which
 * ItemLabel, ShowInfo and Commit cast back. ShowInfo picks the record by the kind the current race
 * asks for, and Commit passes the chosen track to the race manager.
 */
#include "gamelib/menus/modes/CVOS_ZVTabTrackSel.h"

#include "gamelib/database/racekinds/CDB_GenericRace.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/roster/SDB_RecordsMng.h"
#include "gamelib/database/roster/SKD_TrackRecord.h"
#include "gamelib/menus/base/IKD_BoxCamera.h"
#include "gamelib/menus/base/MenuPictures.h"
#include "libs/plyxplayer/ZFlashFile.h"

CVOS_ZVTabTrackSel::CVOS_ZVTabTrackSel(CKD_ZFlashFile* movie)
    : CKD_ZVTabCarousel(movie, 3, 1, true, kTracks, 0.0f) {
  if (movie) movie->AddTextureLibrary(kTrackLogoLibrary, false);
  SetItemLooks("TXT_logo_item", "IMG_track");
  for (int i = 0; i < kInfoTexts; ++i) {
    m_aoInfo[i].SetName(kInfoNames[i]);
    m_aoInfo[i].SetId("EMPTY_STRING", 1);
  }
  // A time of -1 lies outside a lap's range, so the field starts out with dashes.
  ShowRecordTime(m_aoInfo[kRecordTime], -1.0f);
  m_aoInfo[kRecordYear].SetId("EMPTY_STRING", 4);
  Info().SetId("TAB_TRACK_SEL_DESC", 0);
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  CDB_TrackMng* tracks = db ? db->m_poTracks : nullptr;
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  const uint32_t count = tracks ? tracks->GetCount() : 0;
  for (uint32_t i = 0; i < count; ++i) {
    CDB_Track* track = tracks->GetItem(i);
    // Leaving the loop here matters for the next line too: after a refused track, GetCount() - 1
    // would still be the last accepted item, and its logo would be replaced.
    if (!m_oList.Add(track)) break;  // reported by the list: more than it holds
    // The item just added is the last one, so its index is the count less one: the first track
    // gives count 1 and index 0.
    SetItemPicture(m_oList.GetCount() - 1, KD_TrackLogoPicture(track).c_str());
    if (races && races->m_poTrack == track) m_iCommitted = m_oList.GetCount() - 1;
  }
  // The focus starts on the race manager's current track if the loop found it in the list.
  m_oList.SetIndex(m_iCommitted);
  RefreshItems();
}

void CVOS_ZVTabTrackSel::ShowRecordTime(CKD_ZTextEntry& text, float seconds) {
  text.FormatTime(seconds, CKD_ZTextEntry::kMinutes | CKD_ZTextEntry::kSeconds | CKD_ZTextEntry::kHundredths,
                  u"' .");
}

void CVOS_ZVTabTrackSel::ShowPcButtons() {
  CKD_ZVTabCarousel::ShowPcButtons();
  // The details are written again at each showing because the record depends on which race is
  // current at that moment.
  RefreshInfo();
}

bool CVOS_ZVTabTrackSel::RegisterObj(CKD_ZPlacedObj* object) {
  if (CKD_ZVTabCarousel::RegisterObj(object)) return true;
  for (CVOS_ZOText& t : m_aoInfo)
    if (t.Bind(object)) return true;
  return false;
}

bool CVOS_ZVTabTrackSel::ItemLabel(void* item, CKD_ZTextEntry& label) {
  KD_ShowDbText(label, static_cast<CDB_Track*>(item)->m_oTitle, 0);
  return true;
}

void CVOS_ZVTabTrackSel::ShowInfo(void* item, int /*index*/) {
  CDB_Track* track = static_cast<CDB_Track*>(item);
  KD_ShowTrackLength(m_aoInfo[kLength], track->m_oTitle);
  KD_ShowDbText(m_aoInfo[kNation], track->m_oCountry, 0);
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  CDB_GenericRace* race = races ? races->GetCurrentRace() : nullptr;
  // Without a current race the event record is used.
  const int32_t kind = race ? race->GetRecordKind() : CDB_GenericRace::RECORD_EVENT;
  const SKD_TrackRecord* record = nullptr;
  // The event record is a single one kept by the track. Other kinds have a list per kind, of which
  // the first entry is shown; a kind without a list gives no record.
  if (kind == CDB_GenericRace::RECORD_EVENT) {
    record = track->GetEventRecord();
  } else if (SDB_RecordsMng* list = track->GetRecordList(kind)) {
    record = &list->m_aoRecords[0];
  }
  if (record) {
    KD_ShowDbText(m_aoInfo[kRecordRider], record->m_oDriver, 1);
    // The record itself says which row of the bike's text to show, while the rider's name above
    // uses a fixed row.
    KD_ShowDbText(m_aoInfo[kRecordBike], record->m_oBike, record->m_oBike.m_uRow);
    ShowRecordTime(m_aoInfo[kRecordTime], record->m_fTime);
    // A year of 0 or below means there is none to show, so the text is emptied.
    if (record->m_iYear > 0)
      m_aoInfo[kRecordYear].SetPaddedNumber(record->m_iYear, 0, 2);
    else
      m_aoInfo[kRecordYear].SetId("EMPTY_STRING", 4);
  }
  // The box camera is optional; when there is one, it is told of each track whose details are
  // shown.
  if (IKD_BoxCamera* box = IKD_BoxCamera::Instance()) box->SetTrack(track);
}

bool CVOS_ZVTabTrackSel::Commit(void* item) {
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  if (!races) return false;
  races->SetTrack(static_cast<CDB_Track*>(item));
  // Comes after SetTrack, so that the new track is already in place when the selection is stored.
  races->StoreLastSelection();
  return true;
}
