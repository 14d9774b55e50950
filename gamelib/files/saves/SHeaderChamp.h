// The championship slot header (type 2): the player's track, rider and
// team, the three leading riders, the event with its name and date, level,
// session and score.
#pragma once

#include <cstdint>

#include "gamelib/files/saves/SHeaderDated.h"
#include "gamelib/files/saves/SlotText.h"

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
