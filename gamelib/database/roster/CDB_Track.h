// CDB_Track: one circuit of "Data\DB_Tracks.xml": its weather statistics,
// race and menu data, crowd, models per weather, AI guidance (ideal
// qualifying times, slow sectors, pit lane), ideal bike settings per
// weather and session, result camera, curve flags and the lap records. The
// records are the only part play changes; they travel in the profile.
#pragma once

#include <cstdint>

#include "gamelib/database/master/CDB_TextEntry.h"
#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/master/SDB_Key.h"
#include "gamelib/database/roster/SDB_RecordsMng.h"
#include "gamelib/database/roster/SKD_TrackRecord.h"

class CDB_Pilot;

class CDB_Track : public CKD_SaveObj {
 public:
  static constexpr int kWeathers = 4;
  static constexpr int kSlowSectors = 3;
  static constexpr int kCrowdFactors = 3;
  static constexpr int kIdealSettings = 20;

  struct SWeather {
    int32_t m_iCondition = 0;
    float m_fProbability = 0.f;
    int8_t m_iTemperature = 0;
    int8_t m_iAsphaltTemperature = 0;
    uint8_t m_uHumidity = 0;
  };
  struct SWeatherChange {
    int32_t m_iFrom = 0;
    int32_t m_iTo = 0;
    float m_fProbability = 0.f;
  };
  struct SSlowSector {
    float m_fStart = 0.f;
    float m_fEnd = 0.f;
    float m_fSpeed = 0.f;
  };
  struct SCurveFlag {
    int32_t m_iType;
    float m_fDistance;
  };

  CDB_Track();
  ~CDB_Track() override;
  CDB_Track(const CDB_Track&) = delete;
  CDB_Track& operator=(const CDB_Track&) = delete;

  // One "Track" element.
  void Read(CKD_AbsXmlElement* element);

  // Kind 0 the event record, 1 the dry list, 2 the wet list; null else.
  SKD_TrackRecord* GetEventRecord() { return &m_oEventRecord; }
  SDB_RecordsMng* GetRecordList(int32_t kind);
  // A record of the rider (name and bike texts) stamped with today's date.
  // Kind 1 and 2 insert into the dry or wet list; kind 0 replaces the event
  // record when strictly faster. Nothing for a time of -1.
  void AddRecord(const CDB_Pilot* pilot, float time, const float* partials, int32_t kind);
  // A lap into the list of its weather (Wet and Rainy count as wet): the
  // second lists with secondPair, the provisional ones during a provisional
  // phase, else the records. A lap faster than the target sets the
  // target-beaten flag.
  void AddLapRecord(const CDB_Pilot* pilot, float time, const float* partials, int32_t weather, bool secondPair);
  void BeginProvisionalRecords();
  void DiscardProvisionalRecords();
  void CommitProvisionalRecords();
  bool IsProvisional() const { return m_bProvisional; }

  // Copies of the dry and wet best-time tables as they stand now, kept
  // until dropped, so that a page can show the tables as they were before
  // a session's laps went in. A second snapshot replaces the first.
  void SnapshotBestTimes();
  bool HasBestTimesSnapshot() const { return m_poSnapshotDry != nullptr; }
  // The wet table for weather 1 and 3, the dry table otherwise, copied into
  // out: from the snapshot while one is held, else from the live tables.
  void CopyBestTimes(SDB_RecordsMng& out, int32_t weather) const;
  void DropBestTimesSnapshot();
  // Entry index (0-9) of the live table of the weather; null beyond.
  const SKD_TrackRecord* GetBestTimeEntry(int index, int32_t weather) const;

  // A weather drawn from the statistics; the change from a condition drawn
  // from the change table.
  int32_t PickWeather();
  int32_t PickWeatherChange(int32_t current);
  // The ideal value of a setting (0-19) for a weather and session.
  float GetIdealSetting(int setting, bool wet, bool qualifying) const {
    return m_afIdeal[(setting * 2 + (wet ? 1 : 0)) * 2 + (qualifying ? 1 : 0)];
  }
  int32_t GetIdealTyre(bool rear, bool wet, bool qualifying) const {
    return m_aiIdealTyres[((rear ? 1 : 0) * 2 + (wet ? 1 : 0)) * 2 + (qualifying ? 1 : 0)];
  }
  // The laps of a race over a share (percent) of a full race of fullLaps,
  // to the nearest lap: one at least when there are laps (a race of no
  // laps never ends), none without, 255 at most (a result's lap count).
  static int32_t RaceLaps(int32_t fullLaps, int32_t percentage);
  // The laps of a race over a share of this track's full race.
  int32_t RaceLaps(int32_t percentage) const { return RaceLaps(m_iLaps, percentage); }

