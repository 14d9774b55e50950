// The game side of the slot headers: the stamp sources and the display
// lookups (track, rider, team names...) the game installs with
// KD_SetSaveHeaderSource. Without one, stamps take only the date and time
// and names show "EMPTY_STRING".
#pragma once

#include <cstdint>

#include "gamelib/files/saves/SaveHeaderStamps.h"
#include "gamelib/files/saves/SlotText.h"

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
