// CKD_RiderComponent: the rider of one race vehicle. It poses the skinned
// rider model every frame from the bike's state through its blend player
// (one animation, eight weighted slots, eight overlays), pulls hands and
// feet onto the bike's grips and pegs or onto the ground with a two-bone
// inverse kinematics at the synchronisation point, and, when a crash throws
// him off, carries him as a 70 kg rigid body that flies, lands and slides
// on the track while the fall animations play.
//
// The bike graphics component owns it and drives it: per race
// SetVehicleLinks, SetCollisionMng, ResetForRace, CreateRenderJobs; per
// frame SetAnimationLod, UpdateVisibility, UpdatePose, UpdateBody; at the
// synchronisation point FinishPose. Everything but FinishPose runs on the
// update side. Models that are not found stay null and every operation
// copes with that.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "gamelib/vehicles/rider/IKD_RiderHost.h"
#include "gamelib/vehicles/rider/IKD_RiderGround.h"
#include "libs/physics/RigidBody.h"
#include "orv/GMatrix.h"
#include "orv/GrowableArray.h"
#include "orv/GVector.h"

namespace ORV {
class AnimatedLODModel3d;
class CAnimator;
class CLODModel3d;
class CMaterial;
class CObject3d;
class CKD_SkelAnimPlayer;
class CKD_SkelAnimation;
class ThreadSync;
}  // namespace ORV
class IKD_RiderResources;
class CKD_AnimationSet;

// The process-wide table of the 89 rider animations, filled before each
// race, and the race's random picks.
struct SKD_RiderAnimTable {
  enum { kIds = 89 };
  ORV::CKD_SkelAnimation* m_apAnims[kIds];
  float m_afDurations[kIds];
  bool m_bReady;
  int16_t m_iWheelie, m_iWin, m_iLose, m_aiFinales[3], m_iWaiting, m_iNextShakeOff;
  bool m_bFallToggle;
  float m_fFallStamp;
  static SKD_RiderAnimTable& Instance();
  void Reset();
  ORV::CKD_SkelAnimation* At(int id) const { return id >= 0 && id < kIds ? m_apAnims[id] : nullptr; }
  float Duration(int id) const { return id >= 0 && id < kIds ? m_afDurations[id] : 0.0f; }
};

class CKD_RiderComponent {
 public:
  enum { kLimbs = 4, kLimbNodes = 7 };
  enum { kFallRiding = 0, kFallThrown = 1 };

  // The seed of the rider's draws; the address of the object when 0.
  explicit CKD_RiderComponent(uint32_t seed = 0);
  virtual ~CKD_RiderComponent();
  CKD_RiderComponent(const CKD_RiderComponent&) = delete;
  CKD_RiderComponent& operator=(const CKD_RiderComponent&) = delete;

  // ---- construction and binding
  bool Initialize(uint64_t riderId, const char* riderModel, const char* helmetModel, int animationStyle,
                  bool instance, IKD_RiderResources* resources);
  // The bike's seat node (null allowed) and the limb targets on its grips
  // and pegs.
  void AttachToVehicleModel(IKD_RiderHost* host, const char* seatNodeName);
  void SetVehicleLinks(IKD_RiderHost* host) { m_pHost = host; }
  // Kind 3 (the adjacency map) is the one the fall body works with; any
  // other is reported and still kept.
  void SetCollisionMng(IKD_RiderGround* ground, int kind);
  void ResetForRace();
  static bool LoadAnimationParams(const char* path);

  // ---- per frame
  void SetViewEnabled(bool enabled, int cameraIndex, bool allCameras);
  void SetAnimationLod(int level, int quality);
  void SetVisible(bool force, bool visible);
  // Every level-of-detail model of the rider and his helmet (the parts
  // hung under his bones too) at that level; past the last, none is drawn.
  void SetActiveLOD(unsigned level);
  // Every object of the rider's tree and of the helmet's, the roots first.
  void ForEachRiderObject(const std::function<void(ORV::CObject3d*)>& f) const;
  void UpdateVisibility();
  bool IsAnimated() const;
  void UpdatePose(float dt);
  void UpdateBody(float dt);
  // At the synchronisation point: poses the skeleton, runs the limb
  // kinematics, compiles the skin palette.
  void FinishPose();
  void CreateRenderJobs();
  void ReleaseRenderJobs();
  // The skin palette job's palette, which FinishPose compiles the pose
  // into (set by the job's maker, cleared when the jobs go); null: none.
  void SetSkinPaletteBuffer(ORV::CGrowableArray<ORV::GMatrix>* palette) { m_pSkinPalette = palette; }
  ORV::CGrowableArray<ORV::GMatrix>* GetSkinPaletteBuffer() const { return m_pSkinPalette; }

