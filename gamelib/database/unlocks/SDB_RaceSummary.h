// SDB_RaceSummary: what the achievements test after a race: who rode what
// where, how it ended, and the measures the race took of the player's run.
#pragma once

#include <cstdint>

#include "gamelib/database/master/SDB_Key.h"

struct SDB_RaceSummary {
  SDB_Key m_oPilot{""}, m_oTrack{""}, m_oTeam{""}, m_oVehicle{""}, m_oChallenge{""};
  int32_t m_iOpponentsLevel = 0;
  int32_t m_iWeather = 0;
  int32_t m_iFinalPos = -1;  // 0-based
  int32_t m_iStartPos = -1;  // 0-based
  uint8_t m_uAutoTransmission = 0;
  float m_fWheelie = 0.f;
  float m_fSkids = 0.f;
  int32_t m_iZeroBurnouts = 0;
  float m_fGap = -1.f;
  float m_fTyreCondition = 1.f;
  float m_fBikeCondition = 0.f;
  int32_t m_iGameMode = 0;
  int32_t m_iFinalPosOnline = -1;
  uint8_t m_uSuperpole = 0, m_uChampionship = 0, m_uChampionshipOnline = 0;
  int32_t m_iChallengeMedal = -1;
  int32_t m_iFalls = 0;
  int32_t m_iCuts = 0;
  int32_t m_iRealismStyle = 0;
  uint8_t m_uOption = 0, m_uTyreWear = 0, m_uAllCups = 0, m_uAllDecks = 0;
  uint8_t m_uTrackRecord = 0;
};
