// CKD_Vehicle: a bike with its rider as the race sees it. It owns one of
// each component it has so far (physics, AI pilot, play component) and
// links them; the graphics and sound components of later subsystems are
// absent and every use checks. It keeps the start transform the placement
// writes and the reset reads, its entry for the physics (filled from the
// database's entry) and the shown, cockpit and active switches.
//
// The vehicle state record (1144 bytes, little-endian, field by field):
//   0    physics-component state (576 bytes, then zeros to 608)
//   608  AI-pilot state (248 bytes)
//   856  play-component state (288 bytes); its last 176 bytes are the
//        vehicle's race-time record
#pragma once

#include <cstdint>

#include "gamelib/vehicles/ai/CKD_AIPilot.h"
#include "gamelib/vehicles/physics/IKD_RaceVehicle.h"
#include "gamelib/vehicles/physics/SKD_PhysicsEntry.h"
#include "orv/GVector.h"

class CKD_PhysicsComponent;
class CKD_PlayComponent;
class IKD_VehicleGraphics;
class IKD_VehicleRace;
struct SKD_VehicleEntry;
struct SKD_RaceTimeRecord;
namespace Physics {
class ParameterLibrary;
}

class CKD_Vehicle : public IKD_RaceVehicle {
 public:
  enum { kStateSize = 1144, kPhysicsAt = 0, kPilotAt = 608, kPlayAt = 856, kPlaySize = 288, kTimeSize = 176 };

  CKD_Vehicle() = default;
  ~CKD_Vehicle() override;
  CKD_Vehicle(const CKD_Vehicle&) = delete;
  CKD_Vehicle& operator=(const CKD_Vehicle&) = delete;

  // Releases components an earlier call built, then builds physics, pilot
  // and play component; false when memory is short (those left are null).
  bool CreateComponents();
  // Links the components to this vehicle and gives them its index.
  void LinkComponents(int index);
  int GetIndex() const { return m_iIndex; }
  void SetRace(IKD_VehicleRace* race) { m_pRace = race; }
  IKD_VehicleRace* GetRace() const { return m_pRace; }
  // The database's entry: its riding aids, flags and bike name feed the
  // physics entry.
  void BindEntry(SKD_VehicleEntry* entry, const char* bikeName);
  SKD_VehicleEntry* GetEntry() const { return m_pEntry; }

  void SaveState(uint8_t record[kStateSize]);
  // Reads a record from a snapshot of this race.
  void LoadState(const uint8_t record[kStateSize]);

  // The physics component's parameter set-up from the library.
  void ApplyParameters(Physics::ParameterLibrary* library);

  void SetStartTransform(const ORV::GVector3& position, const ORV::GVector3& direction) {
    m_vStartPosition = position;
    m_vStartDirection = direction;
    m_uStartFlag = 0;
  }
  uint8_t GetStartTransform(ORV::GVector3& position, ORV::GVector3& direction) const {
    position = m_vStartPosition;
    direction = m_vStartDirection;
    return m_uStartFlag;
  }

  CKD_AIPilot* GetPilot() { return m_pPilot; }
  // The bike model's name BindEntry was given ("" before).
  const char* GetBikeName() const { return m_szBike; }
  CKD_PhysicsComponent* Physics() { return m_pPhysics; }

  // IKD_RaceVehicle
  CKD_PhysicsComponent* GetPhysicsComponent() override { return m_pPhysics; }
  bool IsActive() const override { return m_bActive; }
  bool IsControlSuspended() const override;
  bool GetTrackedNodePosition(ORV::GVector3&) const override { return false; }
  IKD_WheelSound* GetWheelSound() override { return nullptr; }
  uint8_t GetRaceFlags() const override { return 0; }
  void SetRiderLogic(uint8_t value) override {
    if (m_pPilot) m_pPilot->SetBodyAssist(value);
  }
  void OnGearChange() override {}
  void OnBorderCrash() override;
  void OnFall(float speed) override;
  CKD_PlayComponent* GetPlayComponent() override { return m_pPlay; }
  IKD_TrackFollower* GetTrackFollower() override { return m_pPilot; }
  IKD_TrackGuide* GetTrackGuide() override { return m_pPilot; }
  void OnTouchedVehicle(int) override {}
  // The bike's graphics (not owned; null while the race has none): the
  // physics reads its collision box from the bike model through it.
  void SetGraphics(IKD_VehicleGraphics* graphics) { m_pGraphics = graphics; }
  IKD_VehicleGraphics* GetGraphics() const { return m_pGraphics; }
  int GetHullDummies(ORV::GVector3* out, int capacity) const override;
  bool GetModelBoundingBox(ORV::GVector3& min, ORV::GVector3& max) const override;
  bool GetLateStart(float& seconds) const override {
    seconds = 0.0f;
    return false;
  }

  bool m_bShown = true;
  bool m_bCockpitView = false;
  bool m_bActive = true;
  float m_fSimulationStamp = 0.0f;

 private:
  void ReleaseComponents();

  CKD_AIPilot* m_pPilot = nullptr;
  CKD_PlayComponent* m_pPlay = nullptr;
  CKD_PhysicsComponent* m_pPhysics = nullptr;
  IKD_VehicleRace* m_pRace = nullptr;
  IKD_VehicleGraphics* m_pGraphics = nullptr;
  SKD_VehicleEntry* m_pEntry = nullptr;
  SKD_PhysicsEntry m_oPhysicsEntry;
  char m_szBike[64] = {};
  int m_iIndex = 0;
  ORV::GVector3 m_vStartPosition{0.0f, 0.0f, 0.0f};
  ORV::GVector3 m_vStartDirection{0.0f, 0.0f, 1.0f};
  uint8_t m_uStartFlag = 0;
};

// The race-time record, field by field at its fixed offsets (176 bytes).
void KD_WriteRaceTimeRecord(const SKD_RaceTimeRecord& record, uint8_t out[176]);
void KD_ReadRaceTimeRecord(const uint8_t in[176], SKD_RaceTimeRecord& record);