  // ---- livery and fade
  // Gives the rider's and the helmet's parts materials of their own (the
  // race's copies share the model's otherwise) and paints the suit: the
  // model's two suit colours become the pair of the database's suit
  // paintwork. Called again it only repaints.
  void ApplyLivery(int32_t suitPaintwork);
  // The main and trim colours (AARRGGBB) of a suit paintwork; any number
  // has a pair.
  static void SuitColours(int32_t paintwork, uint32_t& main, uint32_t& trim);
  // Fades the rider with his bike: every material of his own at its own
  // alpha times alpha / 255 (0 to 255). Nothing without own materials.
  void SetAlpha(int32_t alpha);
  int32_t GetAlpha() const { return m_iAlpha; }
  unsigned GetOwnMaterialCount() const { return static_cast<unsigned>(m_aOwnMaterials.size()); }

  // ---- requests
  // mode 1 pose, 2 forward, 3 backward, 4 blend of two, 5 blend of three;
  // flags: low byte the end behaviour of modes 2 and 3, 256 forces.
  bool PlayAnimation(int mode, const int16_t ids[3], const float params[5], float increment, uint32_t flags);
  bool AddOverlays(const int16_t ids[3], uint32_t flags, const float params[8], float dt, int endBehaviour);
  void AccumulateConstraints(const ORV::CKD_SkelAnimation* animation, float weight, float time);
  void ClearLimbConstraints();
  // The two-bone solution of one limb towards its grip, peg or the ground.
  // placed: the bones' world matrices hold the body matrix (the model
  // stands at m_mBody); otherwise they are in the rider's own space.
  void SolveLimb(int limb, const ORV::GVector3& groundPoint, const ORV::GVector3& groundNormal, bool placed);

  // ---- the fall
  bool IsThrownOff() const;
  void StartFall(int start, float dt);
  float TimeToImpact() const;
  // Seconds until a body `depth` below the ground (negative: above it)
  // rising at vy comes down to it; 0 at or below the ground.
  static float ImpactTime(float depth, float vy);
  bool IsFallContactFlagSet() const { return (m_uContactFlags & 4) != 0; }
  // Where the thrown rider slides and on what: `terrain` is the track's
  // terrain type under the body (not yet a surface class).
  bool GetFallDustInfo(ORV::GVector3& position, ORV::GVector3& velocity, ORV::GVector3& extent, int& terrain) const;
  void InitializePhysic();

  // ---- read by others
  ORV::GMatrix m_mBody;
  int32_t m_iFallState = kFallRiding;
  float m_fFallTime = -1.0f;
  bool m_bForceUpdate = false;
  bool m_bHitByVehicle = false;
  bool m_bStrongImpact = false;
  bool m_bAngerTarget = false;

  // ---- state (open to the tests and the race's views)
  struct SRequest {
    int32_t mode = 0;
    int16_t ids[3] = {-1, -1, -1};
    float params[5] = {0, 0, 0, 0, 0};
  };
  struct SLimb {
    ORV::CObject3d* nodes[kLimbNodes] = {};
    float upper = 0.0f, lower = 0.0f;
    ORV::CObject3d* bikeTarget = nullptr;
    ORV::CObject3d* reference = nullptr;
    uint8_t mask = 0;
    bool active = false;
    float point = 0.0f, ground = 0.0f, height = 0.0f;
  };

