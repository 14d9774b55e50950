// CDB_TrackMng: the track list of "Data\DB_Tracks.xml", by index or key.
// Its member walk carries every track's lap records and target flag in the
// profile, each behind the track's key.
#pragma once

#include "gamelib/database/master/CDB_BasicManager.h"
#include "gamelib/database/roster/CDB_Track.h"

class CDB_TrackMng : public CDB_BasicManager<CDB_Track> {
 public:
  CDB_TrackMng();
  ~CDB_TrackMng() override;

  using CKD_SaveObj::Load;  // the save image form
  bool Load(const char* path) { return LoadByTag(path, u"Track"); }
  CDB_Track* GetTrack(uint32_t index) const { return GetItem(index); }

  void AddRecordByKey(const SDB_Key& key, const CDB_Pilot* pilot, float time, const float* partials, int32_t kind);
  void AddLapRecord(CDB_Track* track, const CDB_Pilot* pilot, float time, const float* partials, int32_t weather,
                    bool secondPair);
  // True when every track has beaten its target time (the time-attack cup).
  bool AllTargetsBeaten() const;
  int32_t PickWeatherByKey(const SDB_Key& key);

  void BeginProvisionalRecords(CDB_Track* track);
  void CommitProvisionalRecords(CDB_Track* track);
  // Every track's provisional lists, in table order.
  void DiscardProvisionalRecords();
  // Only a track of this list; any other object touches nothing.
  void DiscardProvisionalRecords(CDB_Track* track);

  // For each track: its key, then its walk. A key that names no track
  // fails the whole load.
  void Serialize(uint16_t id) override;
};
