/*
 * Owns the field of bikes together with the AI, obstacle, collision and mobile-object managers,
 * and takes the field from loading to the running race. SetVehicles builds the bikes,
 * LoadTrackFiles gives them the map and their parameters, and the placement methods write start
 * transforms that ResetRace later reads. UpdateSubstep then runs the pilots, the physics, the
 * contacts and the mobile objects in that order and advances the shared clock last. Ghost copies
 * sit in the same array behind the riders, so loops up to m_iNumVehicles cover the riders and
 * loops up to m_iNumEntries include the copies.
 */
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gamelib/database/master/CDB_GameConfig.h"
#include "gamelib/database/racekinds/IKD_RaceSide.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/vehicles/ai/CKD_HermiteCurveGraph.h"
#include "gamelib/vehicles/mobobj/CKD_MobObjMngr.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/replay/CKD_VehicleReplay.h"
#include "gamelib/vehicles/vehicle/IKD_VehicleRace.h"
#include "gamelib/vehicles/mobobj/SKD_MobObjDummy.h"
#include "libs/physics/PhysicsMath.h"
#include "libs/physics/PhysicsReport.h"
#include "orv/Memory.h"

using ORV::GVector3;

namespace {

void VmPutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t VmGetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
void VmPutF32(uint8_t* p, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  VmPutU32(p, u);
}
float VmGetF32(const uint8_t* p) {
  const uint32_t u = VmGetU32(p);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// Drops the vertical part before normalising. A direction that points straight up or has no length
// gives +z instead of a division by almost zero.
GVector3 VmHorizontalUnit(const GVector3& d) {
  GVector3 h(d.x, 0.0f, d.z);
  const float len = h.Length();
  return len > 1e-6f ? h / len : GVector3(0.0f, 0.0f, 1.0f);
}

// A bike without an entry counts as not human. Ghost copies carry the HUMAN flag too, so callers
// that mean riders must stop at m_iNumVehicles.
bool VmIsHuman(CKD_Vehicle& v) { return v.GetEntry() && (v.GetEntry()->m_uFlags & SKD_VehicleEntry::HUMAN); }

}  // namespace

CKD_VehicleManager::CKD_VehicleManager() {
  m_oDamage.SetDefaults();
  m_oDamage.Convert();
}

CKD_VehicleManager::~CKD_VehicleManager() {
  // EnableReplay puts m_pReplay into slot 0 as well, so that slot is skipped here and the recorder
  // is freed once, after the loop.
  for (CKD_VehicleReplay*& r : m_apRecorders) {
    if (r != m_pReplay) ORV::GMemDelete(ORV::gmem, r);
    r = nullptr;
  }
  ORV::GMemDelete(ORV::gmem, m_pReplay);
  m_pReplay = nullptr;
  // Must come while the AI manager still exists, because DestroyVehicles tells it to let go of the
  // vehicle array.
  DestroyVehicles();
  ORV::GMemDelete(ORV::gmem, m_pAIManager);
  m_pAIManager = nullptr;
  ORV::GMemDelete(ORV::gmem, m_pObstacles);
  m_pObstacles = nullptr;
  // The objects walk the collision map: they go first.
  ORV::GMemDelete(ORV::gmem, m_pMobObjects);
  m_pMobObjects = nullptr;
  if (m_pCollisions) m_pCollisions->ReleaseAll();
  ORV::GMemDelete(ORV::gmem, m_pCollisions);
  m_pCollisions = nullptr;
}

// Creates just the managers that are still missing, so each loading method can call it first, and
// a call after a failed allocation tries again for what is absent.
bool CKD_VehicleManager::Init() {
  if (!m_pAIManager) m_pAIManager = ORV::GMemNew<CKD_AIManager>(ORV::gmem, __FILE__, __LINE__, __func__);
  if (!m_pObstacles) m_pObstacles = ORV::GMemNew<CKD_ObstacleManager>(ORV::gmem, __FILE__, __LINE__, __func__);
  if (!m_pCollisions) m_pCollisions = ORV::GMemNew<CKD_CollisionManager>(ORV::gmem, __FILE__, __LINE__, __func__);
  if (!m_pMobObjects) m_pMobObjects = ORV::GMemNew<CKD_MobObjMngr>(ORV::gmem, __FILE__, __LINE__, __func__);
  return m_pAIManager && m_pObstacles && m_pCollisions && m_pMobObjects;
}

// Gives the number of objects placed, and 0 for a missing map, path or readable file. The map has
// to be loaded before this call, and by then the old objects are already gone.
int CKD_VehicleManager::LoadMobileObjects(const char* path) {
  if (!Init()) return 0;
  // A new track's objects replace the last track's.
  ORV::GMemDelete(ORV::gmem, m_pMobObjects);
  m_pMobObjects = ORV::GMemNew<CKD_MobObjMngr>(ORV::gmem, __FILE__, __LINE__, __func__);
  // Objects stand on the collision map: none without one.
  if (!m_pMobObjects || !m_bMapLoaded || !path || !*path) return 0;
  std::vector<SKD_MobObjDummy> dummies;
  if (!LoadMobObjDummies(path, &dummies)) {
    Physics::Report("mobile objects read", "CKD_BaseVehicleManager::LoadMobileObjects", path);
    return 0;
  }
  // Pushed at the front: made from the back so the list keeps the file's order.
  for (size_t i = dummies.size(); i-- > 0;) {
    const SKD_MobObjDummy& d = dummies[i];
    CKD_MobObj* o = m_pMobObjects->AllocMobObj(d.m_iKind);
    // When no further object can be had, loading stops here and keeps those already made, which
    // are the last ones of the file.
    if (!o) break;
    o->Setup(nullptr, GVector3(1.0f, 1.0f, 1.0f), ORV::GQuaternion(GVector3(0.0f, 1.0f, 0.0f), d.m_fYaw, ORV::EulerRadFlag),
             GVector3(0.0f, 0.0f, 0.0f), d.m_vPosition, d.m_vBoxMin, d.m_vBoxMax);
  }
  m_pMobObjects->Prepare();
  m_pMobObjects->ResetAll(m_pCollisions, m_uCollisionMap);
  return m_pMobObjects->m_iNumObjects;
}

void CKD_VehicleManager::UpdateMobileObjects(float dt) {
  CKD_MobObjMngr* m = m_pMobObjects;
  // Written as !(dt > 0) so that a NaN is turned away as well as zero and negative steps; dt is a
  // divisor further down.
  if (!m || !m->m_bEnabled || m_iNumEntries <= 0 || !(dt > 0.0f)) return;
  m->Simulate(dt, dt, true);
  CKD_PhysicsComponent* first = m_pVehicles[0].Physics();
  if (!first) {
    Physics::Report("first vehicle has physics", "CKD_BaseVehicleManager::UpdateMobileObjects", "nessuna macchina???");
    return;
  }
  // The first bike's hull radius is used for the whole field. Distances are compared as squares,
  // so a root is needed just once per object, for the delay.
  const float reach = first->m_fHullRadius + m->m_fMaxRadius;
  const float reach2 = reach * reach;
  for (int i = 0; i < m->m_iNumObjects; ++i) {
    // An object with a delay sits out that many steps of the bike test. The delay is set at the
    // end of this loop from the distance of the nearest bike.
    if (m->m_aiDelay[i] > 0) {
      --m->m_aiDelay[i];
      continue;
    }
    CKD_MobObj* o = m->m_apObjects[i];
    float nearest = 1e9f;
    for (int v = 0; v < m_iNumEntries; ++v) {
      CKD_PhysicsComponent* bike = m_pVehicles[v].Physics();
      // Ghost copies and bikes in the pit box never touch objects.
      if (!bike || (bike->m_wFlags & (kDriveGhost | kDriveInBox))) continue;
      const float dx = bike->m_Body.m_vPosition.x - o->m_Body.m_vPosition.x;
      const float dz = bike->m_Body.m_vPosition.z - o->m_Body.m_vPosition.z;
      const float d2 = dx * dx + dz * dz;
      // Taken before the reach test, so that bikes too far away to touch still count towards the
      // delay.
      if (d2 < nearest) nearest = d2;
      if (d2 > reach2) continue;
      // Two bands within reach: farther out the hull is tested and an impulse applied, closer in
      // the object is pushed out directly. With m_fMaxRadius2 at 1.0 the border is 0.95, so d2 =
      // 0.96 is tested and d2 = 0.90 is pushed. The first bike that hits or pushes ends the search
      // for this object.
      if (d2 > m->m_fMaxRadius2 - 0.05f) {
        if (o->CheckCollWithCarAndApplyImpulse(*bike, dt, 1.0f)) break;
        continue;
      }
      o->PushOutOfVehicle(*bike, d2, dt);
      break;
    }
    // Distance over closing speed is the soonest time a bike could arrive, and dividing by dt
    // turns it into steps. If the closing speed were 100, a bike 50 away with dt 0.01 would give
    // 50 steps of rest. An object with a bike in reach gets 0 and is tested again on the next
    // step.
    m->m_aiDelay[i] = nearest > reach2 ? static_cast<int32_t>(std::sqrt(nearest) / kMobObjClosingSpeed / dt) : 0;
  }
  m->UpdateGroundContacts();
  m->ResolveObjectContacts(1.0f / dt, 1.0f);
}

// The AI manager lets go of the array before it is freed, the vehicles go before the copy entries
// they point to, and the base manager's counts drop to zero at the end.
void CKD_VehicleManager::DestroyVehicles() {
  if (m_pAIManager) m_pAIManager->SetVehicleArray(nullptr, 0);
  ORV::GMemDeleteArray(ORV::gmem, m_pVehicles);
  m_pVehicles = nullptr;
  ORV::GMemDeleteArray(ORV::gmem, m_pCopyEntries);
  m_pCopyEntries = nullptr;
  for (bool& shown : m_abCopyShown) shown = false;
  CKD_GenericManager::SetVehicles(0, 0, nullptr);
}

// The riders' damage and event thresholds of this race: the game
// configuration's section for the damage level of the options, or the
// built-in values without a configuration.
void CKD_VehicleManager::TakeGameTuning() {
  const CDB_GameConfig* config = CDB_GameConfig::Instance();
  if (config) {
    // The play components hold the addresses of these two members, so the values are replaced in
    // place and the whole field shares them.
    m_oDamage = config->GetDamageConfig();
    m_oThresholds = SKD_Thresholds::FromConfig(*config);
  } else {
    m_oDamage.SetDefaults();
    m_oDamage.Convert();
    m_oThresholds = SKD_Thresholds();
  }
}

bool CKD_VehicleManager::SetVehicles(SKD_VehicleEntry* const* entries, const char* const* bikeNames, int count,
                                     int ghostFlags) {
  // Ghost mode serves one or two riders, each with a copy per rider.
  const bool ghosts = (ghostFlags & 1) && count >= 1 && count <= kMaxGhostPlayers;
  // One rider makes 1 * 2 = 2 vehicles, himself and one copy. Two riders make 2 * 3 = 6, with the
  // riders at 0 and 1 and the copies at 2 to 5.
  const int total = ghosts ? count * (count + 1) : count;
  // A count that is too high or negative is refused before anything is destroyed, so the present
  // field survives a bad call.
  if (count > kMaxVehicles) {
    char text[64];
    std::snprintf(text, sizeof text, "Too many vehicles: %i (max. %i)", count, kMaxVehicles);
    Physics::Report("count <= 27", "CKD_BaseVehicleManager::SetVehicles", text);
    return false;
  }
  if (count < 0 || !Init()) return false;
  DestroyVehicles();
  TakeGameTuning();
  m_bGhostMode = false;
  // An empty field is a valid request: the old vehicles are gone and nothing is built.
  if (count == 0) return true;
  if (ghosts) {
    // The copies ride entries of their own, so that loading a lap's state
    // into a copy never touches a rider's race-time record.
    m_pCopyEntries = ORV::GMemNewArray<SKD_VehicleEntry>(ORV::gmem, static_cast<size_t>(total - count), 32, __FILE__,
                                                         __LINE__, __func__);
    if (!m_pCopyEntries) return false;
  }
  m_pVehicles = ORV::GMemNewArray<CKD_Vehicle>(ORV::gmem, static_cast<size_t>(total), 32, __FILE__, __LINE__, __func__);
  if (!m_pVehicles) {
    DestroyVehicles();
    return false;
  }
  for (int i = 0; i < total; ++i) {
    CKD_Vehicle& v = m_pVehicles[i];
    // A failure part of the way through gives up the whole field, so no half-built bike is left
    // for the loops that follow.
    if (!v.CreateComponents()) {
      DestroyVehicles();
      return false;
    }
    v.LinkComponents(i);
    SKD_VehicleEntry* entry = i < count && entries ? entries[i] : nullptr;
    const char* name = i < count && bikeNames ? bikeNames[i] : nullptr;
    if (i >= count) {
      // Copy i of a block shows rider i's ghost: the race's entry of the
      // copy when it gives one (a time attack's ghost), else rider i's.
      const int shows = (i - count) % count;
      SKD_VehicleEntry* given = entries && i < kMaxVehicles ? entries[i] : nullptr;
      SKD_VehicleEntry* rider = entries ? entries[shows] : nullptr;
      SKD_VehicleEntry& own = m_pCopyEntries[i - count];
      // Copied by value, so the changes to flags and race time below stay in the copy and the
      // source entry keeps its own.
      if (given || rider) own = given ? *given : *rider;
      own.m_uFlags = SKD_VehicleEntry::HUMAN | SKD_VehicleEntry::GHOST;
      own.m_oTime = SKD_RaceTimeRecord{};
      entry = &own;
      name = bikeNames ? bikeNames[shows] : nullptr;
    }
    v.BindEntry(entry, name);
    v.GetPlayComponent()->Init(&m_oDamage, &m_oThresholds);
    m_apOwners[i] = &v;
  }
  // A new field starts with no pads assigned, so SetVehiclePad has to be called again after each
  // SetVehicles.
  for (int& pad : m_aiPads) pad = -1;
  // The owner array must be complete by now: the base manager, the AI manager and the obstacle
  // manager all receive it.
  CKD_GenericManager::SetVehicles(count, total, m_apOwners);
  m_pAIManager->SetVehicles(count, total, m_apOwners);
  m_pAIManager->SetVehicleArray(m_pVehicles, total);
  m_pObstacles->SetVehicles(count, total, m_apOwners);
  m_bInitialised = false;
  m_bGhostMode = ghosts;
  m_fLoadedGhostLap = m_fNewGhostLap = -1.0f;
  for (int k = 0; k < kMaxGhostPlayers; ++k) {
    m_aoGhosts[k] = SKD_GhostPlayer();
    m_aoGhosts[k].m_bShown = ghosts && (ghostFlags & 2) && k < count;
  }
  if (ghosts) {
    if (!m_pGhostSide) m_pGhostSide = KD_GetGhostSide();
    for (int i = count; i < total; ++i) {
      MakeGhostCopy(i);
      SetCopyShown(i, false);  // until a ghost rides on it
    }
  }
  // A new field needs a recorder registered anew.
  if (m_pReplay) {
    for (CKD_VehicleReplay*& r : m_apRecorders)
      if (r != m_pReplay) ORV::GMemDelete(ORV::gmem, r);
    ORV::GMemDelete(ORV::gmem, m_pReplay);
    m_pReplay = nullptr;
    for (CKD_VehicleReplay*& r : m_apRecorders) r = nullptr;
    // Binds the new recorders to the new array and clears the registered mark, which makes the
    // next ResetRace register the vehicles.
    EnableReplay();
  }
  return true;
}

// Safe to repeat: existing recorders are kept and bound again to the present vehicles. It must
// follow SetVehicles, since it binds the array as it is now.
bool CKD_VehicleManager::EnableReplay() {
  if (!m_pReplay) m_pReplay = ORV::GMemNew<CKD_VehicleReplay>(ORV::gmem, __FILE__, __LINE__, __func__);
  if (!m_pReplay) return false;
  m_pReplay->Bind(this, m_pVehicles, m_iNumEntries);
  m_apRecorders[0] = m_pReplay;
  // In ghost mode every rider has a recorder of his own.
  for (int k = 1; m_bGhostMode && k < m_iNumVehicles && k < kMaxGhostPlayers; ++k) {
    if (!m_apRecorders[k]) m_apRecorders[k] = ORV::GMemNew<CKD_VehicleReplay>(ORV::gmem, __FILE__, __LINE__, __func__);
    if (!m_apRecorders[k]) return false;
    m_apRecorders[k]->Bind(this, m_pVehicles, m_iNumEntries);
  }
  m_bReplayRegistered = false;
  return true;
}

void CKD_VehicleManager::SetVehiclePad(int index, int pad) {
  if (index < 0 || index >= kMaxVehicles) return;
  // A pad number out of range is stored as -1, which the feedback loops read as no pad.
  m_aiPads[index] = (pad >= 0 && pad < CRumbleManager::kPads) ? pad : -1;
  CKD_Vehicle* v = GetVehicle(index);
  // The rumble effects are loaded when a vehicle first gets a valid pad, so vehicles without one
  // never read the file.
  if (v && v->GetPlayComponent() && m_aiPads[index] >= 0 && !v->GetPlayComponent()->m_oRumble.IsLoaded())
    v->GetPlayComponent()->LoadRumbleEffects();
}

void CKD_VehicleManager::UpdatePadFeedback(float frequency) {
  if (!m_pPadMotors) return;
  for (int i = 0; i < m_iNumEntries; ++i)
    if (m_aiPads[i] >= 0 && m_pVehicles[i].GetPlayComponent())
      m_pVehicles[i].GetPlayComponent()->UpdatePadFeedback(m_pPadMotors, m_aiPads[i], frequency);
}

void CKD_VehicleManager::ResetRumble(float frequency) {
  if (!m_pPadMotors) return;
  for (int i = 0; i < m_iNumEntries; ++i)
    if (m_aiPads[i] >= 0 && m_pVehicles[i].GetPlayComponent())
      m_pVehicles[i].GetPlayComponent()->ResetRumble(m_pPadMotors, m_aiPads[i], frequency);
}

// Ghost mode replaces normal playback altogether. Otherwise a running highlight takes the step and
// supplies the result, and only when none does is the recording stepped. The recorded controls are
// applied just when that step succeeds.
bool CKD_VehicleManager::UpdatePlayback(float) {
  if (!m_pReplay) return true;
  if (m_bGhostMode) {
    GhostUpdate();
    return true;
  }
  bool ok = true;
  if (HighlightPlayback(&ok)) return ok;
  ok = m_pReplay->StepReplay();
  if (ok) m_pReplay->ApplyPlayedControls();
  return ok;
}

// The physics holds a race pointer of its own beside the vehicle's, so both are set here. Bikes
// made later need this call again.
void CKD_VehicleManager::BindVehiclesToRace(IKD_VehicleRace* race) {
  m_pRace = race;
  if (m_pAIManager) m_pAIManager->SetRace(race);
  for (int i = m_iNumEntries - 1; i >= 0; --i) {
    m_pVehicles[i].SetRace(race);
    if (m_pVehicles[i].Physics()) m_pVehicles[i].Physics()->SetRace(race);
  }
}

bool CKD_VehicleManager::LoadTrackFiles(const char* adjPath, const char* packagePath, const char* splinePath,
                                        bool alternative) {
  if (!Init()) return false;
  m_pObstacles->SetTrackPath(adjPath);
  // The mark is cleared before the new map loads, so a failed load leaves the manager without a
  // map rather than with the old one's index.
  if (m_bMapLoaded) {
    m_pCollisions->ReleaseAll();
    m_bMapLoaded = false;
  }
  CKD_AdjMap* map = adjPath ? m_pCollisions->LoadAdjMap(adjPath, &m_uCollisionMap) : nullptr;
  m_bMapLoaded = map != nullptr;
  m_pAIManager->SetSplineFileName(splinePath, alternative);
  const bool splines = m_pAIManager->LoadSplines(packagePath);
  // The splines have been loaded by this point even when the map has not, but the result is false
  // and the bikes are not set up.
  if (!m_bMapLoaded) return false;
  // The order the physics needs: terrain tables against the map, then each
  // bike's parameter sets.
  m_pObstacles->SetCollisionMap(m_pCollisions, m_uCollisionMap);
  m_pAIManager->SetCollisionManager(m_pCollisions, m_pCollisions->GetAdjMap(m_uCollisionMap));
  m_pObstacles->SetWet(false);
  m_pObstacles->Init(false);
  for (int i = 0; i < m_iNumEntries; ++i) {
    CKD_PhysicsComponent* p = m_pVehicles[i].Physics();
    if (!p) continue;
    p->SetParameterFolders("Human", "AI");
    p->SetRace(m_pRace);
    p->SetObstacleManager(m_pObstacles);
    // The mode is read before Init and applied after it. A bike without the AI flag is set up as
    // human.
    const uint16_t mode = (p->m_wFlags & Physics::Vehicle::kAI) ? Physics::Vehicle::kAI : Physics::Vehicle::kHuman;
    p->Init(&m_oLibrary);
    p->SetDriveMode(mode, nullptr);
  }
  return splines;
}

void CKD_VehicleManager::InitAI(const char* paramsPath) {
  if (!m_pAIManager) return;
  m_pAIManager->SetRace(m_pRace);
  // The pilots' manager gets the race and the map before its own Init. Without a collision manager
  // it is given a null map.
  m_pAIManager->SetCollisionManager(m_pCollisions, m_pCollisions ? m_pCollisions->GetAdjMap(m_uCollisionMap) : nullptr);
  m_pAIManager->Init(paramsPath);
}

void CKD_VehicleManager::SetRaceLength(int laps) {
  m_iLaps = laps;
  // The length is read from the racing spline, so the splines have to be loaded first. The values
  // go into the play components that exist now, which means a field built later needs another
  // call.
  const float track = m_pAIManager ? m_pAIManager->RacingSpline().GetLength() : 0.0f;
  for (int i = 0; i < m_iNumEntries; ++i) {
    CKD_PlayComponent* play = m_pVehicles[i].GetPlayComponent();
    if (!play) continue;
    play->m_iNumLaps = laps;
    play->m_fTrackLength = track;
  }
}

float CKD_VehicleManager::GetRaceDistance() const {
  const float track = m_pAIManager ? m_pAIManager->RacingSpline().GetLength() : 0.0f;
  // Counts at least three laps: a two-lap race on a track of 4000 gives 12000.
  return track * static_cast<float>(m_iLaps > 3 ? m_iLaps : 3);
}

// ------------------------------------------------------------- flags

void CKD_VehicleManager::SetVehicleDriveFlags(int index, uint16_t flags) {
  CKD_Vehicle* v = GetVehicle(index);
  if (!v || !v->Physics()) return;
  uint16_t& w = v->Physics()->m_wFlags;
  // Human and AI exclude each other, so asking for one takes the other away. The remaining flags
  // are only added here, and ClearVehicleFlags removes them.
  if (flags & kDriveHuman) w = static_cast<uint16_t>(w & ~kDriveAI);
  else if (flags & kDriveAI) w = static_cast<uint16_t>(w & ~kDriveHuman);
  w = static_cast<uint16_t>(w | flags);
}

void CKD_VehicleManager::SetDriveFlagsAll(uint16_t flags) {
  for (int i = 0; i < m_iNumEntries; ++i) SetVehicleDriveFlags(i, flags);
}

void CKD_VehicleManager::ClearVehicleFlagsAll(uint16_t mask) {
  for (int i = 0; i < m_iNumEntries; ++i) ClearVehicleFlags(i, mask);
}

void CKD_VehicleManager::ClearVehicleFlags(int index, uint16_t mask) {
  CKD_Vehicle* v = GetVehicle(index);
  if (v && v->Physics()) v->Physics()->m_wFlags = static_cast<uint16_t>(v->Physics()->m_wFlags & ~mask);
}

bool CKD_VehicleManager::TestVehicleFlags(int index, uint16_t mask) const {
  const CKD_Vehicle* v = (index >= 0 && index < m_iNumEntries) ? &m_pVehicles[index] : nullptr;
  // True as soon as one bit of the mask is set. A bad index or a bike without physics gives false.
  return v && const_cast<CKD_Vehicle*>(v)->Physics() &&
         (const_cast<CKD_Vehicle*>(v)->Physics()->m_wFlags & mask) != 0;
}

int CKD_VehicleManager::FindVehicleIndex(const CKD_PhysicsComponent* physics) const {
  for (int i = 0; i < m_iNumEntries; ++i)
    if (physics && m_pVehicles[i].GetPhysicsComponent() == physics) return i;
  return -1;
}

// ------------------------------------------------------------- placement

void CKD_VehicleManager::SetStartReference(const GVector3& a, const GVector3& b, bool useOrigin) {
  if (m_pAIManager) m_pAIManager->SetStartLine(a, b, useOrigin);
}

void CKD_VehicleManager::PlaceOnGrid(const float* distances) {
  if (!m_pAIManager || !distances) return;
  CKD_SampledSpline& s = m_pAIManager->RacingSpline();
  const CKD_SplineInfo* ref = m_pAIManager->GetStartSample();
  if (!ref) return;
  const float L = s.GetLength();
  for (int i = 0; i < m_iNumVehicles; ++i) {
    float v = distances[i];
    // Folds a distance given the long way round the lap into a short walk. With L = 4000 the limit
    // is 3000, so 3990 becomes -10, just behind the start sample.
    if (v > 0.75f * L) v -= L;
    else if (v < -0.75f * L) v += L;
    const CKD_SplineInfo* at = s.WalkDistance(ref, v, L);
    // Even indices stand 1.5 to one side of the line and odd ones 1.5 to the other, which staggers
    // the grid in two columns.
    const float side = (i % 2 == 0) ? -1.0f : 1.0f;
    m_pVehicles[i].SetStartTransform(at->m_vPos + at->m_vSide * (1.5f * side), s.GetTangent(at));
  }
}

// Returns the sample it reached, so that a caller can place the next bike from there. The walk is
// done even if the index names no vehicle.
const CKD_SplineInfo* CKD_VehicleManager::PlaceAtDistance(const CKD_SplineInfo* sample, float d, int vehicle) {
  if (!m_pAIManager) return sample;
  CKD_SampledSpline& s = m_pAIManager->RacingSpline();
  const CKD_SplineInfo* at = s.WalkDistance(sample, d, s.GetLength());
  CKD_Vehicle* v = GetVehicle(vehicle);
  if (v && at) v->SetStartTransform(at->m_vPos, s.GetTangent(at));
  return at;
}

const CKD_SplineInfo* CKD_VehicleManager::PlaceAlongSpline(bool together, float offset, float spacing) {
  if (!m_pAIManager) return nullptr;
  CKD_SampledSpline& spline = m_pAIManager->RacingSpline();
  const float L = spline.GetLength();
  if (offset > 0.75f * L) offset -= L;
  else if (offset < -0.75f * L) offset += L;
  const CKD_SplineInfo* s = m_pAIManager->GetStartSample();
  if (!s) return nullptr;
  // Each human is placed from the sample of the one before, so the offset adds up: with -20 the
  // first stands at -20 and the second at -40.
  for (int i = 0; i < m_iNumVehicles && s; ++i)
    if (VmIsHuman(m_pVehicles[i])) s = PlaceAtDistance(s, offset, i);
  if (!s) return nullptr;
  // Together, all the humans move to the spot of the last one placed, and the AI riders keep the
  // start transforms they had.
  if (together) {
    for (int i = 0; i < m_iNumVehicles; ++i)
      if (VmIsHuman(m_pVehicles[i])) m_pVehicles[i].SetStartTransform(s->m_vPos, spline.GetTangent(s));
    return s;
  }
  const int n = m_iNumVehicles;
  // Half a lap shared among the other riders. With L = 4000 and n = 11, h is 200. The first AI
  // rider stands 200 past the last human when no spacing is given, and the others follow 400
  // apart, so ten of them end 3800 along the lap.
  const float h = n > 1 ? L * 0.5f / static_cast<float>(n - 1) : 0.0f;
  float d = spacing > 0.0f ? spacing : h;
  for (int i = 0; i < n && s; ++i) {
    if (VmIsHuman(m_pVehicles[i])) continue;
    s = PlaceAtDistance(s, d, i);
    d = 2.0f * h;
  }
  return s;
}

void CKD_VehicleManager::PlaceOnGridCurve(const CKD_HermiteCurveGraph* curve) {
  const int n = m_iNumVehicles;
  // Bike i takes node i + 2, so the last of n bikes needs node n + 1 and the curve at least n + 2
  // nodes. A shorter or missing curve falls back to placement along the spline, starting 20 behind
  // the line.
  if (!curve || curve->GetNodeCount() < n + 2) {
    PlaceAlongSpline(false, -20.0f, -1.0f);
    return;
  }
  int p = 2, q = 3;
  const int count = curve->GetNodeCount();
  for (int i = 0; i < n; ++i) {
    const CKD_HermiteCurveGraphNode* node = curve->GetNode(p);
    GVector3 dir = node->m_vTangent;
    const float len = dir.Length();
    dir = len > 1e-6f ? dir / len : GVector3(0.0f, 0.0f, 1.0f);
    m_pVehicles[i].SetStartTransform(node->m_vPosition, dir);
    if (p + 1 >= count) {
      p = q;
      ++q;
    } else {
      ++p;
    }
  }
}

// ------------------------------------------------------------- reset

void CKD_VehicleManager::PlaceAtStart(int index) {
  CKD_Vehicle& v = m_pVehicles[index];
  CKD_PhysicsComponent* p = v.Physics();
  CKD_AdjMap* map = m_pCollisions ? m_pCollisions->GetAdjMap(m_uCollisionMap) : nullptr;
  if (!p || !map) return;
  GVector3 pos, dir;
  v.GetStartTransform(pos, dir);
  // The start direction may follow the slope of the track. Only its heading is kept, because the
  // bike is placed upright.
  dir = VmHorizontalUnit(dir);
  CKD_StcTriangle walker;
  // Finds the map triangle under the start point. The bike is placed at the walker's position
  // rather than at the stored start height.
  walker.Locate(pos.x, pos.z, map);
  p->SetGroundContact(walker);
  // The hull's ground walkers start from the bike's new place too, not from
  // wherever the last race left them.
  for (CKD_StcTriangle& hull : p->m_aoHullGround) hull = walker;
  p->PlaceAt(walker.m_vPos, dir, GVector3(0.0f, 1.0f, 0.0f), true, p->m_Params.fCGHeight);
  p->UpdateWheelFrames();
}

// Puts the whole field back to the start in a fixed order: bikes re-armed and placed, recorders
// registered, bikes settled on the ground, pilots snapped to where the bikes came to rest, and
// last the run-in of a rolling start. Placement and SetRaceLength have to be done before it.
void CKD_VehicleManager::ResetRace(bool, float substepTime) {
  if (!m_pAIManager || !m_pObstacles) return;
  CKD_SampledSpline& spline = m_pAIManager->RacingSpline();
  m_fClock = 0.0f;
  if (m_bGhostMode) ResetGhosts();
  for (int i = 0; i < m_iNumEntries; ++i) {
    CKD_Vehicle& v = m_pVehicles[i];
    CKD_PhysicsComponent* p = v.Physics();
    if (!p) continue;
    if (v.GetEntry()) v.SetRiderLogic(v.GetEntry()->m_oAids.m_bManualRiderMovementInverted);
    // Every start re-arms the bike from its parameter sets (wear, damage
    // and the engine's state go back to the start's) and the play
    // component's counts.
    if (m_bMapLoaded) {
      const uint16_t mode = (p->m_wFlags & Physics::Vehicle::kAI) ? Physics::Vehicle::kAI : Physics::Vehicle::kHuman;
      // Saved before the set-up and added back after it, so that remote, held and ghost bikes keep
      // their role through the reset.
      const uint16_t keep = static_cast<uint16_t>(p->m_wFlags & (kDriveRemote | kDriveHeld | kDriveGhost));
      p->ClearRun();
      p->Init(&m_oLibrary);
      p->SetDriveMode(mode, nullptr);
      p->m_wFlags = static_cast<uint16_t>(p->m_wFlags | keep);
    }
    if (v.GetPlayComponent()) v.GetPlayComponent()->Init(&m_oDamage, &m_oThresholds);
    // UpdateSubstep only ever raises this value, so without the reset a new race would start with
    // the last one's top speed.
    if (v.GetEntry()) v.GetEntry()->m_oTime.m_fTopSpeed = 0.0f;
    GVector3 pos, dir;
    v.GetStartTransform(pos, dir);
    v.GetPilot()->SetStartPose(pos, dir, GVector3(0.0f, 1.0f, 0.0f), 0);
    PlaceAtStart(i);
    ClearVehicleFlags(i, kDriveInBox | kDriveFinished | kDriveOutOfRace | kDriveNoSlipstream);
    // Neutral controls keep the last race's inputs out of the settling steps below.
    p->m_cThrottle = p->m_cFrontBrake = p->m_cRearBrake = 0;
    p->m_cSteer = p->m_cRiderPosture = 0;
  }
  ResetGroundTriangles(-1);
  if (m_bGhostMode) {
    // The loop above has set the copies up like ordinary bikes, so they are made ghosts again
    // here.
    for (int i = m_iNumVehicles; i < m_iNumEntries; ++i) MakeGhostCopy(i);
    if (!m_bReplayRegistered) RegisterGhostRecorders();
    LoadStoredGhost();
  } else if (m_pReplay && !m_bReplayRegistered) {
    // One track per local human rider (at most two): whoever is not
    // recorded replays from the seeded starting state.
    int tracks = 0;
    for (int i = 0; i < m_iNumEntries; ++i) {
      const SKD_VehicleEntry* e = m_pVehicles[i].GetEntry();
      // Remote riders are human too but do not take one of the recording tracks.
      const bool local = e && (e->m_uFlags & SKD_VehicleEntry::HUMAN) && !(e->m_uFlags & SKD_VehicleEntry::REMOTE);
      const bool track = local && tracks < CKD_Replay::kMaxTracks;
      // Only a successful registration with a track uses one up, so after a failure the next local
      // rider can still have it.
      if (m_pReplay->RegisterVehicle(i, track) && track) ++tracks;
    }
    m_pReplay->SetState(SKD_VehicleManagerState::kSize, nullptr);
    m_bReplayRegistered = true;
  }
  if (m_pReplay && !m_bGhostMode) m_pReplay->SetMode(CKD_Replay::MODE_REWIND);
  m_oHighlights.ResetPlayback();
  if (!m_bHighlightsSized) {
    // Once, at the first reset: the candidates a race of this length keeps.
    m_oHighlights.SetConfig(KD_HighlightConfigFromGame());
    // Uses the lap count that SetRaceLength stored, which therefore has to be set before the first
    // reset.
    m_oHighlights.SetCapacityForLaps(m_iLaps);
    m_bHighlightsSized = true;
  }
  if (m_pMobObjects && m_bMapLoaded) m_pMobObjects->ResetAll(m_pCollisions, m_uCollisionMap);
  m_bInitialised = true;
  SettleVehiclesOnGround(substepTime);
  for (int i = 0; i < m_iNumEntries; ++i) {
    CKD_Vehicle& v = m_pVehicles[i];
    if (!v.Physics()) continue;
    CKD_AIPilot* pilot = v.GetPilot();
    // A pilot the AI manager has not set up yet keeps at least its follower.
    if (!pilot->GetRacingSpline() && spline.GetNumSamples() > 0) {
      pilot->SetVehicle(&v, i);
      pilot->Init(&spline, &m_pAIManager->PitSpline(), &m_pAIManager->Links(), v.Physics()->m_Body.m_vPosition,
                  m_iNumVehicles);
    }
    pilot->SetReferenceSample(m_pAIManager->GetStartSample());
    // Comes after the settling, so the pilot's place on the track belongs to the bike's final
    // position and not to the raw start transform.
    pilot->SnapToPosition(v.Physics()->m_Body.m_vPosition);
  }
  // Every start draws the bikes' random seeds from the AI manager's seed.
  m_pAIManager->SeedVehicles();
  if (!m_bMarkersShown) {
    m_bMarkersShown = true;
    ShowSectorMarkers();
  }
  // A rolling start drives the whole field in; start mode 2 the human
  // riders, for a short run-in of theirs.
  if (m_pRace) {
    // Mode 3 drives humans and AI alike, and mode 2 the humans only, for three seconds. A rolling
    // time outside the running state falls through to the start-mode test.
    const float rolling = m_pRace->GetRollingStartTime();
    if (rolling > 0.0f && m_pRace->IsRunningState())
      RunIn(rolling, substepTime, 3);
    else if (m_pRace->GetStartMode() == 2)
      RunIn(3.0f, substepTime, 2);
  }
}

// Simulates the chosen riders for a while before the race proper. The time runs in a local
// variable, so m_fClock still stands at its old value when the run-in ends.
void CKD_VehicleManager::RunIn(float duration, float dt, int mode) {
  // The length comes from the challenge's data: a few seconds are meant,
  // a minute is the most that is run.
  constexpr float kLongestRunIn = 60.0f;
  if (!m_pAIManager || !m_pObstacles || !(dt > 0.0f) || !(duration > 0.0f)) return;
  // NaN was turned away above, so what this catches is a length over a minute, an infinite one
  // included.
  if (!(duration <= kLongestRunIn)) duration = kLongestRunIn;
  bool driven[kMaxVehicles] = {};
  bool any = false;
  // The riders only: ghost copies follow their recorded laps.
  for (int i = 0; i < m_iNumVehicles && i < kMaxVehicles; ++i) {
    if (!m_pVehicles[i].Physics()) continue;
    // Bit 2 of the mode selects the humans and bit 1 the others, so mode 3 selects everyone.
    driven[i] = (mode & (VmIsHuman(m_pVehicles[i]) ? 2 : 1)) != 0;
    any = any || driven[i];
  }
  if (!any) return;
  uint8_t stepped[kMaxVehicles];
  float lengths[kMaxVehicles];
  const float start = m_fClock, end = m_fClock + duration;
  int k = 0;
  for (float t = start; t < end; t += dt) {
    m_pAIManager->PreUpdate(dt);
    m_pAIManager->UpdatePilots(t, dt, driven);
    // Once only, right after the first pilot update, the driven pilots are switched to the racing
    // state.
    if (t == start)
      for (int i = 0; i < m_iNumVehicles && i < kMaxVehicles; ++i)
        if (driven[i]) m_pVehicles[i].GetPilot()->SetRacingState();
    // Each step of dt is one of the race's substeps: a bike of two
    // substeps a race step moves dt. Only the driven bikes are stepped:
    // the others stand where they settled, without contact passes.
    UpdatePhysics(dt, 2.0f * dt, k, stepped, lengths, driven);
    m_pObstacles->UpdateBoundingBoxes(stepped);
    m_pObstacles->UpdateCollisions(stepped, lengths);
    // k alternates between 0 and 1. A bike with one substep moves only at k = 0 but by 2 * dt, so
    // after two rounds it has covered the same time as a bike with two substeps.
    k ^= 1;
  }
}

void CKD_VehicleManager::LaunchVehicle(int index, bool inBox, float startOffset, float substepTime, bool online) {
  CKD_Vehicle* v = GetVehicle(index);
  if (!v || !v->Physics() || !m_pAIManager || !m_pAIManager->GetStartSample()) return;
  CKD_AIPilot* pilot = v->GetPilot();
  const bool remote = TestVehicleFlags(index, kDriveRemote);
  if (inBox) {
    // The offset is walked backwards from the start sample, so a positive startOffset puts the
    // bike behind the line.
    const CKD_SplineInfo* s = PlaceAtDistance(m_pAIManager->GetStartSample(), -startOffset, index);
    PlaceAtStart(index);
    // Limited to this bike, so the ground contacts of the others on the track stay as they are.
    ResetGroundTriangles(index);
    ClearVehicleFlags(index, kDriveInBox);
    pilot->LaunchOnLine(s, m_fClock, remote);
    // Mode 2 drives every human rider for these four seconds, not just the one launched. Online
    // there is no run-in.
    if (!online) RunIn(4.0f, substepTime, 2);
  } else {
    pilot->LaunchIntoPitLane(substepTime, remote);
  }
  // Offline, the other bikes still on the pit spline are sent to the pit box. Ghost copies are
  // left alone.
  if (online) return;
  for (int i = 0; i < m_iNumEntries; ++i) {
    CKD_AIPilot* other = m_pVehicles[i].GetPilot();
    if (i != index && m_pVehicles[i].Physics() && other->IsOnPitSpline() && !TestVehicleFlags(i, kDriveGhost))
      other->EnterState(CKD_AIPilot::ST_PIT_BOX);
  }
}

int CKD_VehicleManager::ShowSectorMarkers() {
  m_iSectorMarkers = 0;
  if (!m_pRace || !m_pAIManager || !m_pRace->WantsSectorMarkers()) return 0;
  float lines[kMaxMarkers];
  int n = m_pRace->GetSectorLines(lines, kMaxMarkers);
  if (n <= 0) return 0;
  // The race may report more lines than the buffer holds, and only as many as fit are used.
  if (n > kMaxMarkers) n = kMaxMarkers;
  const float L = m_pAIManager->RacingSpline().GetLength();
  for (int s = 0; s < n; ++s) {
    // Insertion in ascending order.
    const float m = L - lines[s];
    int j = s;
    while (j > 0 && m_afSectorMarkers[j - 1] > m) {
      m_afSectorMarkers[j] = m_afSectorMarkers[j - 1];
      --j;
    }
    m_afSectorMarkers[j] = m;
  }
  m_iSectorMarkers = n;
  m_pRace->ShowSectorMarkers(m_afSectorMarkers, n);
  return n;
}

void CKD_VehicleManager::SettleVehiclesOnGround(float dt) {
  if (!m_pObstacles || !(dt > 0.0f)) return;
  for (int i = 0; i < m_iNumEntries; ++i) {
    CKD_PhysicsComponent* p = m_pVehicles[i].Physics();
    if (!p) continue;
    // Marks the bike as settling for just these steps; the flag is taken off again after the loop.
    p->m_wFlags = static_cast<uint16_t>(p->m_wFlags | kDriveSettling);
    float elapsed = 0.0f, ground = 0.0f;
    m_pObstacles->PlaceOnGround(dt, i);
    // Ends once both wheels have been near the ground for more than two seconds in total, not
    // necessarily without a break. The second limit stops a bike that never comes to rest after
    // about four seconds.
    while (ground <= 2.0f && elapsed <= 4.0f) {
      const int k = p->m_Params.iIterations < 1 ? 1 : p->m_Params.iIterations;
      p->UpdateReferencePoint();
      p->BeginStep(dt, true);
      p->ApplyControls(dt, false);
      for (int it = 0; it < k; ++it) {
        if (it > 0) p->UpdateWheelFrames();
        // The step is shared among the iterations: dt 0.01 with four iterations integrates 0.0025
        // each time. The wheel frames are refreshed in between because the bike has moved.
        p->Integrate(dt / static_cast<float>(k), it == 0);
        p->PostIntegrate(dt / static_cast<float>(k));
      }
      m_pObstacles->UpdateVehicleWheels(dt, i);
      if (p->m_aWheels[0].IsNearGround() && p->m_aWheels[1].IsNearGround()) ground += dt;
      elapsed += dt;
    }
    p->m_wFlags = static_cast<uint16_t>(p->m_wFlags & ~kDriveSettling);
  }
}

void CKD_VehicleManager::ResetGroundTriangles(int index) {
  CKD_AdjMap* map = m_pCollisions ? m_pCollisions->GetAdjMap(m_uCollisionMap) : nullptr;
  if (!map) return;
  for (int i = 0; i < m_iNumEntries; ++i) {
    // A negative index means every vehicle, and otherwise only the one named is done.
    if (index >= 0 && i != index) continue;
    CKD_PhysicsComponent* p = m_pVehicles[i].Physics();
    if (!p) continue;
    CKD_StcTriangle walker;
    walker.Locate(p->m_Body.m_vPosition.x, p->m_Body.m_vPosition.z, map);
    p->SetGroundContact(walker);
  }
}

// ------------------------------------------------------------- stepping

void CKD_VehicleManager::UpdateSubstep(float substepTime, float stepTime, int substepIndex) {
  if (m_iNumEntries <= 0 || !m_pObstacles) return;
  (void)stepTime;
  if (m_pAIManager) {
    // The pilots run before the physics, at the clock value of the start of this substep.
    m_pAIManager->PreUpdate(substepTime);
    m_pAIManager->Update(m_fClock, substepTime);
  }
  uint8_t stepped[kMaxVehicles];
  float lengths[kMaxVehicles];
  UpdatePhysics(substepTime, stepTime, substepIndex, stepped, lengths);
  // The boxes must be refreshed after the bikes have moved, so that the collision pass works with
  // this substep's positions.
  m_pObstacles->UpdateBoundingBoxes(stepped);
  m_pObstacles->UpdateCollisions(stepped, lengths);
  UpdateMobileObjects(substepTime);
  if (m_pfnSubstepObserver) m_pfnSubstepObserver(m_pSubstepContext);
  // Each rider's top speed of the race (the simulated sessions' reference).
  for (int i = 0; i < m_iNumVehicles; ++i) {
    SKD_VehicleEntry* e = m_pVehicles[i].GetEntry();
    const CKD_PhysicsComponent* p = m_pVehicles[i].Physics();
    if (e && p && p->m_State.m_fSpeed > e->m_oTime.m_fTopSpeed) e->m_oTime.m_fTopSpeed = p->m_State.m_fSpeed;
  }
  // Advanced last, so everything in this substep has seen the same time.
  m_fClock += substepTime;
}

void CKD_VehicleManager::UpdatePhysics(float, float stepTime, int k, uint8_t* stepped, float* lengths,
                                       const bool* only) {
  const int n = m_iNumEntries;
  for (int i = 0; i < n; ++i) {
    CKD_PhysicsComponent* b = m_pVehicles[i].Physics();
    // Both outputs are written for each entry, even for bikes that are skipped, because the
    // collision passes read the arrays afterwards.
    stepped[i] = 0;
    lengths[i] = 0.0f;
    // A ghost copy rides only while it is shown.
    if (!b || (only && !only[i]) || (i >= m_iNumVehicles && !m_abCopyShown[i])) continue;
    const int substeps = b->m_iSubsteps < 1 ? 1 : b->m_iSubsteps;
    // A bike divides the race step by its own substep count. With a step of 0.02, one with two
    // substeps moves 0.01 at k = 0 and k = 1, while one with a single substep moves 0.02 at k = 0
    // and rests at k = 1.
    stepped[i] = k < substeps ? 1 : 0;
    lengths[i] = stepTime / static_cast<float>(substeps);
    if (!stepped[i]) continue;
    if (b->m_wFlags & kDriveHeld) {
      // Held on the grid: at rest whatever the rider asks.
      b->m_cThrottle = 0;
      b->m_cFrontBrake = 127;
    }
    b->UpdateReferencePoint();
    b->BeginStep(lengths[i], k == 0);
    const bool retiredHuman = (b->m_wFlags & kDriveHuman) && m_pVehicles[i].GetEntry() &&
                              (m_pVehicles[i].GetEntry()->m_oTime.m_uResultFlags & SKD_RaceTimeRecord::RETIRED);
    b->ApplyControls(lengths[i], retiredHuman);
  }
  // Runs once per race step, after all the controls are applied and before any bike is integrated,
  // so the order of the bikes in the array does not affect the distances.
  if (k == 0) {
    // Slipstream: the along-track distance of the followers, positive when
    // the other bike is ahead.
    for (int i = 0; i < n; ++i) {
      CKD_PhysicsComponent* a = m_pVehicles[i].Physics();
      const CKD_CurveFollower& fa = m_pVehicles[i].GetPilot()->Follower();
      if (!a || !stepped[i] || !fa.GetSample() || (a->m_wFlags & (kDriveGhost | kDriveNoSlipstream))) continue;
      const float L = fa.GetSpline()->GetLength();
      for (int j = 0; j < n; ++j) {
        CKD_PhysicsComponent* b = m_pVehicles[j].Physics();
        const CKD_CurveFollower& fb = m_pVehicles[j].GetPilot()->Follower();
        // Distances can only be compared along one spline, so a bike in the pit lane gives no
        // slipstream to one on the track.
        if (i == j || !b || (b->m_wFlags & kDriveGhost) || !fb.GetSample() || fb.GetSpline() != fa.GetSpline()) continue;
        float d = fa.GetDistance() - fb.GetDistance();
        // Takes the shorter way round the lap. With L = 4000, a at 10 and b at 3990, d is -3980
        // and becomes 20: b is 20 ahead across the line.
        if (d > 0.5f * L) d -= L;
        else if (d < -0.5f * L) d += L;
        if (d > 0.0f && d < a->m_Params.fMaxSlipstreamDistance)
          a->ApplySlipstream(b->m_vReferencePoint, b->m_Body.m_vVelocity, b->m_State.m_fSpeed,
                             a->m_fHullHalfWidth + b->m_fHullHalfWidth);
      }
    }
  }
  // A separate loop, because a bike integrated earlier would already have moved when another one
  // measured its slipstream.
  for (int i = 0; i < n; ++i) {
    if (!stepped[i]) continue;
    CKD_PhysicsComponent* b = m_pVehicles[i].Physics();
    const int iterations = b->m_Params.iIterations < 1 ? 1 : b->m_Params.iIterations;
    const float h = lengths[i] / static_cast<float>(iterations);
    for (int it = 0; it < iterations; ++it) {
      if (it > 0) b->UpdateWheelFrames();
      b->Integrate(h, it == 0);
      b->PostIntegrate(h);
    }
  }
}

bool CKD_VehicleManager::AfterStep(float) { return HighlightGap(); }

// The gap in race time to the rider one position ahead, positive when this rider came later. It is
// 0 with outAhead at -1 when there is no such rider, and 0 with a positive outLaps when he is at
// least a lap ahead.
float CKD_VehicleManager::GetGapToVehicleAhead(int index, int* outAhead, int* outLaps) const {
  if (outAhead) *outAhead = -1;
  if (outLaps) *outLaps = -1;
  if (index < 0 || index >= m_iNumVehicles || m_iNumVehicles < 2) return 0.0f;
  const SKD_VehicleEntry* me = m_pVehicles[index].GetEntry();
  if (!me || me->m_oTime.m_iPosition <= 0) return 0.0f;
  int ahead = -1;
  for (int i = 0; i < m_iNumVehicles && ahead < 0; ++i) {
    const SKD_VehicleEntry* e = m_pVehicles[i].GetEntry();
    if (i != index && e && e->m_oTime.m_iPosition == me->m_oTime.m_iPosition - 1) ahead = i;
  }
  if (ahead < 0) return 0.0f;
  if (outAhead) *outAhead = ahead;
  const SKD_RaceTimeRecord& mine = me->m_oTime;
  const SKD_RaceTimeRecord& theirs = m_pVehicles[ahead].GetEntry()->m_oTime;
  CKD_PlayComponent* myPlay = m_pVehicles[index].GetPlayComponent();
  CKD_PlayComponent* theirPlay = m_pVehicles[ahead].GetPlayComponent();
  const int s = myPlay ? myPlay->GetLastSectorIndex() : -1;
  const int t = theirPlay ? theirPlay->GetLastSectorIndex() : -1;
  int laps = theirs.m_iLaps - mine.m_iLaps;
  // Only sectors 0 and 1 have stored times. After any other sector the two riders are compared at
  // the lap line.
  if (s < 0 || s > 1) {
    if (outLaps) *outLaps = laps;
    return laps > 0 ? 0.0f : mine.m_fRaceTimeAtLapLine - theirs.m_fRaceTimeAtLapLine;
  }
  // The leader has started another lap but has not yet passed the sector this rider passed last.
  // With laps 4 and 3, the leader's last sector 0 and mine 1, the difference of 1 falls to 0, and
  // the times at sector 1 are compared.
  if (s > t) --laps;
  if (outLaps) *outLaps = laps;
  return laps > 0 ? 0.0f : mine.m_afSectorRaceTimes[s] - theirs.m_afSectorRaceTimes[s];
}

// ------------------------------------------------------------- snapshot

void CKD_VehicleManager::SaveRaceState(SKD_VehicleManagerState& state, float runningTime) const {
  // Clearing first leaves zeros in the slots of absent vehicles and of those without an entry.
  std::memset(state.m_aBytes, 0, sizeof state.m_aBytes);
  VmPutU32(state.m_aBytes, static_cast<uint32_t>(m_pAIManager ? m_pAIManager->GetSeed() : 0));
  for (int i = 0; i < m_iNumVehicles && i < kMaxVehicles; ++i) {
    const SKD_VehicleEntry* e = m_pVehicles[i].GetEntry();
    if (!e) continue;
    uint8_t* slot = state.m_aBytes + SKD_VehicleManagerState::kSlotsAt + SKD_VehicleManagerState::kSlotSize * i;
    // The slot holds lap count, race time, current lap and last lap, four bytes each.
    // LoadRaceState reads the same offsets, so both must change together.
    VmPutU32(slot, static_cast<uint32_t>(e->m_oTime.m_iLaps));
    VmPutF32(slot + 4, e->m_oTime.m_fRaceTime);
    VmPutF32(slot + 8, e->m_oTime.m_fCurrentLap);
    VmPutF32(slot + 12, e->m_oTime.m_fLastLap);
  }
  VmPutF32(state.m_aBytes + SKD_VehicleManagerState::kRunningAt, runningTime);
  VmPutF32(state.m_aBytes + SKD_VehicleManagerState::kClockAt, m_fClock);
}

void CKD_VehicleManager::LoadRaceState(const SKD_VehicleManagerState& state, bool playManagerOnly, float* runningTime) {
  if (m_pAIManager) m_pAIManager->SetSeed(static_cast<int32_t>(VmGetU32(state.m_aBytes)));
  // In this mode the seed alone is restored, and the clock, the running time and the riders' times
  // stay as they are.
  if (playManagerOnly) return;
  m_fClock = VmGetF32(state.m_aBytes + SKD_VehicleManagerState::kClockAt);
  if (runningTime) *runningTime = VmGetF32(state.m_aBytes + SKD_VehicleManagerState::kRunningAt);
  for (int i = 0; i < m_iNumVehicles && i < kMaxVehicles; ++i) {
    SKD_VehicleEntry* e = m_pVehicles[i].GetEntry();
    // A vehicle without an entry is passed over, but slots go by index, so the riders after it
    // still read their own.
    if (!e) continue;
    const uint8_t* slot = state.m_aBytes + SKD_VehicleManagerState::kSlotsAt + SKD_VehicleManagerState::kSlotSize * i;
    e->m_oTime.m_iLaps = static_cast<int32_t>(VmGetU32(slot));
    e->m_oTime.m_fRaceTime = VmGetF32(slot + 4);
    e->m_oTime.m_fCurrentLap = VmGetF32(slot + 8);
    e->m_oTime.m_fLastLap = VmGetF32(slot + 12);
  }
}
