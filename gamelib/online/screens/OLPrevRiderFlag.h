// OLPrevRiderFlag: the previous-rider flag of an online race. The riders'
// names are the online players' own; in the team championship the flag
// takes its rider's team colour, and it shrinks with distance down to
// 60 per cent.
#pragma once

#include <cstdint>

#include "gamelib/hud/gadgets/CKD_ZOGOPreviousRiderFlag.h"

namespace ONLINE {
class OnlineSessionBase;
}

class OLPrevRiderFlag : public CKD_ZOGOPreviousRiderFlag {
 public:
  // session: the online session (the game's current one when null).
  explicit OLPrevRiderFlag(ONLINE::OnlineSessionBase* session = nullptr) : m_poSession(session) {}

  // Makes the overprints of an online race use this flag.
  static void Register();

  void BuildNames() override;
  void SetName(int32_t index) override;
  float GetScale(float distance) const override;

  // A team's colour (red, green, blue); false for an index that names no team.
  static bool GetTeamColour(int32_t team, uint8_t rgb[3]);
  // Sets the flag's colour to a solid team colour; other indices leave it.
  void ApplyTeamColour(int32_t team);

 private:
  ONLINE::OnlineSessionBase* Session() const;
  bool IsTeamChampionship() const;

  ONLINE::OnlineSessionBase* m_poSession;
};
