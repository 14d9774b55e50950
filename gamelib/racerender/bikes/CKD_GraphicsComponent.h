// CKD_GraphicsComponent: the drawable bike of one rider. Init finds the
// parts of the bike model that move or change (handlebar, forks, swing-arm,
// rims and wheels with their blurred twins, brake discs, chain, glass,
// collision shape, livery parts, number plates, exhaust dummies) by their
// qualified names, holds each with a reference and dresses them with the
// shared livery, rim, glass and tyre textures. From then on the component
// keeps the bike's pose matrices, visibility, fade and level of detail and
// hands them to the render thread through its render-sync jobs; the
// graphics manager runs it once per frame, nearest bike first.
//
// It is also the rider's host (the rider finds the bike's seat, grips and
// pegs through it and has his pose finished at the synchronisation point)
// and the physics' source of the collision box, read from the model's
// hidden "collisionshape".
//
// The race resource helper makes one per rider through the maker that
// InstallMaker registers; races borrow them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/scene/Objects3dManager.h"
#include "gamelib/racerender/bikes/CKD_BikeDamagePictures.h"
#include "gamelib/racerender/marks/CKD_TyreTintRecord.h"
#include "gamelib/scene/CModelNames.h"
#include "gamelib/scene/IKD_BikeGraphics.h"
#include "gamelib/vehicles/rider/IKD_RiderHost.h"
#include "gamelib/vehicles/vehicle/IKD_VehicleGraphics.h"
#include "libs/physics/Wheel.h"
#include "orv/GMatrix.h"
#include "orv/TString.h"

class CKD_RiderSyncQueue;
class CKD_RiderTrackGround;
class CKD_Vehicle;
class CKD_PhysicsComponent;
class IKD_RaceWorld;
namespace RenderLib {
class Base3dWorld;
}
namespace ORV {
class CFrustum;
class CMaterial;
class ITexture;
class ThreadSync;
}  // namespace ORV

// What the graphics hand to a neighbour each frame they are not wired to
// yet (car effects, marks, cockpit, wheel occlusion): a bike installs one
// when that side exists. Every call has an empty default.
class IKD_BikeGraphicsHooks {
 public:
  virtual ~IKD_BikeGraphicsHooks() = default;
  // Once per drawn frame, before the first bike's calls.
  virtual void BeginFrame() {}
  // Car effects, then trail, tyre marks and stamps, with the step time.
  virtual void UpdateEffects(class CKD_GraphicsComponent&, bool /*skipEffects*/, float /*dt*/) {}
  virtual void UpdateCockpit(class CKD_GraphicsComponent&, float /*dt*/) {}
  // One wheel's shadow for the race world's wheel occlusion.
  virtual void AddWheelShadow(class CKD_GraphicsComponent&, int /*wheel*/) {}
  virtual void ResetEffects(class CKD_GraphicsComponent&) {}
};

class CKD_GraphicsComponent : public IKD_BikeGraphics, public IKD_RiderHost, public IKD_VehicleGraphics {
 public:
  using CVehicleNames = ModelDefinition::CVehicleNames;
  enum { kJobLists = 4, kParts = CVehicleNames::kParts };
  enum { kFront = 0, kRear = 1 };
  // The weather codes of the tyre sets; kCurrentWeather stands for the
  // current race's.
  enum { kSunny = 0, kWet = 1, kCloudy = 2, kRainy = 3, kCurrentWeather = 5 };
  // Bits of the physics' drive flags the graphics read.
  enum : uint16_t { kFlagGhost = 0x0008, kFlagHidden = 0x0040 };
  // The "none" level of detail.
  static constexpr int32_t kNoLOD = -1;

  // One wheel's pose and parts.
  struct SWheel {
    ORV::GMatrix m_mRim{ORV::IdentityFlag};
    ORV::GMatrix m_mSuspension{ORV::IdentityFlag};
    ORV::CObject3d* m_pRim = nullptr;
    ORV::CObject3d* m_apBlurredRim[2] = {};
    ORV::CObject3d* m_pSuspension = nullptr;
    ORV::CObject3d* m_pWheel = nullptr;
    ORV::CObject3d* m_apBlurredBrake[2] = {};
    int32_t m_iIndex = 0;
    float m_fRadius = 0.0f;
    float m_fHalfWidth = 0.0f;
    float m_fTyreFactor = 0.0f;
  };

