// CKD_PhysicsComponent: the physics of one race vehicle. It is the bike's
// Physics::Vehicle with the game's links added: the owning race vehicle and
// its index in the race, the race's entry for it (bike, riding aids,
// set-up), the bike's human and AI parameter sets, the track's terrain
// table, the collision hull and its contacts of the current sub-step, and
// the respawn point. It is the bike's event sender: the race and the HUD
// listen to it (IObject) for laps (100), retirement (101, 109), crash
// resets (106), rider events (107) and falls (108).
//
// The vehicle manager calls, per race sub-step k and due bike (k below
// m_iSubsteps, time T / m_iSubsteps): UpdateReferencePoint, BeginStep,
// ApplyControls; on k = 0 the slipstream of every pair; then iIterations
// times Integrate and PostIntegrate with UpdateWheelFrames between; then
// the obstacle manager's bounding boxes and collision pass.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gamelib/vehicles/physics/IKD_PhysicsRace.h"
#include "gamelib/vehicles/physics/SKD_PhysicsEntry.h"
#include "libs/physics/Vehicle.h"
#include "orv/GMatrix.h"

class IKD_RaceVehicle;
class CKD_ObstacleManager;

// The base of the vehicle's components: its owner and its race index.
class GameObjectComponent {
 public:
  IKD_RaceVehicle* m_pOwner = nullptr;
  int32_t m_iIndex = 0;
};

// One collision contact of the hull in the current sub-step (64 bytes).
struct SKD_ColliData {
  int32_t m_iKind;            // 1 ground under a hull point, 2 border at a point, 4 border at an edge
  ORV::GVector3 m_vPoint;     // world
  ORV::GVector3 m_vNormal;
  float m_fDepth;
  ORV::GVector3 m_vVelocity;  // of the body at the contact
  ORV::GVector3 m_vLever;     // contact point relative to the body position
  int32_t m_iMaterial;        // material position of the terrain touched
  int32_t m_iHullPoint;       // -1 for none
};
static_assert(sizeof(SKD_ColliData) == 64);

// The component's part of a race snapshot, written field by field,
// little-endian (kSize bytes):
//   0    uint16 drive flags, 2 bytes padding zero
//   4    float ground drop
//   8    uint8 off-track flag, 3 bytes zero
//   12   int32 off-track segment
//   16   the vehicle snapshot (408 bytes)
//   424  per wheel, front then rear, 76 bytes: ten words (contact point,
//        ground point and contact normal, x y z each, then the surface
//        type), then the ground walker (36 bytes: triangle, position x y z,
//        border normal x y z, depth, border terrain int16, flags uint16);
//        the wheels' flags and ground compression follow from these when
//        the record is loaded
//   576  end
struct SKD_PhysicsComponentState {
  enum { kWheelSize = 76, kVehicle = 16, kWheels = 16 + Physics::VehicleSnapshot::kSize, kSize = kWheels + 2 * kWheelSize };
  uint8_t m_aBytes[kSize];
};

class CKD_PhysicsComponent : public Physics::Vehicle, public GameObjectComponent {
 public:
  enum { KD_MAX_COLLI_DATA = 16, kHullPoints = 12 };
  // Event codes sent to the listeners.
  enum {
    kEventLaps = 100,
    kEventOutOfRace = 101,
    kEventCrashReset = 106,
    kEventRider = 107,
    kEventFall = 108,
    kEventToPitBox = 109
  };
  // Bit 12 of the drive flags: start on the AI set (cleared when read).
  static constexpr uint16_t kStartOnAISet = 0x1000;

  CKD_PhysicsComponent();
  ~CKD_PhysicsComponent() override;

  // Links to the race's side, set by the vehicle manager.
  void SetRace(IKD_PhysicsRace* race) { m_pRace = race; }
  void SetObstacleManager(CKD_ObstacleManager* manager) { m_pObstacles = manager; }
  CKD_ObstacleManager* GetObstacleManager() const { return m_pObstacles; }
  // The human and AI parameter folder names (the game model's entries); an
  // empty or null name is reported when the sets are read.
  void SetParameterFolders(const char* human, const char* ai);

