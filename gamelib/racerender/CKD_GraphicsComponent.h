// CKD_GraphicsComponent: the drawable bike of one rider. For now it holds
// what the race scene needs of it: the rider's key, the bike model with the
// node names of its parts, the rider who sits on it, the vehicle it is
// drawn for, the registered and race-only marks, visibility and opacity,
// and the (still empty) render-job lists. It is the rider's host: the
// rider finds the bike's seat, grips and pegs through it and has his pose
// finished at the race world's synchronisation point.
//
// The race resource helper makes one per rider through the maker that
// InstallMaker registers; races borrow them.
#pragma once

#include <cstdint>
#include <vector>

#include "gamelib/scene/IKD_BikeGraphics.h"
#include "gamelib/vehicles/IKD_RiderHost.h"
#include "orv/TString.h"

class CKD_RiderSyncQueue;
class CKD_Vehicle;

class CKD_GraphicsComponent : public IKD_BikeGraphics, public IKD_RiderHost {
 public:
  enum { kJobLists = 4 };

  CKD_GraphicsComponent() = default;
  ~CKD_GraphicsComponent() override;
  CKD_GraphicsComponent(const CKD_GraphicsComponent&) = delete;
  CKD_GraphicsComponent& operator=(const CKD_GraphicsComponent&) = delete;

  // Makes the race resource helper build its bikes from this class.
  static void InstallMaker();

  // ---- IKD_BikeGraphics
  void Init(uint64_t key, ORV::CObject3d* model, const ModelDefinition::CVehicleNames& names,
            int32_t initFlag) override;
  uint64_t GetKey() const override { return m_uKey; }
  ORV::CObject3d* GetModel() const override { return m_pModel; }
  IKD_RiderHost* GetRiderHost() override { return this; }
  void SetRider(CKD_RiderComponent* rider) override { m_pRider = rider; }
  CKD_RiderComponent* GetRider() const override { return m_pRider; }
  void SetRegistered(bool registered) override { m_bRegistered = registered; }
  bool IsRegistered() const override { return m_bRegistered; }
  void SetRaceOnly(bool raceOnly) override { m_bRaceOnly = raceOnly; }
  bool IsRaceOnly() const override { return m_bRaceOnly; }
  void SetFadeLevel(uint8_t level) override { m_uFade = level; }
  uint8_t GetFadeLevel() const override { return m_uFade; }
  void ResetPartMatrices() override;
  void DetachFromWorld() override;

  // ---- the race
  void SetVehicle(CKD_Vehicle* vehicle) { m_pVehicle = vehicle; }
  CKD_Vehicle* GetVehicle() const { return m_pVehicle; }
  void SetRiderSyncQueue(CKD_RiderSyncQueue* queue) { m_pSyncQueue = queue; }
  void SetVisible(bool visible) { m_bVisible = visible; }
  bool IsVisible() const { return m_bVisible; }
  // The qualified node name of a part of the bike ("" when it has none).
  const char* GetPartName(int32_t part) const;
  ORV::CObject3d* GetPart(int32_t part) const;
  unsigned GetRenderJobCount(int32_t list) const { return static_cast<unsigned>(m_aJobs[list].size()); }

  // ---- IKD_RiderHost
  void ReadInputs(SKD_RiderInputs& out) override;
  ORV::CObject3d* FindBikeNode(int model, uint64_t nameHash) override;
  const char* GetBikeModelName() override { return m_oModelName.c_str(); }
  void QueueFinishPose(CKD_RiderComponent& rider) override;
  ORV::ThreadSync* CreateRiderJob(eKD_RiderJob, CKD_RiderComponent&) override { return nullptr; }
  void RemoveRiderJob(ORV::ThreadSync*) override {}
  CKD_RiderComponent* TakeTouchingRider() override { return nullptr; }

 private:
  enum { kParts = 26 };
  uint64_t m_uKey = 0;
  ORV::CObject3d* m_pModel = nullptr;  // one reference
  CKD_RiderComponent* m_pRider = nullptr;
  CKD_Vehicle* m_pVehicle = nullptr;
  CKD_RiderSyncQueue* m_pSyncQueue = nullptr;
  ORV::TString<char> m_oModelName;
  ORV::TString<char> m_aPartNames[kParts];
  ORV::CObject3d* m_apParts[kParts] = {};
  ORV::GMatrix m_amRest[kParts];
  std::vector<ORV::ThreadSync*> m_aJobs[kJobLists];
  bool m_bRegistered = false;
  bool m_bRaceOnly = false;
  bool m_bVisible = true;
  uint8_t m_uFade = 255;
};