  ORV::CKD_SkelAnimPlayer* GetPlayer() const { return m_pPlayer; }
  ORV::AnimatedLODModel3d* GetRiderModel() const { return m_pRiderModel; }
  ORV::CLODModel3d* GetHelmetModel() const { return m_pHelmetModel; }
  ORV::CObject3d* GetHeadBone() const { return m_pHeadBone; }
  const ORV::GMatrix& GetHeadCorrection() const { return m_mHeadCorrection; }
  const SRequest& GetCurrentRequest() const { return m_oCurrent; }
  const SLimb& GetLimb(int i) const { return m_aLimbs[i]; }
  SLimb& Limb(int i) { return m_aLimbs[i]; }
  int GetAnimationLevel() const { return m_uAnimLevel; }
  int GetBlendQuality() const { return m_uBlendQuality; }
  bool IsHuman() const { return m_bHuman; }
  int GetStanceId() const { return m_iStance; }
  int GetStanceReleaseId() const { return m_iStanceRelease; }
  int GetLeanId(int i) const { return m_aiLeanIds[i]; }
  float GetStartDelay() const { return m_fStartDelay; }
  float GetTempo() const { return m_fTempo; }
  int GetStopState() const { return m_iStopState; }
  int GetFallAnimState() const { return m_iFallAnimState; }
  int GetEpisode() const { return m_iEpisode; }
  int GetLegOutSide() const { return m_uLegOutSide; }
  uint8_t GetContactFlags() const { return m_uContactFlags; }
  const Physics::RigidBody& GetFallBody() const { return m_oBody; }
  // The fall body as the replay and the online race restore it.
  Physics::RigidBody& FallBody() { return m_oBody; }
  void GetBodyBox(ORV::GVector3& min, ORV::GVector3& max) const {
    min = m_vBoxMin;
    max = m_vBoxMax;
  }
  bool IsPoseQueued() const { return m_bPoseQueued; }
  ORV::ThreadSync* GetRenderJob(int kind) const { return kind >= 0 && kind < 3 ? m_apJobs[kind] : nullptr; }
  IKD_RiderGround* GetGround() const { return m_pGround; }
  float GetTransitionTime() const { return m_fTransitionTime; }
  void SetTransitionTime(float t) { m_fTransitionTime = t; }
  void SetBlendQuality(int q) { m_uBlendQuality = static_cast<uint8_t>(q); }
  const ORV::GMatrix& GetSeatMatrix() const { return m_mSeat; }
  float NextRandom();

 private:
  void SetupAnimation(int style, IKD_RiderResources* resources);
  void PrepareAnimations();
  void BindLimbNodes(IKD_RiderHost* host);
  void SetSeatNode(ORV::CObject3d* seat);
  void ResetFall();
  void ResetPose();
  void ReinitAnimationState();
  bool UpdateStop(float speed, int gear, float lean, float dt);
  bool LookBack(float lean, float dt);
  void UpdateLegOut(float lean, float dt);
  bool Gesture(float lean, float dt);
  void UpdateFallAnimation(float dt);
  void UpdateOverlays(float dt, int gear, bool headShown);
  void IntegrateBody(float dt);
  void Launch(float dt, const ORV::GVector3& velocity);
  void AlignBody(float dt, const ORV::GVector3* heading, float upRate, float headingRate);
  void UpdateBodyBox();
  bool ApplyRequest(const SRequest& r, float increment, uint32_t flags);
  void WriteSingle(int id, float time, float normalised, bool constraints);
  // Plays one animation forwards or backwards; true at its end by the
  // end behaviour.
  bool Advance(int mode, int id, float stop, float increment, int end, bool isNew);
  void Smooth(float& value, float target, float rate, float dt) const;

  void MakeOwnMaterials();

