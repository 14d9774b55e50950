/*
 * Reads the loading-screen movies from an XML file and picks one for entering or leaving a race.
 * Load sorts the entries into five lists indexed by EList, plus single logo and light entries. The
 * two choosing methods select a list from the game mode, search it by key and return the first
 * movie of the entry found. Returned movie strings belong to the entries, so they last until that
 * list is loaded again or the set is destroyed.
 */
#include "gamelib/database/master/CDB_LoadingSet.h"

#include <cstring>

#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/master/DBTypes.h"
#include "libs/genericlib/KDWideString.h"
#include "libs/xmllib/XmlFile.h"

SDB_LoadingEntry::~SDB_LoadingEntry() { Free(); }

void SDB_LoadingEntry::Free() {
  // The strings go before the array that holds their pointers, and the counts are cleared last
  // because this loop needs them.
  for (uint32_t i = 0; i < m_uMovieCount; ++i) DB::FreeString(m_ppMovies[i]);
  DB::DeleteArray(m_ppMovies);
  DB::DeleteArray(m_piKeys);
  m_uMovieCount = m_uKeyCount = 0;
}

void SDB_LoadingEntry::ReadXML(CKD_AbsXmlElement* element) {
  Free();
  uint32_t keys = 0, movies = 0;
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) {
    if (DB::NameIs(c, u"Movie")) ++movies;
    if (DB::NameIs(c, u"Race") || DB::NameIs(c, u"Track") || DB::NameIs(c, u"Challenge")) ++keys;
  }
  m_piKeys = DB::NewArray<int32_t>(keys);
  m_ppMovies = DB::NewArray<char*>(movies);
  // The slots must hold null, not leftover bytes, before their addresses are handed to ReadString.
  if (m_ppMovies) std::memset(m_ppMovies, 0, sizeof(char*) * movies);
  // A failed allocation gives that kind no room, so the fill loop skips it while the other kind is
  // still read.
  uint32_t keyRoom = m_piKeys ? keys : 0, movieRoom = m_ppMovies ? movies : 0;
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) {
    if (DB::NameIs(c, u"Movie") && m_uMovieCount < movieRoom) {
      // The count moves on only after a successful read, so a failed movie leaves no gap and the
      // next one takes its slot.
      if (DB::ReadString(&m_ppMovies[m_uMovieCount], c, u"Movie")) ++m_uMovieCount;
    } else if ((DB::NameIs(c, u"Race") || DB::NameIs(c, u"Track") || DB::NameIs(c, u"Challenge")) &&
               m_uKeyCount < keyRoom) {
      SDB_Key key;
      key.Set(DB::AttributeOrEmpty(c, u"key"));
      m_piKeys[m_uKeyCount++] = key.m_iKey;
    }
  }
}

// Race, track and challenge keys share one array, so a match does not tell which kind of element
// the key came from.
bool SDB_LoadingEntry::HoldsKey(const SDB_Key& key) const {
  for (uint32_t i = 0; i < m_uKeyCount; ++i)
    if (m_piKeys[i] == key.m_iKey) return true;
  return false;
}

SDB_LoadingList::~SDB_LoadingList() { DB::DeleteArray(m_poEntries); }

const SDB_LoadingEntry* SDB_LoadingList::FindLoadingEntry(const SDB_Key& key) const {
  for (uint16_t i = 0; i < m_uCount; ++i)
    if (m_poEntries[i].HoldsKey(key)) return &m_poEntries[i];
  return nullptr;
}

const SDB_LoadingEntry* SDB_LoadingList::FindLoadingEntry(const SDB_Key& key1, const SDB_Key& key2) const {
  for (uint16_t i = 0; i < m_uCount; ++i)
    if (m_poEntries[i].HoldsKey(key1) && m_poEntries[i].HoldsKey(key2)) return &m_poEntries[i];
  return nullptr;
}

namespace {
CDB_LoadingSet* s_poLoadingSet = nullptr;
}

CDB_LoadingSet* CDB_LoadingSet::Instance() { return s_poLoadingSet; }
CDB_LoadingSet::CDB_LoadingSet() { s_poLoadingSet = this; }
CDB_LoadingSet::~CDB_LoadingSet() {
  if (s_poLoadingSet == this) s_poLoadingSet = nullptr;
}