  void Init(Physics::ParameterLibrary* library);
  // Everything a run left behind (motion, contacts, filters, off-track and
  // respawn records) back to a new component's values, so that a restart
  // starts exactly as a new race does; call before Init.
  void ClearRun();
  void ReadProperties(bool reload);
  void SetDriveMode(uint16_t flags, const Physics::SKD_VehicleRealism* realism);
  void ApplyRealismOptions(const Physics::SKD_VehicleRealism* realism);
  void ApplyParameterSet(const Physics::ParameterSet* set);
  // The wheels' geometry as the bike's model gives it (null: that wheel
  // keeps its own). When it changes, the current parameter set is applied
  // again so that what follows from it (wheelbase, rest centres, static
  // loads, the hull) follows too.
  void SetWheelGeometry(const Physics::WheelGeometry* front, const Physics::WheelGeometry* rear);
  // The geometry a bike rides on until its model hands over its own.
  static Physics::WheelGeometry DefaultWheelGeometry(int position);
  void UpdateReferencePoint();
  void Integrate(float dt, bool first);
  void PostIntegrate(float dt);
  void SaveState(SKD_PhysicsComponentState& out);
  // False (and nothing changed) for a record whose vehicle part is refused.
  bool LoadState(const SKD_PhysicsComponentState& in);

  float GetCurrentLapTime() const;
  float GetLastLapTime() const;
  float GetRaceTime() const;
  void SetLateStartDelay();
  void SetGroundContact(const CKD_StcTriangle& ground);
  int GetDominantTerrainIndex() const;
  void SetAIFrontInput(float value);
  // Puts the bike at position + up x height facing forward (unit,
  // perpendicular directions), at rest, then Reset(full).
  void PlaceAt(const ORV::GVector3& position, const ORV::GVector3& forward, const ORV::GVector3& up, bool full,
               float height);
  ORV::GMatrix GetHeadingMatrix() const;
  void GetRearGrip(float& grip, float& gripTimesG) const;
  // The collision hull (twelve points: knees 0-3, footpegs and fairing
  // 4-7, helmet and shoulders 8-11; in each group rear left, rear right,
  // front left, front right) from the owner's model, and the bounding
  // rectangle and extents that follow from it.
  void BuildHull();
  // A body-space hull point with the rider's lean offsets.
  ORV::GVector3 GetColliPoint(int index) const;
  // The hull points in world axes and positions (the hull becomes valid).
  void UpdateColliPoints();
  // The world corners of the bounding rectangle.
  void UpdateBoundingBox();
  // Appends a contact of this sub-step; past KD_MAX_COLLI_DATA it is
  // reported and dropped.
  void GetFreeColliData(int kind, const ORV::GVector3& point, const ORV::GVector3& normal,
                        const ORV::GVector3& lever, int material, int hullIndex, float depth);
  // Pushes the bike out of this sub-step's border and edge contacts and
  // lifts it by the deepest contact.
  void ResolveColliData();
  // The scrape timer: a long contact at speed requests a fall.
  void UpdateContactStress(float dt, bool contact);
  // Which hull points are tested (-2), tested for borders only (-1) or copy
  // another point's contact (its index), and the order and mask of the
  // lower hull edges.
  void SelectColliPoints(int edgeOrder[4], int edgeMask[4], int plan[kHullPoints]) const;
  int PickOutermostPoint(int i, int j, int k, const ORV::GVector3& direction, int plan[kHullPoints]) const;
  // The crash state and the recovery after it. StartCrash enters the crash
  // state for the crash settings' duration (counted in iterations);
  // CrashReset puts the bike back beside the racing line, upright and at
  // rest, behind other bikes reset at the same place; the recovery window
  // of 6 s follows, in which the bike passes through other bikes.
  void StartCrash();
  void CrashReset();
  void RecoveryTick();
  void StartGhostWindow();
  bool IsGhostWindowOver() const { return m_State.m_iGhostSteps == 0; }
  float GetGhostBlend() const;
  float GetCrashFade() const;
  // Soft damping of a scraping bike: a force against velocity v (its
  // length taken to the power 0.25) of gain g, at the reference point +
  // lever r x scale s, never above the bike's weight.
  void ApplyDampingForce(const ORV::GVector3& v, const ORV::GVector3& r, float g, float s);
  // The physics step of one iteration.
  float IterationStep() const;
  // Sends an event to the listeners.
  void SendEvent(int32_t code, int32_t argument) { NotifyListeners(code, argument); }