  // [difficulty 0-3][wet][sector 0-2]
  float GetIdealQualTime(int difficulty, bool wet, int sector) const {
    return m_afIdealQualTimes[(difficulty * 2 + (wet ? 1 : 0)) * 3 + sector];
  }

  // Event record, dry list, wet list, second wet list, second dry list,
  // target-beaten flag.
  void Serialize(uint16_t id) override;

  SDB_Key m_oKey;
  SWeather m_aoWeather[kWeathers];
  SWeatherChange m_aoWeatherChange[kWeathers * kWeathers];
  int8_t m_iLaps = 0;
  CDB_TextEntry m_oWinner1;
  CDB_TextEntry m_oWinner2;
  CDB_TextEntry m_oTitle;
  CDB_TextEntry m_oCountry;
  char* m_pcTextureSet = nullptr;
  char* m_pcMovie = nullptr;
  char* m_pcMapName = nullptr;
  char* m_pcTribune = nullptr;
  uint8_t m_uGlobalCrowdFactor = 100;
  uint8_t m_auCrowdFactors[kCrowdFactors] = {100, 100, 100};
  bool m_bForceStandingCrowd = false;
  SKD_TrackRecord m_oEventRecord{SKD_TrackRecord::EVENT};
  SDB_RecordsMng m_oDry{SKD_TrackRecord::DRY};
  SDB_RecordsMng m_oWet{SKD_TrackRecord::WET};
  SDB_RecordsMng* m_poProvisionalDry = nullptr;
  SDB_RecordsMng* m_poProvisionalWet = nullptr;
  SDB_RecordsMng* m_poSnapshotDry = nullptr;
  SDB_RecordsMng* m_poSnapshotWet = nullptr;
  SDB_RecordsMng m_oSecondDry{SKD_TrackRecord::DRY};
  SDB_RecordsMng m_oSecondWet{SKD_TrackRecord::WET};
  bool m_bProvisional = false;
  bool m_bTargetBeaten = false;
  float m_fTargetTime = 999.f;
  char* m_apcModels[kWeathers] = {};
  bool m_bGuardrailTrack = false;
  float m_afIdealQualTimes[4 * 2 * 3] = {};
  float m_fDecelerationPar = 1.0f;
  float m_fPlayerDecelerationPar = 1.0f;
  float m_fCutTreshold = 1.0f;
  float m_fCutMinDistance = 0.f;
  uint32_t m_uSlowSectorCount = 0;
  float m_fSlowSectorTreshold = 0.f;
  SSlowSector m_aoSlowSectors[kSlowSectors];
  int32_t m_iBoxAutodriveStart = 300;
  int32_t m_iBoxAutodriveEnd = 50;
  int32_t m_iBoxPitStopPoint = 200;
  float m_afIdeal[kIdealSettings * 2 * 2] = {};
  int32_t m_aiIdealTyres[2 * 2 * 2] = {};
  uint32_t m_uCurveFlagCount = 0;
  SCurveFlag* m_poCurveFlags = nullptr;
  bool m_bDisabledInAttractMode = false;
  SDB_Vector m_oCameraPosition{0.f, 10.f, 0.f};
  SDB_Vector m_oCameraInterest{0.f, 0.f, 0.f};
  SDB_Vector m_oCameraUp{1.f, 0.f, 0.f};
  float m_fCameraFocal = 60.f;
  uint32_t m_uLastId = 0;
  char* m_pcOnlineSvcName = nullptr;
  char* m_pcStartingGridScene = nullptr;
  SDB_Key m_oCupKey;
  int32_t m_iWeatherSeed = 0;

 private:
  void ReadMeteorology(CKD_AbsXmlElement* element);
  void ReadRecords(CKD_AbsXmlElement* element);
  void ReadIdealSettings(CKD_AbsXmlElement* element);
  void ReadAI(CKD_AbsXmlElement* element);
  void ReadCrowd(CKD_AbsXmlElement* element);
  SKD_TrackRecord MakeRecord(const CDB_Pilot* pilot, float time, const float* partials, int32_t condition) const;
  int32_t Draw(float sunny, float cloudy, float rainy, float wet);
};