bool CDB_LoadingSet::Load(const char* path) {
  CKD_AbsXmlDoc* doc = DB::OpenDocument(path);
  if (!doc) return false;
  // The order must match EList, since the position of a name here is also the index into
  // m_aoLists.
  static const char16_t* const kLists[LIST_COUNT] = {u"RaceEnter", u"ChallengeRaceEnter", u"RaceExit",
                                                     u"ChampModeExit", u"WeekendModeExit"};
  for (CKD_AbsXmlElement* c = DB::FirstElement(DB::RootOf(doc)); c; c = DB::NextElement(c)) {
    if (!DB::NameIs(c, u"LoadingClass")) continue;
    const char16_t* type = DB::AttributeOrEmpty(c, u"type");
    if (GenericLib::KDwcsicmp(type, u"Logo") == 0) {
      // The first child element is read whatever its name; further children of a logo or light
      // class are ignored.
      m_oLogo.ReadXML(DB::FirstElement(c));
      continue;
    }
    if (GenericLib::KDwcsicmp(type, u"Light") == 0) {
      m_oLight.ReadXML(DB::FirstElement(c));
      continue;
    }
    for (int l = 0; l < LIST_COUNT; ++l) {
      if (GenericLib::KDwcsicmp(type, kLists[l]) != 0) continue;
      SDB_LoadingList& list = m_aoLists[l];
      uint32_t n = 0;
      for (CKD_AbsXmlElement* e = DB::FirstElement(c); e; e = DB::NextElement(e))
        if (DB::NameIs(e, u"Loading")) ++n;
      // Unclamped, 70000 entries would wrap the count to 0 after 65535 and overwrite the first
      // ones.
      if (n > 0xFFFF) n = 0xFFFF;  // the list's count is 16-bit
      DB::DeleteArray(list.m_poEntries);
      list.m_uCount = 0;
      list.m_poEntries = DB::NewArray<SDB_LoadingEntry>(n);
      // Leaves this list empty and goes on with the next class in the file.
      if (!list.m_poEntries) break;
      for (CKD_AbsXmlElement* e = DB::FirstElement(c); e && list.m_uCount < n; e = DB::NextElement(e))
        if (DB::NameIs(e, u"Loading")) list.m_poEntries[list.m_uCount++].ReadXML(e);
      break;
    }
  }
  DB::CloseDocument(doc);
  return true;
}

const char* CDB_LoadingSet::ChooseEnterMovie(int32_t mode, const SDB_Key& challenge, const SDB_Key& race,
                                             const SDB_Key& track) const {
  const SDB_LoadingEntry* e = nullptr;
  if (mode == DB::CHALLENGE || mode == DB::TUTORIAL) {
    e = m_aoLists[CHALLENGE_RACE_ENTER].FindLoadingEntry(challenge);
  } else {
    const SDB_LoadingList& l = m_aoLists[RACE_ENTER];
    // The most specific match wins over file order: with entries for race 5, for track 9 and for
    // both, race 5 on track 9 gets the third, while race 6 on track 9 gets the second.
    e = l.FindLoadingEntry(race, track);
    if (!e) e = l.FindLoadingEntry(track);
    if (!e) e = l.FindLoadingEntry(race);
  }
  const char* movie = e ? e->GetFirstMovie() : nullptr;
  // A matching entry without movies also ends here; the wider searches are not tried again for it.
  return movie ? movie : " ";
}

const char* CDB_LoadingSet::ChooseExitMovie(int32_t mode, bool endOfEvent, const SDB_Key& championship,
                                            const SDB_Key& race) const {
  const SDB_LoadingEntry* e = nullptr;
  if (endOfEvent && mode == DB::CHAMPIONSHIP) {
    e = m_aoLists[CHAMP_EXIT].FindLoadingEntry(championship);
  } else if (endOfEvent && mode == DB::WEEKEND) {
    // The weekend list is not searched by key: its first entry serves every weekend, and the count
    // check covers an empty list.
    e = m_aoLists[WEEKEND_EXIT].m_uCount ? &m_aoLists[WEEKEND_EXIT].m_poEntries[0] : nullptr;
  } else {
    e = m_aoLists[RACE_EXIT].FindLoadingEntry(race);
  }
  const char* movie = e ? e->GetFirstMovie() : nullptr;
  return movie ? movie : "";
}