  // Set-up interpolation: t > 0 towards max, t < 0 towards min.
  static void Modify(float t, float& value, float max, float min);
  // A low-side tolerance of the file's scale into the simulation's.
  static void ToleranceFromFile(float& value);

  ORV::GVector3 m_avColliPoints[kHullPoints];
  ORV::GVector3 m_avColliPointsWorld[kHullPoints];
  ORV::GVector3 m_avColliPointsRel[kHullPoints];
  ORV::GVector3 m_avWork[kHullPoints];
  ORV::GVector3 m_vBoxCentreLocal;
  ORV::GVector3 m_vBoxCentre;
  ORV::GVector3 m_avBoxCorners[4];
  float m_fBoxHalfHeight;
  float m_fBoxHalfLength;
  float m_fHullRadius;
  const SKD_TerrainMaterial* const* m_ppTerrainTable;
  int32_t m_iTerrainTableSize;
  const SKD_PhysicsEntry* m_pVehicleEntry;
  const SKD_CrashSettings* m_pCrashSettings;
  uint8_t m_bRespawnValid;
  ORV::GVector3 m_vRespawnPos;
  ORV::GVector3 m_vRespawnDir;
  ORV::GVector3 m_vRefOffset;
  float m_fGroundDrop;
  int32_t m_iCameraSlot;
  uint8_t m_bOffTrack;
  int32_t m_iOffTrackSegment;
  SKD_ColliData m_aColliData[KD_MAX_COLLI_DATA];
  int32_t m_iNumOfColliData;
  // The ground walkers of the hull points, kept from one sub-step to the
  // next (seeded from the front wheel's).
  CKD_StcTriangle m_aoHullGround[kHullPoints];
  // The vehicle entry paired with this one (the ghost copy that shows the
  // rider his ghost, which the drawing fades as it nears him); -1 none.
  int32_t m_iPairedEntry = -1;
  // The rider's 6-byte control record (the race's layout, SKD_ControlRecord):
  // the race writes it each step and replays record and play it back.
  // ApplyControlRecord turns it into the inputs above.
  uint8_t m_aControlRecord[6] = {};
  void ApplyControlRecord() {
    m_cThrottle = m_aControlRecord[0];
    m_cFrontBrake = m_aControlRecord[1];
    m_cRearBrake = m_aControlRecord[2];
    m_cSteer = static_cast<int8_t>(m_aControlRecord[3]);
    m_cRiderPosture = static_cast<int8_t>(m_aControlRecord[4]);
  }

 private:
  void LowSpeedHold(float dt);
  // Loads one set from a folder; null (reported) when a path does not fit.
  Physics::ParameterSet* LoadSet(const char* folder, const char* bike, bool reload);
  void ApplyAIOverrides(Physics::ParameterSet& set) const;

  IKD_PhysicsRace* m_pRace = nullptr;
  CKD_ObstacleManager* m_pObstacles = nullptr;
  char m_szHumanFolder[64] = {};
  char m_szAIFolder[64] = {};
  // The AI set with its overrides, owned (the library's set stays as read).
  Physics::ParameterSet m_oAISet;
  int8_t m_cGearBefore = 0;

 public:
  // The AI pilot's steering input per wheel (front set, rear 0).
  float m_afAIInput[2] = {0.0f, 0.0f};
};
