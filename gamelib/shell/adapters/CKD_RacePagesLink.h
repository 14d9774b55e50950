// CKD_RacePagesLink: what the shell gives the race pages while a race
// runs: a link over the race (its state, start triggers, notifications and
// vehicles for the pages and the HUD gadgets) and the movies the game
// model names for the current mode. The race session installs it when it
// makes the race, refreshes it after each race frame and takes it away
// before the race goes.
#pragma once

#include "gamelib/hud/pages/IKD_RacePageFiles.h"

class CAbsRace;
class CKD_RacePageRaceLink;

class CKD_RacePagesLink : public IKD_RacePageFiles {
 public:
  static void Install(CAbsRace* race);
  static void Uninstall();
  static void Refresh();
  static CKD_RacePageRaceLink* Current();

  const char* GetOverprintFile(int32_t view) override;
  const char* GetChangeSceneFile(int32_t view) override;
  const char* GetEndRaceFile(int32_t view) override;
  // "Menu\<the bike's gauge name>.mwf" for the view's human bike; none
  // in the attract demo, for a name that does not fit, or without a bike.
  const char* GetRPMGaugeFile(int32_t view) override;
  int32_t GetGaugeShiftPoint(int32_t view) override;

 private:
  char m_szGauge[80] = {0};

};
