// Shared by the race tests that race the sample data: the game database
// loaded (SampleData), the tracks read as loose files beside the archives,
// 60 steps a second, the race destroyed at the end; and a race input that
// gives player 0 a map but no action.
#pragma once

#include "gamelib/database/tests/db_sample_data.h"
#include "gamelib/race/CRace.h"
#include "gamelib/race/IKD_RaceInput.h"
#include "gamelib/race/RaceTiming.h"

class RaceSampleData : public SampleData {
 protected:
  void SetUp() override {
    SampleData::SetUp();
    if (HasFatalFailure()) return;
    SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
    SetSimulationFrequency(60.0f);
  }
  void TearDown() override {
    DestroyRace();
    SampleData::TearDown();
  }
};

class NoRaceInput : public IKD_RaceInput {
 public:
  int32_t FindActionMap(int32_t player) override { return player == 0 ? 0 : -1; }
  int32_t GetPhysicalDevice(int32_t) override { return -1; }
  int32_t GetAction(int32_t, int32_t) override { return 0; }
};
