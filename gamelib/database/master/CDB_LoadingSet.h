// The loading screens of "Data\DB_Loadings.xml": which movie plays while a
// race loads or is left, chosen by race, track or challenge key, plus the
// logo and light movies.
#pragma once

#include <cstdint>

#include "gamelib/database/master/SDB_Key.h"

class CKD_AbsXmlElement;

struct SDB_LoadingEntry {
  SDB_LoadingEntry() = default;
  ~SDB_LoadingEntry();
  SDB_LoadingEntry(const SDB_LoadingEntry&) = delete;
  SDB_LoadingEntry& operator=(const SDB_LoadingEntry&) = delete;

  // "Movie" children and the "key" of "Race", "Track" and "Challenge" ones.
  void ReadXML(CKD_AbsXmlElement* element);
  const char* GetFirstMovie() const { return m_uMovieCount ? m_ppMovies[0] : nullptr; }
  bool HoldsKey(const SDB_Key& key) const;
  void Free();

  int32_t* m_piKeys = nullptr;
  uint32_t m_uKeyCount = 0;
  char** m_ppMovies = nullptr;
  uint32_t m_uMovieCount = 0;
};

struct SDB_LoadingList {
  SDB_LoadingList() = default;
  ~SDB_LoadingList();
  SDB_LoadingList(const SDB_LoadingList&) = delete;
  SDB_LoadingList& operator=(const SDB_LoadingList&) = delete;

  const SDB_LoadingEntry* FindLoadingEntry(const SDB_Key& key) const;
  const SDB_LoadingEntry* FindLoadingEntry(const SDB_Key& key1, const SDB_Key& key2) const;

  SDB_LoadingEntry* m_poEntries = nullptr;
  uint16_t m_uCount = 0;
};

class CDB_LoadingSet {
 public:
  enum EList { RACE_ENTER = 0, CHALLENGE_RACE_ENTER, RACE_EXIT, CHAMP_EXIT, WEEKEND_EXIT, LIST_COUNT };

  CDB_LoadingSet();
  ~CDB_LoadingSet();
  CDB_LoadingSet(const CDB_LoadingSet&) = delete;
  CDB_LoadingSet& operator=(const CDB_LoadingSet&) = delete;

  bool Load(const char* path);
  // The movie of entering a race: by challenge in the challenge and
  // tutorial modes, else by race and track, by track, by race; " " when no
  // entry matches.
  const char* ChooseEnterMovie(int32_t mode, const SDB_Key& challenge, const SDB_Key& race,
                               const SDB_Key& track) const;
  // The movie of leaving: at the end of a championship or weekend event
  // their exit lists, else the race-exit list by race; "" when none matches.
  const char* ChooseExitMovie(int32_t mode, bool endOfEvent, const SDB_Key& championship,
                              const SDB_Key& race) const;

  static CDB_LoadingSet* Instance();

  SDB_LoadingList m_aoLists[LIST_COUNT];
  SDB_LoadingEntry m_oLogo;
  SDB_LoadingEntry m_oLight;
};
