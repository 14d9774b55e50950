// CDB_GenericRace: the base of every way of racing. A race kind holds what
// the data and the menus give it (weather, number of opponents), answers
// the game flow's questions (weather, ranking, map), computes the crew's
// suggested bike settings before a race, and builds the race parameters
// record the race sets itself up from. The race manager owns one object
// per kind; this class holds the steps every kind shares.
#pragma once

#include <cstdint>

#include "gamelib/database/master/DBTypes.h"
#include "gamelib/database/master/SDB_Key.h"
#include "gamelib/files/saves/SaveObj.h"

class CKD_AbsXmlElement;
class CDB_Ranking;
class CDB_RaceMng;
class CDB_Track;
class CDB_Team;
class CDB_Pilot;
class CDB_VehicleSettings;
class CDB_QRBDatabase;
class SKD_TrackRecord;
struct SKD_RaceParameters;
struct SKD_VehicleEntry;

class CDB_GenericRace : public CKD_SaveObj {
 public:
  static constexpr int kSuggestedSettings = 20;
  static constexpr int kRandomWeather = 4;
  // Which track record a kind competes for.
  enum ERecordKind : int32_t { RECORD_EVENT = 0, RECORD_DRY = 1, RECORD_WET = 2 };

  explicit CDB_GenericRace(CDB_RaceMng* manager = nullptr);
  // The weekend sessions copy a kind: mode, weather, key, random flag and
  // opponents; never the finished flag or the suggestions.
  CDB_GenericRace(const CDB_GenericRace& other);
  CDB_GenericRace& operator=(const CDB_GenericRace&) = delete;
  ~CDB_GenericRace() override;

  // Weekend (1) and championship (2) saves: weather, random flag,
  // opponents, finished. Other categories carry nothing.
  void Serialize(uint16_t id) override;

  virtual CDB_Ranking* GetRanking() { return nullptr; }
  // The "key" attribute, then a "Weather" child (a word; "Random" sets the
  // random flag).
  virtual void ReadXML(CKD_AbsXmlElement* element);
  virtual int32_t GetRecordKind() const { return RECORD_EVENT; }
  virtual int32_t GetWeather(int32_t /*session*/ = 0) const { return m_eWeather; }
  // The player starts the race from its menu: clears finished, resolves a
  // random or unset weather from the current track, computes suggestions.
  virtual void Prepare();
  // A new record with the common fields filled; the caller owns it. Null
  // without a current track, team, rider or the team's bike settings.
  virtual SKD_RaceParameters* BuildRaceParameters();
  virtual void OnRestart() { m_bFinished = false; }
  virtual void OnRaceEnd(bool aborted) {
    if (!aborted) m_bFinished = true;
  }
  virtual void OnRetire() { m_bFinished = true; }
  // The player riders are emptied; a random weather becomes Random again.
  virtual void Leave();
  virtual void Reset() {}
  virtual int32_t GetHumanCount() const = 0;
  virtual const char* GetMapName() const;
  // Offers a time to the current track's records for the current rider.
  virtual void AddTrackRecord(float time, const float* partials, int32_t kind);

  int32_t SetWeather(int32_t weather);
  // The current track's record of the kind's record kind; null without one.
  const SKD_TrackRecord* GetTrackRecord() const;
  // The current track's meteorology for the weather of the session.
  int32_t GetTemperature() const;
  int32_t GetAsphaltTemperature() const;
  int32_t GetHumidity() const;
  void ComputeSuggestedSettings();

  float GetSuggestedSetting(int setting, bool qualifying) const {
    return m_afSuggested[setting][qualifying ? 1 : 0];
  }
  int32_t GetSuggestedTyre(bool rear, bool qualifying) const {
    return m_aiSuggestedTyres[rear ? 1 : 0][qualifying ? 1 : 0];
  }
  CDB_RaceMng* GetManager() const { return m_poManager; }
  // What the kinds read of the database: the current selection and the
  // bike settings record of the current team's bike.
  CDB_Track* CurrentTrack() const;
  CDB_Team* CurrentTeam() const;
  CDB_Pilot* CurrentPilot() const;
  static CDB_VehicleSettings* SettingsOfTeam(const CDB_Team* team);
  static bool IsWetWeather(int32_t weather) { return weather == DB::WEATHER_WET || weather == DB::WEATHER_RAINY; }

  int32_t m_eGameMode = -1;
  int32_t m_eWeather = -1;
  SDB_Key m_oKey;
  bool m_bRandomWeather = false;
  uint8_t m_uOpponents = 26;
  bool m_bFinished = false;
  float m_afSuggested[kSuggestedSettings][2] = {};
  int32_t m_aiSuggestedTyres[2][2] = {};

 protected:
  // Entry slot of p for rider: the rider's team and that team's bike. The
  // player's entry (human) rides the first player-rider slot, a copy of the
  // rider, with the player's aids from preset; any other is a computer
  // rider. Tyres are made valid for the weather and taken from the bike's
  // settings record, whose race laps become laps. Null when the slot
  // cannot be filled.
  static SKD_VehicleEntry* AddEntry(SKD_RaceParameters* p, int slot, CDB_Pilot* rider, bool human, int32_t laps);
  CDB_RaceMng* m_poManager = nullptr;
};
