// CKD_RaceBikeHooks: what joins a race's bike graphics to their neighbours.
// At the race start it builds the race's car-effect table (one particle
// system per effect kind for the weather, handed to the race world) and
// gives every bike its emitters and its marks; each frame a bike's hooks
// run its effects from its physics, raise its marks, put its wheels'
// contact patches into the world's wheel occlusion and its exhaust's heat
// into the world's heat haze. The 3D cockpit is driven only when its model
// has been loaded; without it every cockpit call does nothing.
//
// The graphics manager owns one and gives it to its bikes. The table keeps
// a reference on each of its systems and owns their affectors, so it is
// released only when the hooks go, after the race world has dropped the
// systems (the race lets its world go before its graphics).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gamelib/racerender/effects/CKD_BikeEffects.h"
#include "gamelib/racerender/marks/CKD_BikeMarks.h"
#include "gamelib/racerender/effects/CKD_CarEffectTable.h"
#include "gamelib/racerender/bikes/CKD_GraphicsComponent.h"
#include "gamelib/racerender/cockpit/SKD_CockpitInputs.h"

class CKD_3DCockpit;
struct SKD_CockpitModel;
class IKD_RaceWorld;
namespace ORV {
class CGameWorld;
}

class CKD_RaceBikeHooks : public IKD_BikeGraphicsHooks {
 public:
  // The folder of the car effects' description files.
  static constexpr const char* kEffectFolder = "Gfx\\CarEffects\\";

  CKD_RaceBikeHooks();
  ~CKD_RaceBikeHooks() override;
  CKD_RaceBikeHooks(const CKD_RaceBikeHooks&) = delete;
  CKD_RaceBikeHooks& operator=(const CKD_RaceBikeHooks&) = delete;

  // The race start: the table for the weather and the field, then every
  // listed bike (nulls skipped) takes its emitters. A race started again
  // in the world that holds the table's systems empties and reuses them;
  // any other world gets a new table (the old one released first).
  // Without a race world (a menu world, none) the bikes get their marks
  // but no effects.
  void StartRace(IKD_RaceWorld* world, CKD_GraphicsComponent* const* bikes, int32_t count, int32_t weather);
  // The race world draws the marks of these bikes (the human riders'; none:
  // no marks). Nothing without a race world; bikes not listed are skipped.
  void BindMarks(const CKD_GraphicsComponent* const* bikes, unsigned count);
  // The frame calls stop reaching the world (its marks unbound); the table
  // stays.
  void EndRace();
  // The race world is going (or has gone): the next start builds anew.
  void WorldGone();

  // The graphics settings' particle switch: while off no bike emits
  // (its emitters go quiet); the marks stay.
  void SetParticlesOn(bool on) { m_bParticlesOn = on; }
  bool GetParticlesOn() const { return m_bParticlesOn; }

  // The human rider's cockpit into the race world: SetWorld, Load,
  // BindVehicle, Activate. False (and no cockpit: its calls then do
  // nothing) without a race world or when the model does not load.
  bool LoadCockpit(const SKD_CockpitModel& model);
  const CKD_3DCockpit* GetCockpit() const { return m_pCockpit.get(); }

  // ---- IKD_BikeGraphicsHooks
  void BeginFrame() override;
  void UpdateEffects(CKD_GraphicsComponent& bike, bool skipEffects, float dt) override;
  void UpdateCockpit(CKD_GraphicsComponent& bike, float dt) override;
  void AddWheelShadow(CKD_GraphicsComponent& bike, int wheel) override;
  void ResetEffects(CKD_GraphicsComponent& bike) override;

  // ---- inspection
  const CKD_CarEffectTable& GetTable() const { return m_oTable; }
  // The bike's effects and marks (null for a bike the race did not list).
  const CKD_BikeEffects* GetEffects(const CKD_GraphicsComponent& bike) const;
  const CKD_BikeMarks* GetMarks(const CKD_GraphicsComponent& bike) const;
  unsigned GetHeatSourceCount() const { return m_uHeatSources; }

 private:
  struct SBike {
    CKD_GraphicsComponent* m_pGraphics = nullptr;
    CKD_BikeEffects m_oEffects;
    CKD_BikeMarks m_oMarks;
  };
  SBike* Find(const CKD_GraphicsComponent& bike) const;
  void BuildTable(ORV::CGameWorld* world, unsigned entries, int32_t weather);

  CKD_CarEffectTable m_oTable;
  std::vector<std::unique_ptr<SBike>> m_aBikes;
  ORV::CGameWorld* m_pWorld = nullptr;
  // The world the table's systems were handed to (never dereferenced).
  const ORV::CGameWorld* m_pTableWorld = nullptr;
  std::unique_ptr<CKD_3DCockpit> m_pCockpit;
  SKD_CockpitInputs m_oCockpitInputs;
  int32_t m_iWeather = 0;
  unsigned m_uHeatSources = 0;
  bool m_bParticlesOn = true;
};
