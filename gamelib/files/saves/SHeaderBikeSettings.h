// The bike-settings slot header (types 257 to 263): track, team and
// weather of the garage session it was saved from.
#pragma once

#include <cstdint>

#include "gamelib/files/saves/SHeaderDated.h"
#include "gamelib/files/saves/SlotText.h"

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