  uint32_t m_uSeed;
  IKD_RiderResources* m_pResources = nullptr;
  // Materials of the rider's own meshes (held by them) with the alpha and
  // colour each was made with.
  struct SOwnMaterial {
    ORV::CMaterial* material;
    uint32_t built;
  };
  std::vector<SOwnMaterial> m_aOwnMaterials;
  bool m_bOwnMaterials = false;
  int32_t m_iAlpha = 255;
  IKD_RiderHost* m_pHost = nullptr;
  IKD_RiderGround* m_pGround = nullptr;
  SKD_RiderInputs m_oIn;
  uint64_t m_uRiderId = 0;
  ORV::AnimatedLODModel3d* m_pRiderModel = nullptr;
  ORV::CLODModel3d* m_pHelmetModel = nullptr;
  ORV::CLODModel3d* m_pVisorModel = nullptr;
  ORV::CObject3d* m_pHeadBone = nullptr;
  ORV::CAnimator* m_pReferenceAnimator = nullptr;
  ORV::CKD_SkelAnimPlayer* m_pPlayer = nullptr;
  ORV::CKD_SkelAnimation* m_pBaseAnimation = nullptr;
  ORV::ThreadSync* m_apJobs[3] = {};
  ORV::CGrowableArray<ORV::GMatrix>* m_pSkinPalette = nullptr;
  ORV::GMatrix m_mHeadCorrection{ORV::IdentityFlag};
  ORV::GMatrix m_mSeat{ORV::IdentityFlag};
  ORV::GMatrix m_mSeatInverse{ORV::IdentityFlag};
  ORV::GVector3 m_vSeat{0, 0, 0};
  bool m_bPoseQueued = false;
  bool m_bViewEnabled = false;
  bool m_bVisible = true;
  bool m_bAnimChanged = false;
  bool m_bAngerPermission = false;
  uint8_t m_uAnimLevel = 255;
  uint8_t m_uBlendQuality = 0;
  bool m_bHuman = false;
  int m_iAnimationStyle = 0;
  float m_fStartDelay = 0.0f;
  float m_fTempo = 1.0f;
  int16_t m_iStance = 4, m_iStanceRelease = 6;
  int16_t m_aiLeanIds[4] = {0, 1, 60, 61};

  // Requests.
  SRequest m_oCurrent;
  SRequest m_oTarget;
  float m_fTransitionElapsed = 0.0f;
  float m_fTransitionTime = 0.0f;
  bool m_bQuickTransition = false;
  float m_fSingleTime = 0.0f;
  int16_t m_iOverlayId = -1;
  float m_fOverlayElapsed = 0.0f;

  // Limbs.
  SLimb m_aLimbs[kLimbs];
  SLimb m_aSavedLimbs[kLimbs];
  bool m_bConstraintsComputed = false;

  // Pose.
  int32_t m_iStopState = 0;
  int32_t m_iFallAnimState = 16;
  float m_fSpeed = 0.0f;
  float m_fElevation = 0.0f;
  float m_fElevationBlend = 100.0f;
  float m_fThrottle = 0.0f, m_fRearBrake = 0.0f, m_fFrontBrake = 0.0f;
  float m_fGearChange = 0.0f, m_fDownshift = 0.0f;
  float m_fLean = 0.0f;
  float m_fHeadWeight = 0.0f;
  float m_fPitchWeight = 0.0f;
  float m_fPreStart = 0.0f;
  float m_fBurnoutTimer = 0.0f, m_fStopTimer = 0.0f;
  float m_fFinishTimer = 0.0f;
  int32_t m_iFinishState = 1;
  int32_t m_iEpisode = 0;
  int8_t m_cLastGear = 0;
  int16_t m_iLastElevationId = 3;
  int16_t m_iLastLeanId = 1;
  bool m_bHeadShown = false;
  float m_fLookBackPause = 0.0f, m_fLookBackDuration = 0.0f;
  int16_t m_iLookBackId = -1;
  float m_fGesturePause = 0.0f;
  int32_t m_iGesture = 0, m_iNextGesture = 0;
  float m_fLegOutWeight = 0.0f, m_fLegOutTimer = 0.0f;
  uint8_t m_uLegOutSide = 0;

  // Fall.
  Physics::RigidBody m_oBody;
  uint8_t m_uContactFlags = 0;
  int32_t m_iFallPoseMode = 0;
  float m_fUpRate = 15.0f;
  float m_fHeadingRate = 7.5f;
  float m_fFallWeight = 0.0f;
  float m_fWalkerDepth = -1e9f;
  float m_fLowestProbe = 0.0f;
  float m_fProbeMinX = 0.0f, m_fProbeMaxX = 0.0f, m_fProbeMinZ = 0.0f, m_fProbeMaxZ = 0.0f;
  ORV::GVector3 m_vBoxMin{-1, 0, -1};
  ORV::GVector3 m_vBoxMax{1, 1, 1};
};
