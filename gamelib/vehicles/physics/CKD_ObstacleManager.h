// CKD_ObstacleManager: the race manager that knows the ground. It loads the
// terrain materials of "Data\Terrains.xml" (and the easier handling of
// "Data\TerrainsEasy.xml"), binds every terrain type of the track's
// adjacency map to a material, hands each vehicle its terrain table and its
// list of road surfaces, finds each wheel's ground (CalcWheelCollisionNew)
// and runs the collision pass of a race sub-step. The vehicle manager owns
// it; the vehicles are the base's list.
//
// Terrain file: a root whose "Material" children are the materials in file
// order; inside, the keys szTerrainName, fFriction, fMinSpeed and fMaxSpeed
// (km/h), fBumpIntensity, fBumpLength, fLeanThreshold, fGripMultiplierDry /
// fGripMultiplierWet, fNoLeanGripMultiplierDry / ...Wet and
// fGripSpeedThreshold (km/h), each read once (the first occurrence).
#pragma once

#include <cstddef>
#include <cstdint>

#include "gamelib/vehicles/vehicle/CKD_GenericManager.h"
#include "libs/physics/AdjMap.h"
#include "libs/physics/TerrainMaterial.h"

class CKD_CollisionManager;
class CKD_PhysicsComponent;
class CKD_AbsXmlElement;

class CKD_ObstacleManager : public CKD_GenericManager {
 public:
  enum { kMaxMaterials = 32, kMaxTrackTerrains = 32, kTrackPathSize = 260 };
  static constexpr const char* kTerrainsFile = "Data\\Terrains.xml";
  static constexpr const char* kEasyTerrainsFile = "Data\\TerrainsEasy.xml";

  CKD_ObstacleManager();
  ~CKD_ObstacleManager() override;

  // The track's collision manager and the handle of its ground map.
  void SetCollisionMap(CKD_CollisionManager* manager, uint32_t handle) {
    m_pCollisionManager = manager;
    m_iCollisionMap = handle;
  }
  // Copies a terminated path; answers the position after its terminator in
  // path, or null when the path is null or does not fit (nothing stored).
  const char* SetTrackPath(const char* path);
  const char* GetTrackPath() const { return m_szTrackPath; }
  void SetWet(bool wet);

  void Init(bool forceDry) {
    InitTerrains(forceDry);
    LoadEasyTerrains(forceDry);
  }
  // The files may be named for tests; the race uses the game's names.
  void InitTerrains(bool forceDry, const char* path = kTerrainsFile);
  void LoadEasyTerrains(bool forceDry, const char* path = kEasyTerrainsFile);

  static bool GetTerrainBump(const ORV::GVector3& direction, const ORV::GVector3& position,
                             const SKD_TerrainMaterial& material, int variant, float speed, float& offset);
  void UpdateWheelTerrainSound(float dt, CKD_PhysicsComponent& vehicle, int wheel);
  bool CalcWheelCollisionNew(float dt, CKD_PhysicsComponent& vehicle, int wheel);
  void UpdateBoundingBoxes(const uint8_t* due);
  void UpdateCollisions(const uint8_t* due, const float* times);
  void UpdateCollisionsOne(float dt, int vehicle);
  void UpdateVehicleWheels(float dt, int vehicle);
  void PlaceOnGround(float dt, int vehicle);
  bool ProbeGround(int vehicle, const ORV::GVector3& target, ORV::GVector3& out, int wheel, bool acceptBorder);
  bool RelocateGroundContact(int vehicle, const ORV::GVector3& target, ORV::GVector3& out);

  int GetNumMaterials() const { return m_iNumMaterials; }
  const SKD_TerrainMaterial* GetMaterials() const { return m_aMaterials; }
  int GetNumTrackTerrains() const { return m_iNumTrackTerrains; }
  const SKD_TerrainMaterial* const* GetTerrainTable() const { return m_ppTerrainTable; }
  int GetNumRoadMaterials() const { return m_iNumRoadMaterials; }
  const int32_t* GetRoadMaterials() const { return m_piRoadMaterials; }
  bool IsWet() const { return m_bWet != 0; }
  const CKD_AdjMap* GetGroundMap() const;

  CKD_CollisionManager* m_pCollisionManager = nullptr;
  uint32_t m_iCollisionMap = 0;
  int32_t m_iNormalSamples = 3;
  float m_fNormalSampleScale = 6.0f;

  // The hull against the ground map: contacts of the tested points (and
  // copies for the others), answered true when anything was hit.
  bool HullCollision(CKD_PhysicsComponent& vehicle);
  // One hull point: 0 nothing, 1 ground, 2 border, 3 ground and border.
  int HullPointCollision(CKD_PhysicsComponent& vehicle, int point, bool borderOnly);

  // The response to a sub-step's hull contacts (impulses, sliding friction
  // of a fallen bike, damping of a scraping one, a fallen bike's wheels
  // bouncing); true when anything touched.
  bool ApplyContactImpulses(CKD_PhysicsComponent& vehicle);
  // Contacts between a bike and those that follow it in the race chain; a
  // pair is handled when either bike is due in this sub-step.
  void BikeBikeCollision(int vehicle, const uint8_t* due);
  // A corner of a's bounding rectangle inside b's: the corner and the push
  // that separates them.
  static bool BoxOverlap(const CKD_PhysicsComponent& a, const CKD_PhysicsComponent& b, ORV::GVector3& point,
                         ORV::GVector3& push);
  // Squared distance from a point to an oriented rectangle (never negative).
  static float PointToRectangle(const ORV::GVector3& point, ORV::GVector3& closest, float halfUp,
                                float halfForward, const ORV::GVector3& centre, const ORV::GVector3& up,
                                const ORV::GVector3& forward);
  // The terrain class of a material position: 0 track, 1 grass, 2 other.
  static int TerrainClass(int material);

 private:
  // Hull contacts of a sub-step: seeded walkers, the test and the push out.
  void CollideHull(CKD_PhysicsComponent& vehicle);
  int MaterialOf(const CKD_PhysicsComponent& vehicle, int terrainType) const;
  void GiveTablesToVehicles();
  void ReplaceWetByTarmac(bool forceDry);
  CKD_PhysicsComponent* PhysicsOf(int vehicle) const;

  char m_szTrackPath[kTrackPathSize];
  const SKD_TerrainMaterial* m_ppTerrainTable[kMaxTrackTerrains];
  SKD_TerrainMaterial m_aMaterials[kMaxMaterials];
  int32_t m_iNumMaterials = 0;
  int32_t m_iNumTrackTerrains = 0;
  int32_t m_piRoadMaterials[kMaxTrackTerrains];
  int32_t m_iNumRoadMaterials = 0;
  uint8_t m_bWet = 0;
};