  CKD_GraphicsComponent();
  ~CKD_GraphicsComponent() override;
  CKD_GraphicsComponent(const CKD_GraphicsComponent&) = delete;
  CKD_GraphicsComponent& operator=(const CKD_GraphicsComponent&) = delete;

  // Makes the race resource helper build its bikes from this class, and
  // races their graphics manager (CKD_GraphicsManager).
  static void InstallMaker();
  // The shared number-plate names, filled by the first component made.
  static const std::vector<const char*>& NumberPlateNames();

  // ---- IKD_BikeGraphics
  // Without a chassis the component stays empty (IsSetUp false).
  void Init(uint64_t key, ORV::CObject3d* model, const CVehicleNames& names, int32_t initFlag) override;
  uint64_t GetKey() const override { return m_uKey; }
  ORV::CObject3d* GetModel() const override { return m_pModel; }
  IKD_RiderHost* GetRiderHost() override { return this; }
  void SetRider(CKD_RiderComponent* rider) override { m_pRider = rider; }
  CKD_RiderComponent* GetRider() const override { return m_pRider; }
  void SetRegistered(bool registered) override { m_bRegistered = registered; }
  bool IsRegistered() const override { return m_bRegistered; }
  void SetRaceOnly(bool raceOnly) override { m_bRaceOnly = raceOnly; }
  bool IsRaceOnly() const override { return m_bRaceOnly; }
  void SetFadeLevel(uint8_t level) override { SetFadeAlpha(level); }
  uint8_t GetFadeLevel() const override { return static_cast<uint8_t>(m_iAlpha); }
  void ResetPartMatrices() override { RestoreRestPose(); }
  void DetachFromWorld() override;
  void ResetDisplayState() override { ResetForShowroom(); }
  void SetBoxDisplay(bool on) override { m_uSkip = on ? 1 : 0; }
  IKD_VehicleGraphics* BindVehicle(CKD_Vehicle* vehicle) override;

  bool IsSetUp() const { return m_pModel != nullptr; }

  // ---- model set-up
  // The shared texture (2-D class) of that name among the race resources.
  static ORV::ITexture* FindSharedTexture(const char* name);
  // Dry tyres for weather 0 and 2, rain tyres for 1 and 3; 5 is the
  // current race's weather.
  void SetTyreSet(int32_t weather);
  int32_t GetWeather() const { return m_iWeather; }
  void SetWeather(int32_t weather) { m_iWeather = weather; }
  // Material slots 0, 10 and 11 (diffuse, normal, specular) of every mesh
  // of the model whose material is named `material`; null textures and
  // missing slots are skipped.
  static void SetModelMaterialTextures(ORV::CObject3d* model, ORV::ITexture* diffuse, ORV::ITexture* normal,
                                       ORV::ITexture* specular, const char* material);
  // Slots 14 and 15 likewise.
  static void SetModelDamageTextures(ORV::CObject3d* model, ORV::ITexture* damage, ORV::ITexture* damageNormal,
                                     const char* material);
  // Slots 0, 10 and 11 of every material of the model emptied.
  static void ClearModelTextures(ORV::CObject3d* model);

  // ---- IKD_VehicleGraphics: the collision box
  bool GetBoundingBox12(ORV::GVector3 out[12]) const override;
  bool GetBoundingBox(ORV::GVector3 out[8]) const override;
  bool GetLocalBounds(ORV::GVector3& min, ORV::GVector3& max) const override;

  // ---- the race
  void SetVehicle(CKD_Vehicle* vehicle) { m_pVehicle = vehicle; }
  CKD_Vehicle* GetVehicle() const { return m_pVehicle; }
  CKD_PhysicsComponent* GetPhysics() const;
  void SetRiderSyncQueue(CKD_RiderSyncQueue* queue) { m_pSyncQueue = queue; }
  // A new world first takes the jobs off the old one.
  void SetWorld(IKD_RaceWorld* world) {
    if (world != m_pWorld) UnregisterRenderJobs();
    m_pWorld = world;
  }
  IKD_RaceWorld* GetWorld() const { return m_pWorld; }
  void SetHooks(IKD_BikeGraphicsHooks* hooks) { m_pHooks = hooks; }
  void SetHuman(bool human) { m_bHuman = human; }
  bool IsHuman() const { return m_bHuman; }
  // Every drawn object of the bike (the collision shape stays out) goes to
  // the world's sections by its category; answers how many went. A world
  // keeps what it was given, so a second call adds nothing.
  unsigned AddModelsToWorld(RenderLib::Base3dWorld* world);
  // Render jobs: the component's own job (level of detail, visibility,
  // fade) and one matrix job per moving part, registered with the race
  // world; removed again by UnregisterRenderJobs.
  void RegisterRenderJobs();
  void UnregisterRenderJobs();
  unsigned GetRenderJobCount() const { return static_cast<unsigned>(m_apJobs.size()); }
  // The component's render job at the synchronisation point: level of
  // detail, visibility and fade as the update side left them.
  void SynchronizeRenderState();
  bool IsSkipped() const { return m_uSkip != 0; }

