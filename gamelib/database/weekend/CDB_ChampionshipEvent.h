// CDB_ChampionshipEvent: one event of the championship calendar
// ("Data\DB_Championship.xml"): the track it runs on, the date and weekday
// of its races, and its menu text. CDB_ChampionshipEventList holds the
// calendar in file order, loaded once at start-up.
#pragma once

#include <cstdint>

#include "gamelib/database/master/CDB_Date.h"
#include "gamelib/database/master/CDB_TextEntry.h"
#include "gamelib/database/master/CDB_Weekday.h"
#include "gamelib/database/master/SDB_Key.h"

class CKD_AbsXmlElement;
class CDB_Track;

class CDB_ChampionshipEvent {
 public:
  virtual ~CDB_ChampionshipEvent() = default;
  // The "key" attribute, then "Track" (looked up by its "key"), "Date",
  // "Weekday" and "Menu"; other children are ignored.
  virtual void ReadXML(CKD_AbsXmlElement* element);
  CDB_Date GetDate() const { return m_oDate; }
  CDB_Weekday GetWeekday() const { return m_oWeekday; }
  const CDB_TextEntry& GetMenuText() const { return m_oMenu; }

  SDB_Key m_oKey;
  CDB_Track* m_poTrack = nullptr;  // null for a key the track list lacks
  CDB_Date m_oDate;
  CDB_Weekday m_oWeekday;
  CDB_TextEntry m_oMenu;
};

class CDB_ChampionshipEventList {
 public:
  CDB_ChampionshipEventList();
  ~CDB_ChampionshipEventList();
  CDB_ChampionshipEventList(const CDB_ChampionshipEventList&) = delete;
  CDB_ChampionshipEventList& operator=(const CDB_ChampionshipEventList&) = delete;

  // Every "Event" child of the root, in file order; false when the file
  // cannot be read (the list then stays as it was).
  bool Load(const char* path);
  uint32_t GetCount() const { return m_uCount; }
  CDB_ChampionshipEvent* GetItem(uint32_t i) const { return i < m_uCount ? &m_poEvents[i] : nullptr; }
  // The first event on track; null when none.
  CDB_ChampionshipEvent* FindByTrack(const CDB_Track* track) const;
  CDB_ChampionshipEvent* FindById(const SDB_Key& key) const;

 private:
  CDB_ChampionshipEvent* m_poEvents = nullptr;
  uint32_t m_uCount = 0;
};
