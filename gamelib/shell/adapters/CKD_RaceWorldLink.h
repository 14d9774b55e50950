// CKD_RaceWorldLink: the race's world joined to the running game. When a
// new race has loaded its track, the race makes its world on the engine
// (race rendering's ORV::CGameWorld over the track's pipeline), the world
// joins the engine's drawn worlds at the next synchronisation point and
// the starting-grid scene is dressed around it for the race kinds that
// show one; the flow's post-load step enables it; when the race goes the
// world leaves the drawn worlds at the synchronisation point where its own
// commands end it. Without an engine (tests, tools) the race runs undrawn.
#pragma once

#include <cstdint>

class CAbsRace;
class IKD_RaceWorld;
namespace ORV {
class CEngine;
class CWorld;
}

class CKD_RaceWorldLink {
 public:
  // The race's world, made and listed; null when the race runs undrawn.
  static IKD_RaceWorld* Attach(CAbsRace& race, ORV::CEngine* engine, int32_t gameMode, int32_t session);
  // Loading is over: the world's queued jobs run and it draws.
  static void OnLoaded(CAbsRace& race);
  // The world leaves the engine's list; the race's teardown ends it.
  static void Detach(CAbsRace& race, ORV::CEngine* engine);
  // Any world joins (true) or leaves the engine's drawn worlds at the next
  // synchronisation point; the queued change holds the world until then.
  static bool QueueListChange(ORV::CEngine& engine, ORV::CWorld* world, bool drawn);
};