  // ---- the suspension geometry the physics rides on
  // Built once per component from the model at rest (positions of the
  // parts under the chassis, x zeroed): the steering head (the handlebar's
  // place) as the front wheel's pivot, the suspension's place as the model
  // centre, the rim's place under the suspension as the centre offset,
  // their sum as the anchor offset, the rim's distance and, for the front,
  // the steering head's rake (the handlebar's local Z axis pitched down).
  // Each race start hands them to the physics' wheels; a wheel whose model,
  // suspension or rim is missing is not handed over (a wheel of radius 0
  // or hung at the chassis's origin cannot be ridden on), so it keeps the
  // physics' own geometry.
  void SetupSuspensionGeometry();
  bool HasSuspensionGeometry() const { return m_bGeometryComputed; }
  const Physics::WheelGeometry& GetSuspensionGeometry(int32_t wheel) const { return m_aGeometry[wheel & 1]; }
  bool IsWheelGeometryWhole(int32_t wheel) const;

  // Every restart of the race, and when the pit box shows the bike.
  void ResetForRace(bool restart);
  void ResetForShowroom();
  void RestoreRestPose();

  // Fade: 0 invisible .. 255 opaque. The render job applies it.
  void SetFadeAlpha(int32_t alpha);
  int32_t GetAlpha() const { return m_iAlpha; }
  int32_t GetAppliedAlpha() const { return m_iLastAlpha; }
  // Render side: the alpha applied (rider included).
  void SetAlpha(int32_t alpha);

  // Every object of the bike but the collision shape shown or hidden;
  // number plates stay hidden.
  void SetVisible(bool visible);
  bool IsVisible() const { return m_bVisible; }
  void UpdateVisibility(bool show);
  // Render side: visibility and alpha as the job copied them.
  void ApplyVisibility(bool changed, bool visible);
  // Render side: every LOD model of the bike (and the rider) at that level.
  void SetActiveLOD(int32_t level);
  int32_t GetLOD() const { return m_iLOD; }
  int32_t GetAppliedLOD() const { return m_iAppliedLOD; }
  int32_t GetRiderLOD() const { return m_iRiderLOD; }

  // The squared camera distance scaled by `scale` (1000 when out of view or
  // too close to be drawn whole); the sort key is the same measure at the
  // thrown-off rider.
  float UpdateCameraDistance(const ORV::GVector3& camera, float scale, const ORV::CFrustum* frustum);
  float GetCameraKey() const { return m_fCameraKey; }
  float GetSortKey() const { return m_fSortKey; }
  bool IsInView() const { return m_bInView; }
  // The detail the budgets grant this frame (see CKD_GraphicsManager).
  void AssignDetail(bool fullDetail);
  // One frame of the bike, nearest first.
  void UpdateFrame(float scale, float dt, bool raceRunning, int32_t focusVehicle, bool fullDetail);
  // The pose from the physics body after a physics step.
  void PostPhysicsUpdate(float dt);
  void UpdatePose();
  float GetSteerAngle() const { return m_fSteer; }
  // What the handlebar's displayed steer is made from: speed (m/s), the
  // physics' steer and its front wheel's (radians), the steering lock, the
  // crash count in seconds (positive while falling, negative while
  // recovering) with the fall's and recovery's lengths, the disturbance
  // (riding state) and its share done, and the rear's slide (-1..1,
  // positive when it steps out of the curve).
  struct SSteerInputs {
    float speed = 0.0f, steer = 0.0f, wheelSteer = 0.0f, steerLimit = 0.0f;
    float countdown = 0.0f, fallDuration = 0.0f, recoveryDuration = 0.0f;
    int32_t ridingState = 0;
    float stateRatio = 0.0f;
    bool human = false;
    float slide = 0.0f;
  };
  // The steer the handlebar eases towards this frame.
  static float SteerTarget(const SSteerInputs& in);
  SSteerInputs ReadSteerInputs() const;
  // The suspension's travel from its static sag (metres, up positive),
  // bounded; and the swing-arm turned about its pivot so that a rim hung
  // at `rim` (in its space) rises by `travel`.
  static constexpr float kMaxSuspensionTravel = 0.15f;
  float SuspensionTravel(int32_t wheel) const;
  static ORV::GMatrix SwingArmPose(const ORV::GMatrix& rest, const ORV::GVector3& rim, float travel);
  float GetHiddenTime() const { return m_fHiddenTime; }
  bool AreEffectsSkipped() const { return m_bSkipEffects; }
  // The render side's per-frame work at levels 0 and 1: tyre tint and the
  // rims' and chain's motion blur.
  void UpdateNearDetail(float driveValue);
  // How much of a wheel shows blurred (0-255) at a spin speed: none when it
  // turns backwards or the bike is beyond level 1, all from 50 on.
  static int32_t WheelBlur(float spin, int32_t lod);
  // The blur as the wheel's parts show it: sharp parts at 255 - blur,
  // blurred ones at blur, each hidden at 0 (ghost: a hard switch at 50).
  void ApplyWheelBlur(int32_t wheel, float spin, bool ghost);
  int32_t GetWheelBlur(int32_t wheel) const { return m_aiBlur[wheel & 1]; }

