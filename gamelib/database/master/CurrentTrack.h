// The track of the coming race, as the loading screens and the database
// ask for it: the race manager's current track, except at the end of a
// championship weekend, where the coming race is the championship's next
// event. Both read only the database's singleton.
#pragma once

class CDB_Championship;
class CDB_ChampionshipEvent;
class CDB_Track;

// The calendar's event after the championship's current one; null at the
// last event, beyond the calendar, or without a calendar.
const CDB_ChampionshipEvent* GetNextChampionshipTrack(const CDB_Championship* championship);

// The coming race's track (null when the race manager has none).
CDB_Track* GetCurrentTrack();
