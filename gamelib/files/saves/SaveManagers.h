// The four save managers and their slot headers.
//
//   manager                    save name           kind  slot types (id x slots)
//   CKD_SaveMngSettWeekChamp   "Game progression"  2     0 x 1, 1 x 3, 2 x 3
//   CKD_SaveMngGhosts          "Training ghosts"   1     48 x 15 (wet), 80 x 15
//   CKD_SaveMngBikeSettings    "Bike settings"     3     257..263 x 15
//   CKD_SaveMngTelemetry       "Telemetry"         4     8 x 40
//
// Every slot's data comes from the master data object (the game database,
// CKD_SaveMngBase::SetMasterDataObject). A header stores the base members
// and its summary values only for its own type ids (any other id stores
// nothing) and rebuilds its display texts after a load, a Reset and a Stamp.
// Summary values and display texts come from the game through the header
// source (KD_SetSaveHeaderSource); without one, stamps take only the date
// and time and names show "EMPTY_STRING".
#pragma once

#include <cstdint>

#include "gamelib/files/saves/SlotMng.h"
#include "gamelib/files/saves/SlotText.h"

// What a stamp takes from the running game. Each record arrives holding the
// header's current values; the source overwrites what it knows.
struct SKD_GhostStamp {
  int32_t trackId, riderId;
  bool flag;
  float lapTime;  // seconds
};
struct SKD_BikeSettingsStamp {
  int32_t trackId, teamId, weather;
  bool flag;
};
struct SKD_TelemetryStamp {
  int32_t trackId, riderId, teamId, weather;
};
struct SKD_WeekEndStamp {
  int32_t trackId, riderId, teamId, riderLevel, raceSession, weather;
};
struct SKD_ChampStamp {
  int32_t trackId, riderId, topRiders[3], teamId, eventId, riderLevel, raceSession, score;
};

// The game side of the headers: stamp sources and display lookups.
class IKD_SaveHeaderSource {
 public:
  virtual ~IKD_SaveHeaderSource();
  // Stamp sources; false when the game has nothing to stamp (a bike-settings
  // header is then reset, the others keep their values).
  virtual bool GetGhostStamp(SKD_GhostStamp* stamp) = 0;        // the current ghost's replay information
  virtual bool GetBikeSettingsStamp(SKD_BikeSettingsStamp* stamp) = 0;  // the garage session
  virtual bool GetTelemetryStamp(SKD_TelemetryStamp* stamp) = 0;
  virtual bool GetWeekEndStamp(SKD_WeekEndStamp* stamp) = 0;
  virtual bool GetChampStamp(SKD_ChampStamp* stamp) = 0;
  // Display lookups by id; false when there is no such record.
  virtual bool SetTrackName(int32_t trackId, CKD_SlotText* text) = 0;
  virtual bool SetRiderName(int32_t riderId, CKD_SlotText* text) = 0;
  virtual bool SetTeamName(int32_t teamId, CKD_SlotText* text) = 0;
  virtual bool SetRiderTeamName(int32_t riderId, CKD_SlotText* text) = 0;  // the rider's team
  virtual bool SetRiderBikeName(int32_t riderId, CKD_SlotText* text) = 0;  // the rider's team's bike
  virtual bool SetChampEvent(int32_t eventId, CKD_SlotText* name, CKD_SlotText* date) = 0;
};
void KD_SetSaveHeaderSource(IKD_SaveHeaderSource* source);
IKD_SaveHeaderSource* KD_GetSaveHeaderSource();

// The column of the "RACE_SESSION" texts for a race-session kind.
int32_t KD_RaceSessionTextColumn(int32_t session);

// Header with the time and date texts every screen shows.
class CKD_SHeaderDated : public CKD_SlotHeader {
 public:
  CKD_SlotText m_oTime;  // time of day of the save
  CKD_SlotText m_oDate;  // date of the save
 protected:
  void BuildDateTexts();
};

class CKD_SHeaderGameSett : public CKD_SHeaderDated {
 public:
  CKD_SHeaderGameSett();
  void Serialize(uint16_t id) override;
  void Reset() override;
  void Stamp() override;
  int32_t m_iValue = 0;  // set by its users
};

