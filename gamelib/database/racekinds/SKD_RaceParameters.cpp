/*
 * Manages the lifetime of race parameter records, whose entries are freed with them, and the
 * single slot where one record waits for the race.
 */
#include "gamelib/database/racekinds/SKD_RaceParameters.h"

#include "gamelib/database/master/DBArray.h"

namespace {
SKD_RaceParameters* s_poCurrentRaceParameters = nullptr;
}  // namespace

SKD_RaceParameters::~SKD_RaceParameters() {
  for (SKD_VehicleEntry*& e : m_apoEntries) DB::Delete(e);
}

SKD_VehicleEntry* SKD_RaceParameters::NewEntry(int i) {
  if (i < 0 || i >= DB::TOTAL_COMPETITORS) return nullptr;
  // Pointers to the slot's former entry are dead from here on.
  DB::Delete(m_apoEntries[i]);
  m_apoEntries[i] = DB::New<SKD_VehicleEntry>();
  return m_apoEntries[i];
}

void DeleteRaceParameters(SKD_RaceParameters*& parameters) { DB::Delete(parameters); }

void SetCurrentRaceParameters(SKD_RaceParameters* parameters) {
  // Handing over the record already waiting must not delete it, or the slot would keep a dangling
  // pointer.
  if (s_poCurrentRaceParameters != parameters) DB::Delete(s_poCurrentRaceParameters);
  s_poCurrentRaceParameters = parameters;
}

SKD_RaceParameters* GetCurrentRaceParameters() { return s_poCurrentRaceParameters; }

SKD_RaceParameters* TakeCurrentRaceParameters() {
  SKD_RaceParameters* p = s_poCurrentRaceParameters;
  // Emptying the slot makes the caller the owner; a later hand-over then can't delete the record
  // in use.
  s_poCurrentRaceParameters = nullptr;
  return p;
}
