// CKD_GridRaceLink: the race as the starting-grid scene sees it. The race
// owns one; while the race lives the grid manager asks it for the entries,
// the race state, the track's grid scene and the race view manager's
// simple animated camera (the first one in its camera tree).
#pragma once

#include "gamelib/scene/IKD_GridRace.h"

class CAbsRace;

class CKD_GridRaceLink : public IKD_GridRace {
 public:
  explicit CKD_GridRaceLink(CAbsRace& race) : m_oRace(race) {}

  const SKD_RaceParameters* GetGridParameters() const override;
  int32_t GetGridRaceState() const override;
  const char* GetGridSceneFile() const override;
  const char* GetGridWorldFile() const override;
  cameralib::CKD_SimpleAnimatedCamera* FindGridCamera() override;

 private:
  CAbsRace& m_oRace;
};