class CKD_SHeaderGhosts : public CKD_SlotHeader {
 public:
  CKD_SHeaderGhosts();
  void Serialize(uint16_t id) override;
  void Reset() override;
  void Stamp() override;
  int32_t m_iTrackId, m_iRiderId;
  bool m_bFlag;
  float m_fLapTime;
  CKD_SlotText m_oTrack, m_oRider, m_oTeam, m_oBike, m_oLapTime;

 private:
  void BuildTexts();
};

class CKD_SHeaderBikeSettings : public CKD_SHeaderDated {
 public:
  CKD_SHeaderBikeSettings();
  void Serialize(uint16_t id) override;
  void Reset() override;
  void Stamp() override;
  int32_t m_iTrackId, m_iTeamId, m_iWeather;
  bool m_bFlag = false;
  CKD_SlotText m_oTrack, m_oTeam, m_oWeather;

 private:
  void BuildTexts();
};

class CKD_SHeaderTelemetry : public CKD_SHeaderDated {
 public:
  CKD_SHeaderTelemetry();
  void Serialize(uint16_t id) override;
  void Reset() override;
  void Stamp() override;
  int32_t m_iTrackId, m_iRiderId, m_iTeamId, m_iWeather = 0;
  CKD_SlotText m_oTrack, m_oTeam, m_oRider, m_oWeather;

 private:
  void BuildTexts();
};

class CKD_SHeaderWeekEnd : public CKD_SHeaderDated {
 public:
  CKD_SHeaderWeekEnd();
  void Serialize(uint16_t id) override;
  void Reset() override;
  void Stamp() override;
  int32_t m_iTrackId, m_iRiderId, m_iTeamId, m_iRiderLevel, m_iRaceSession, m_iWeather;
  CKD_SlotText m_oTrack, m_oTeam, m_oRider, m_oLevel, m_oSession;

 private:
  void BuildTexts();
};

class CKD_SHeaderChamp : public CKD_SHeaderDated {
 public:
  CKD_SHeaderChamp();
  void Serialize(uint16_t id) override;
  void Reset() override;
  void Stamp() override;
  int32_t m_iTrackId, m_iRiderId, m_aiTopRiders[3], m_iTeamId, m_iEventId, m_iRiderLevel, m_iRaceSession,
      m_iScore;
  CKD_SlotText m_oTrack, m_oTeam, m_aoRiders[4], m_oLevel, m_oSession, m_oEventName, m_oEventDate;

 private:
  void BuildTexts();
};

// A manager with N fixed slot types whose headers it creates.
class CKD_SaveMngSettWeekChamp : public CKD_SaveMngBase {
 public:
  CKD_SaveMngSettWeekChamp();
  ~CKD_SaveMngSettWeekChamp() override;
  void CreateSlotObjects() override;
  void FreeSlotObjects() override;
  int GetSaveKind() override { return 2; }
  const char16_t* GetSaveName() override { return u"Game progression"; }

 private:
  CKD_SlotHeader** m_apoHeaders[3] = {};
};

class CKD_SaveMngGhosts : public CKD_SaveMngBase {
 public:
  CKD_SaveMngGhosts();
  ~CKD_SaveMngGhosts() override;
  void CreateSlotObjects() override;
  void FreeSlotObjects() override;
  int GetSaveKind() override { return 1; }
  const char16_t* GetSaveName() override { return u"Training ghosts"; }

 private:
  CKD_SlotHeader** m_apoHeaders[2] = {};
};

class CKD_SaveMngBikeSettings : public CKD_SaveMngBase {
 public:
  CKD_SaveMngBikeSettings();
  ~CKD_SaveMngBikeSettings() override;
  void CreateSlotObjects() override;
  void FreeSlotObjects() override;
  int GetSaveKind() override { return 3; }
  const char16_t* GetSaveName() override { return u"Bike settings"; }
  // The header of a slot of the current bike-settings type (257 to 263).
  CKD_SHeaderBikeSettings* GetCurrentTypeHeader(int16_t slot) const;

 private:
  CKD_SlotHeader** m_apoHeaders[7] = {};
};

class CKD_SaveMngTelemetry : public CKD_SaveMngBase {
 public:
  CKD_SaveMngTelemetry();
  ~CKD_SaveMngTelemetry() override;
  void CreateSlotObjects() override;
  void FreeSlotObjects() override;
  int GetSaveKind() override { return 4; }
  const char16_t* GetSaveName() override { return u"Telemetry"; }

 private:
  CKD_SlotHeader** m_apoHeaders[1] = {};
};
