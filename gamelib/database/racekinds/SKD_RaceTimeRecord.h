// SKD_RaceTimeRecord: one vehicle's timing as the race keeps it, inside the
// vehicle's entry. It travels in the vehicle state snapshot, so its layout
// is fixed at 176 bytes; the bytes not named here belong to the play
// component's lap counting.
#pragma once

#include <cstddef>
#include <cstdint>

struct SKD_RaceTimeRecord {
  enum EResultFlags : uint8_t { RETIRED = 0x1, DISQUALIFIED = 0x2 };

  int32_t m_iLaps;
  float m_fRaceTime;
  float m_fRaceTimeAtLapLine;
  float m_fCurrentLap;
  float m_fLastLap;
  float m_fBestLap;
  float m_fKeptBestLap;
  float m_afSectorRaceTimes[2];
  float m_afSectorLapTimes[2];
  float m_afBestLapSplits[2];
  int32_t m_iPosition;
  uint8_t m_uResultClosed;
  uint8_t m_uFinished;
  uint8_t m_uLeft;
  uint8_t m_uResultFlags;
  int32_t m_iRetirementCause;
  uint8_t m_auLapCounting[47];
  uint8_t m_uShortcuts;  // shortcuts detected in this race
  float m_fTopSpeed;
  uint8_t m_uOutOfTime;  // the race was completed by simulated laps
  uint8_t m_auLapCountingTail[59];
};

static_assert(sizeof(SKD_RaceTimeRecord) == 176, "the snapshot layout");
static_assert(offsetof(SKD_RaceTimeRecord, m_iPosition) == 52, "the snapshot layout");
static_assert(offsetof(SKD_RaceTimeRecord, m_uShortcuts) == 111, "the snapshot layout");
static_assert(offsetof(SKD_RaceTimeRecord, m_fTopSpeed) == 112, "the snapshot layout");
static_assert(offsetof(SKD_RaceTimeRecord, m_uOutOfTime) == 116, "the snapshot layout");