  // ---- the rider in the race
  // At the race start: the rider is linked to this bike and to the track's
  // ground under it (the fall body), reset, and his render jobs made.
  // EndRider takes the jobs and the ground away again.
  void StartRider();
  void EndRider();
  // One frame of the rider, after the bike's: his detail and visibility
  // from the bike's, then his pose.
  void UpdateRider(float dt);
  // Every drawn object of the rider and his helmet (not his bones and
  // dummies) to the world's sections; answers how many went.
  unsigned AddRiderToWorld(RenderLib::Base3dWorld* world);
  bool IsRiderOnBoard() const { return m_bRiderOnBoard; }

  // ---- damage pictures (the human rider's bike only)
  // The number the rider's suit and visor textures carry (-1: none).
  void SetRiderTextureNumber(int32_t number) { m_iRiderTextureNumber = number; }
  void SetupDamagePictures();
  void CheckDamage();
  void ShowDamage();
  void ClearDamage();
  void ReleaseDamagePictures();
  const CKD_BikeDamagePictures& GetDamagePictures() const { return m_oDamage; }

  // ---- parts
  // The qualified node name of a part of the bike ("" when it has none).
  const char* GetPartName(int32_t part) const;
  ORV::CObject3d* GetPart(int32_t part) const;
  const SWheel& GetWheel(int32_t i) const { return m_aWheels[i & 1]; }
  const ORV::GMatrix& GetChassisPose() const { return m_mChassis; }
  const ORV::GMatrix& GetHandlePose() const { return m_mHandle; }
  const ORV::GVector3& GetHandlePosition() const { return m_vHandlePosition; }
  unsigned GetNumberPlateCount() const { return m_oNumberPlates.GetSize(); }
  int32_t GetExhaustCount() const { return m_iExhausts; }
  ORV::CObject3d* GetExhaust(int32_t i) const { return (i >= 0 && i < m_iExhausts) ? m_apExhaust[i] : nullptr; }
  const ORV::GMatrix& GetExhaustMatrix(int32_t i) const { return m_amExhaust[i & 1]; }
  unsigned GetObjectCount() const { return m_oObjects.GetSize(); }
  unsigned GetRestPoseCount() const { return static_cast<unsigned>(m_aRest.size()); }
  const CKD_TyreTintRecord& GetTyreTint(int32_t wheel) const { return m_aTyreTint[wheel & 1]; }
  int32_t GetTyreTintLevel(int32_t wheel) const { return m_aiTyreTint[wheel & 1]; }

  // ---- IKD_RiderHost
  void ReadInputs(SKD_RiderInputs& out) override;
  ORV::CObject3d* FindBikeNode(int model, uint64_t nameHash) override;
  const char* GetBikeModelName() override { return m_oModelName.c_str(); }
  void QueueFinishPose(CKD_RiderComponent& rider) override;
  // The rider's model and helmet matrix jobs, registered with the race
  // world (null without one).
  ORV::ThreadSync* CreateRiderJob(eKD_RiderJob kind, CKD_RiderComponent& rider) override;
  void RemoveRiderJob(ORV::ThreadSync* job) override;
  CKD_RiderComponent* TakeTouchingRider() override { return nullptr; }

