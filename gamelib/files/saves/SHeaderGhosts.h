// The training-ghost slot header (types 48 and 80, wet and dry): track,
// rider, lap time, and the rider's team and bike names.
#pragma once

#include <cstdint>

#include "gamelib/files/saves/SlotMng.h"
#include "gamelib/files/saves/SlotText.h"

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
