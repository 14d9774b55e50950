// The race-weekend slot header (type 1): track, rider, team, rider level
// and the race session the weekend stands at.
#pragma once

#include <cstdint>

#include "gamelib/files/saves/SHeaderDated.h"
#include "gamelib/files/saves/SlotText.h"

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
