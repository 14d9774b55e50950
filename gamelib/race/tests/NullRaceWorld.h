// A race world with nothing behind it: every call is accepted and does
// nothing. Tests derive from it to watch the one call they care about.
#pragma once

#include <cstdint>

#include "gamelib/race/IKD_RaceWorld.h"

class NullRaceWorld : public IKD_RaceWorld {
 public:
  RenderLib::Base3dWorld* GetRenderWorld() override { return nullptr; }
  bool Load(const char*, const char*) override { return true; }
  int32_t SetupRace(int32_t) override { return 1; }
  void OnRaceLoaded() override {}
  void ResetState() override {}
  void RemoveRaceJobs() override {}
  void AddThreadSync(ORV::ThreadSync*) override {}
  ORV::ThreadSync* RemoveThreadSync(ORV::ThreadSync*) override { return nullptr; }
  bool QueueAtSync(void (*)(void*), void*) override { return false; }
  void SetShadowFocus(const ORV::GVector3&, const ORV::GVector3&) override {}
  void SetPaused(bool) override {}
  void SetRacing(bool) override {}
  void RequestFullRefresh() override {}
};
