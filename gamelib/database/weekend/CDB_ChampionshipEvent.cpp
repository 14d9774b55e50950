/*
 * Loads the championship calendar from XML and answers lookups by index, track or key. The list
 * puts itself in the database's registry on construction and owns its events. Their order in the
 * file is the order of the season, since CDB_Championship walks them by index.
 */
#include "gamelib/database/weekend/CDB_ChampionshipEvent.h"

#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/master/DBRegistry.h"

void CDB_ChampionshipEvent::ReadXML(CKD_AbsXmlElement* element) {
  m_oKey.Set(DB::AttributeOrEmpty(element, u"key"));
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) {
    if (DB::NameIs(c, u"Track")) {
      CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
      SDB_Key track;
      track.Set(DB::AttributeOrEmpty(c, u"key"));
      // The track is resolved here and not looked up again, so the track list must be loaded
      // before the calendar.
      m_poTrack = db && db->m_poTracks ? db->m_poTracks->FindById(track) : nullptr;
    } else if (!DB::ReadDate(&m_oDate, c, u"Date") && !DB::ReadWeekday(&m_oWeekday, c, u"Weekday")) {
      // Reached when the element was neither the date nor the weekday.
      DB::ReadText(&m_oMenu, c, u"Menu");
    }
  }
}

CDB_ChampionshipEventList::CDB_ChampionshipEventList() {
  DB::RegisterManager(DB::SLOT_CHAMPIONSHIP_EVENTS, this);
}

CDB_ChampionshipEventList::~CDB_ChampionshipEventList() {
  DB::DeleteArray(m_poEvents);
  DB::UnregisterManager(DB::SLOT_CHAMPIONSHIP_EVENTS, this);
}

bool CDB_ChampionshipEventList::Load(const char* path) {
  CKD_AbsXmlDoc* doc = DB::OpenDocument(path);
  if (!doc) return false;
  CKD_AbsXmlElement* root = DB::RootOf(doc);
  uint32_t n = 0;
  // A first pass counts the events, adding 1 for a match and 0 otherwise, so that one array of the
  // right size can be made.
  for (CKD_AbsXmlElement* c = DB::FirstElement(root); c; c = DB::NextElement(c)) n += DB::NameIs(c, u"Event");
  // A readable file with no events is a success: the list becomes empty.
  CDB_ChampionshipEvent* events = n ? DB::NewArray<CDB_ChampionshipEvent>(n) : nullptr;
  if (n && !events) {
    DB::CloseDocument(doc);
    return false;
  }
  uint32_t i = 0;
  for (CKD_AbsXmlElement* c = DB::FirstElement(root); c && i < n; c = DB::NextElement(c))
    if (DB::NameIs(c, u"Event")) events[i++].ReadXML(c);
  DB::CloseDocument(doc);
  // The old events go only once the new ones are complete. Pointers obtained earlier from GetItem
  // or the Find methods are invalid from here on.
  DB::DeleteArray(m_poEvents);
  m_poEvents = events;
  m_uCount = n;
  return true;
}

CDB_ChampionshipEvent* CDB_ChampionshipEventList::FindByTrack(const CDB_Track* track) const {
  // The test for null matters: an event whose track was not found holds null itself and would
  // otherwise match.
  for (uint32_t i = 0; track && i < m_uCount; ++i)
    if (m_poEvents[i].m_poTrack == track) return &m_poEvents[i];
  return nullptr;
}

CDB_ChampionshipEvent* CDB_ChampionshipEventList::FindById(const SDB_Key& key) const {
  for (uint32_t i = 0; i < m_uCount; ++i)
    if (m_poEvents[i].m_oKey == key) return &m_poEvents[i];
  return nullptr;
}
