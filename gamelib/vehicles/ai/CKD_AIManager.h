// CKD_AIManager: the race's manager of computer riders. It owns the AI
// parameter set (read once per race and shared by every pilot), the two
// guidance splines of the track (the closed racing line and the open pit
// lane) with their links, the reference sample nearest to the start line
// and the random seed from which every pilot draws. Each substep it tracks
// every vehicle on its spline, fills the table of along-track distances
// between vehicles, runs the pilots and scales the AI's target speeds
// against the human riders (the rubber band).
#pragma once

#include <cstdint>

#include "gamelib/vehicles/vehicle/CKD_GenericManager.h"
#include "gamelib/vehicles/ai/CKD_SampledSpline.h"
#include "gamelib/vehicles/ai/SKD_AIParams.h"
#include "orv/GVector.h"

class CKD_Vehicle;
class CKD_AdjMap;
class CKD_CollisionManager;
class IKD_VehicleRace;

class CKD_AIManager : public CKD_GenericManager {
 public:
  enum { kRacingSpline = 0, kPitSpline = 1, kSplines = 2, kPathSize = 520, kMaxVehicles = 27, kMaxHumans = 4 };
  static constexpr const char* kParamsFile = "DATA\\AIParams.xml";

  CKD_AIManager();

  // Reads the spline package; false (splines untouched) when it is refused.
  bool LoadSplines(const char* packagePath);
  // The guidance file name: path with "_ch" before the extension when the
  // alternative is asked for and that file opens, else path itself.
  void SetSplineFileName(const char* path, bool alternative);
  const char* GetSplineFileName() const { return m_szSplineFile; }
  // The reference sample: the racing-line sample nearest to the midpoint
  // of a and b, or to the origin.
  void SetStartLine(const ORV::GVector3& a, const ORV::GVector3& b, bool useOrigin);
  const CKD_SplineInfo* GetStartSample() const { return m_pStartSample; }

  int32_t GetSeed() const { return m_iSeed; }
  void SetSeed(int32_t seed) { m_iSeed = seed; }

  // Reads the parameter file over the defaults; a file that does not load
  // leaves every parameter at its default.
  void LoadParameters(const char* path);
  const SKD_AIParams& Parameters() const { return m_oParams; }
  SKD_AIParams& Parameters() { return m_oParams; }

  // The vehicles the manager drives (the vehicle manager's array).
  void SetVehicleArray(CKD_Vehicle* vehicles, int count) {
    m_pVehicleArray = vehicles;
    m_iVehicleArrayCount = count < 0 ? 0 : (count > kMaxVehicles ? kMaxVehicles : count);
  }
  void SetRace(IKD_VehicleRace* race) { m_pRace = race; }
  void SetCollisionManager(CKD_CollisionManager* manager, const CKD_AdjMap* map);
  // Once per race after the vehicles are set: the parameters, then each
  // pilot on the splines at its bike with its speed tables.
  void Init(const char* paramsPath = kParamsFile);
  void PlaceVehicles();
  // The physics components' random seeds, one Ran0 step each.
  void SeedVehicles();

  // Every substep, in this order, before the physics.
  void PreUpdate(float dt);
  void Update(float clock, float dt);
  // The pilots' part of Update, for the vehicles marked in only (null:
  // all); the run-in drives some of the field this way.
  void UpdatePilots(float clock, float dt, const bool* only);
  void UpdateRubberband();

  // distance[j][k]: how far vehicle k is ahead of vehicle j (wrapped into
  // half a lap either way).
  float GetDistance(int j, int k) const {
    return (j >= 0 && k >= 0 && j < kMaxVehicles && k < kMaxVehicles) ? m_aafDistance[j][k] : 0.0f;
  }
  int GetHumanCount() const { return m_iHumans; }

  CKD_SampledSpline* GetSpline(int i) { return (i >= 0 && i < kSplines) ? &m_aSplines[i] : nullptr; }
  CKD_SampledSpline& RacingSpline() { return m_aSplines[kRacingSpline]; }
  CKD_SampledSpline& PitSpline() { return m_aSplines[kPitSpline]; }
  const CKD_SplineLinkTable& Links() const { return m_oLinks; }

 private:
  SKD_AIParams m_oParams;
  char m_szSplineFile[kPathSize] = {};
  CKD_CollisionManager* m_pCollisions = nullptr;
  const CKD_AdjMap* m_pTrackMap = nullptr;
  CKD_SampledSpline m_aSplines[kSplines];
  CKD_SplineLinkTable m_oLinks;
  const CKD_SplineInfo* m_pStartSample = nullptr;
  int32_t m_iSeed = 1;
  CKD_Vehicle* m_pVehicleArray = nullptr;
  int m_iVehicleArrayCount = 0;
  IKD_VehicleRace* m_pRace = nullptr;
  float m_aafDistance[kMaxVehicles][kMaxVehicles] = {};
  CKD_Vehicle* m_apHumans[kMaxHumans] = {};
  int m_iHumans = 0;
};
