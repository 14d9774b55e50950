// The telemetry slot header (type 8): track, rider, team and weather of
// the recorded session.
#pragma once

#include <cstdint>

#include "gamelib/files/saves/SHeaderDated.h"
#include "gamelib/files/saves/SlotText.h"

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