 private:
  struct SRestPose {
    ORV::CObject3d* object;
    ORV::GMatrix rest;
    ORV::GMatrix* pose;
  };
  ORV::CObject3d* FindPart(int32_t part) const;
  ORV::CObject3d* HoldPart(int32_t part, const char* what);
  void AddRestPose(ORV::CObject3d* object, ORV::GMatrix* pose);
  void SetupModel(const CVehicleNames& names);
  void SetupRims(const CVehicleNames& names, SWheel& wheel, int32_t part, const char* what);
  void ReleaseParts();
  // A posed part's matrix at set-up (its rest pose), else its local one.
  ORV::GMatrix RestMatrix(const ORV::CObject3d* part) const;
  void BuildSuspensionGeometry();
  // Every mesh material of the bike with its own alpha byte, which the
  // fade scales.
  void BuildMaterialSet();
  void ShowPart(ORV::CObject3d* part, bool show);

  uint64_t m_uKey = 0;
  ORV::CObject3d* m_pModel = nullptr;  // the chassis, one reference
  CKD_RiderComponent* m_pRider = nullptr;
  CKD_Vehicle* m_pVehicle = nullptr;
  CKD_RiderSyncQueue* m_pSyncQueue = nullptr;
  IKD_RaceWorld* m_pWorld = nullptr;
  IKD_BikeGraphicsHooks* m_pHooks = nullptr;
  CKD_RiderTrackGround* m_pRiderGround = nullptr;  // owned, for one race
  ORV::TString<char> m_oModelName;
  ORV::TString<char> m_aPartNames[kParts];
  ORV::CObject3d* m_apParts[kParts] = {};  // a reference on each
  ORV::CObjects3dManager m_oObjects;       // the whole chassis hierarchy
  ORV::CObjects3dManager m_oNumberPlates;
  std::vector<SRestPose> m_aRest;
  std::vector<ORV::ThreadSync*> m_apJobs;
  struct SMaterialAlpha {
    ORV::CMaterial* material;
    uint8_t base;
  };
  std::vector<SMaterialAlpha> m_aMaterials;

  ORV::GMatrix m_mChassis{ORV::IdentityFlag};
  ORV::GMatrix m_mHandle{ORV::IdentityFlag};
  SWheel m_aWheels[2];
  ORV::GVector3 m_vHandlePosition{0.0f, 0.0f, 0.0f};
  ORV::CObject3d* m_apExhaust[2] = {};
  ORV::GMatrix m_amExhaust[2] = {ORV::GMatrix(ORV::IdentityFlag), ORV::GMatrix(ORV::IdentityFlag)};
  int32_t m_iExhausts = 0;
  Physics::WheelGeometry m_aGeometry[2] = {};
  bool m_bGeometryComputed = false;
  CKD_TyreTintRecord m_aTyreTint[2];
  CKD_BikeDamagePictures m_oDamage;
  int32_t m_iRiderTextureNumber = -1;
  int32_t m_aiTyreTint[2] = {};
  int32_t m_aiBlur[2] = {};
  // One part's materials at an alpha (their own alpha bytes scaled).
  void SetPartAlpha(ORV::CObject3d* part, int32_t alpha);

  int32_t m_iWeather = kSunny;
  int32_t m_iAlpha = 255;
  int32_t m_iLastAlpha = 255;
  int32_t m_iLOD = kNoLOD;
  int32_t m_iAppliedLOD = kNoLOD;
  int32_t m_iRiderLOD = 3;
  int32_t m_iAppliedRiderLOD = -1;
  float m_fSteer = 0.0f;
  float m_fHiddenTime = 0.0f;
  float m_fCameraKey = 1000.0f;
  float m_fSortKey = 1000.0f;
  bool m_bRegistered = false;
  bool m_bRaceOnly = false;
  bool m_bVisible = true;
  bool m_bInView = true;
  bool m_bWasInView = true;
  bool m_bHuman = false;
  bool m_bSkipEffects = false;
  uint8_t m_uSkip = 0;  // the render jobs do nothing while set (pit box)
  // The human rider's own camera is on board: his rider stays hidden.
  bool m_bRiderOnBoard = false;
};
