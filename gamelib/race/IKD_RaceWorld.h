// IKD_RaceWorld: the race world as the race sees it. Race rendering's
// world class implements it; the race makes its world through the engine's
// world registry by class id and reaches it only through this interface
// (the race sits below race rendering).
//
// Order: Load, SetupRace, jobs and particle systems added (queued),
// OnRaceLoaded (queued jobs registered, the world enabled), then every
// frame the race's per-frame writes; at the end ResetState and
// RemoveRaceJobs before the world is released.
#pragma once

#include <cstdint>

#include "orv/GVector.h"

namespace ORV {
class ThreadSync;
}
namespace RenderLib {
class Base3dWorld;
}

class IKD_RaceWorld {
 public:
  // The class id the race makes its world by.
  static constexpr uint32_t kClassId = 0xF388812Bu;

  virtual ~IKD_RaceWorld() = default;
  virtual RenderLib::Base3dWorld* GetRenderWorld() = 0;

  virtual bool Load(const char* pipelineFile, const char* environmentFile) = 0;
  // Race types: bit 0 planar reflections, bit 1 the larger wheel shadows.
  virtual int32_t SetupRace(int32_t raceType) = 0;
  virtual void OnRaceLoaded() = 0;
  virtual void ResetState() = 0;
  virtual void RemoveRaceJobs() = 0;

  // Registered at once while the race's jobs run, else queued until
  // OnRaceLoaded.
  virtual void AddThreadSync(ORV::ThreadSync* job) = 0;
  // Answers null so that callers clear their pointer with the result.
  virtual ORV::ThreadSync* RemoveThreadSync(ORV::ThreadSync* job) = 0;
  // A one-shot call at the next synchronisation point (the update side
  // waits then): for work that must not overlap the render thread.
  virtual bool QueueAtSync(void (*call)(void* object), void* object) = 0;

  // ---- per frame, update side
  virtual void SetShadowFocus(const ORV::GVector3& position, const ORV::GVector3& direction) = 0;
  virtual void SetPaused(bool paused) = 0;
  virtual void SetRacing(bool racing) = 0;
  // What the world shows: 255 everything, 0 nothing (while the local rider
  // sits in the box of an online session).
  virtual void SetShowValue(int32_t /*value*/) {}
  // The camera set changed or the camera cut: every level of detail and
  // every environment-map face is refreshed in the next frame.
  virtual void RequestFullRefresh() = 0;
};
