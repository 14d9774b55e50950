// CVOS_ZVGOSResults ("Menu\go_srace_result."): the result of a two-player
// race over each player's half of the screen: "TXT_result" tells the
// player whether he won (one winner at most), and once both players are
// through the second player's page offers the confirm button, which asks
// the game flow for "END_RACE" on both pages.
#pragma once

#include <cstdint>

#include "gamelib/hud/pages/CRXAfterRaceCamera.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"
#include "libs/plyxplayer/ZCallbackInterface.h"

struct SKD_RaceTimeRecord;
struct SKD_ZTransition;

class CVOS_ZVGOSResults : public CRXAfterRaceCamera {
 public:
  static constexpr int kPages = 2;

  explicit CVOS_ZVGOSResults(CKD_ZFlashFile* movie);
  ~CVOS_ZVGOSResults() override;

  bool InitWindow(int initParameter) override;
  void ViewRegisterObj(CKD_ZPlacedObj* object) override;
  void OnEvent(IObject* sender, int32_t code, int32_t data) override;
  int OnTransition(SKD_ZTransition* transition) override;

  // Whether a player is through the race: neither retired nor
  // disqualified, with all its laps (or the flag taken).
  static bool IsThrough(const SKD_RaceTimeRecord& t, int32_t laps, bool flagCounts);
  // Whether "me" beats "other" in a race of `laps`.
  static bool Beats(const SKD_RaceTimeRecord& me, const SKD_RaceTimeRecord& other, int32_t laps);

  bool HasWon() const { return m_bWon; }
  bool IsConfirmShown() const { return m_bConfirmShown; }
  CVOS_ZOText& Result() { return m_oResult; }
  CKD_ZMovieInterface& Confirm() { return m_oConfirm; }

 private:
  void DecideResult();
  void FollowFinish(bool flagCounts);

  CVOS_ZOText m_oResult{"TXT_result"};
  CKD_ZMovieInterface m_oConfirm{"PCBTN_CONFIRM"};
  bool m_bConfirmShown = false;
  bool m_bWon = false;
  bool m_bDecided = false;
};
