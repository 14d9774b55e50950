// CKD_BoxManager: the front end's three 3-D scenes in one menu world: the
// paddock show (mode 1: the selected rider beside his bike among a crowd,
// umbrella girls, the cups won, a blackboard with the track's picture and a
// slowly turning platform), the pit box (mode 2: the team's garage with the
// bike, the bare-headed rider and four crew members in team colours) and
// the podium (mode 3: the first three riders, two girls, the winner's team
// manager and the track's sign). One scene is loaded at a time.
//
// The game flow loads and unloads the scenes, the menus choose rider, team
// and track and hide or show the scene; the box job runs Update once per
// frame at the synchronisation point, where every deferred change is made:
// rebuilding the rider and bike after a selection, releasing an unloaded
// scene's files, switching the world's scenes on or off. No lock is taken:
// the update side only sets flags that Update consumes.
//
// Without a menu world (no world class registered under its id) nothing
// loads and every call is silent. Release leaves a manager that the next
// Init sets up again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gamelib/scene/CRaceResourceHelper.h"
#include "gamelib/scene/IKD_BoxCameras.h"
#include "gamelib/scene/IKD_BoxDatabase.h"
#include "gamelib/vehicles/rider/Character3D.h"
#include "libs/genericlib/IObject.h"
#include "orv/GMatrix.h"

class CDB_Pilot;
class CDB_Team;
class CDB_Track;
class CRaceResourceHelper;
class IKD_BikeGraphics;
class IKD_MenuWorldOps;
class RiderCharacter;
namespace ORV {
class CAnimation;
class CAnimator;
class CObject3d;
class CThreadManager;
class CWorld;
class ThreadSync;
}  // namespace ORV

// The suit, helmet and visor textures of the rider on the character's
// nodes 1 to 3, from the preloaded textures (Suit07, Suit07_N, ...).
void ApplyRiderTextures(const CDB_Pilot* rider, GCharacter3D::Character3D* character,
                        CRaceResourceHelper* resources = nullptr);

class CKD_BoxManager : public IObject {
 public:
  enum EMode : int32_t { MODE_NONE = 0, MODE_PADDOCK = 1, MODE_BOX = 2, MODE_PODIUM = 3 };
  static constexpr uint32_t kMenuWorldClassId = 0x92D81390u;
  static constexpr float kPlatformSpeed = 5.0f;  // degrees per second
  static constexpr const char* kPlatformName = "platform@Paddock_show";
  // The paddock's places of its four umbrella girls (0 to 3; girl 1's
  // stands on the platform).
  static constexpr const char* kGirlPlaceFormat = "null_girl%u@paddock_show";

  // A file of a scene: folder\name.extension.
  struct SModelFile {
    std::string name, extension, folder;
    std::string Path() const { return folder + "\\" + name + "." + extension; }
  };
  using SDummy = CRaceResourceHelper::SDummy;
  struct SDressing {
    std::string object, material, texture;
  };

  // The podium's three riders, two girls and the team manager.
  class Podium {
   public:
    Podium();
    ~Podium();
    void SetWorld(ORV::CWorld* world);
    void Setup(CKD_BoxManager& owner, CDB_Pilot* const riders[3], const CDB_Track* track);
    void RequestRelease() { m_bReleaseRequested = true; }
    void Update(CRaceResourceHelper& resources);
    void Release(CRaceResourceHelper& resources);
    void UpdateAnimators(float dt);
    void PlayAnimators();
    void StopAnimators();
    // a to a + b - 1 from one seed; a seed of 0 becomes the time of day.
    int32_t RandomInRange(int32_t a, int32_t b);
    void SetSeed(int32_t seed) { m_iSeed = seed; }

    const GCharacter3D::Character3D& GetRider(int i) const { return m_aRiders[i]; }
    const GCharacter3D::Character3D& GetGirl(int i) const { return m_aGirls[i]; }
    const GCharacter3D::Character3D& GetTeamManager() const { return m_oTeamManager; }
    const std::vector<int32_t>& GetFiles() const { return m_aiFiles; }
    const std::vector<SModelFile>& GetModelList() const { return m_aModels; }
    // The file names the last Setup drew (tests read the draws back).
    const std::vector<std::string>& GetLoadedNames() const { return m_asLoaded; }

   private:
    friend class CKD_BoxManager;
    int32_t Load(CRaceResourceHelper& r, const std::string& path, ORV::CWorld* world, bool textures = false);
    void SetupRider(CKD_BoxManager& owner, GCharacter3D::Character3D& character, CDB_Pilot* rider, SDummy& dummy,
                    const SModelFile& animation, ORV::CAnimator* reference);
    void SetupUmbrellaGirls(CKD_BoxManager& owner);
    void SetupTeamManager(CKD_BoxManager& owner, const CDB_Team* team);
    template <class F>
    void ForEachAnimator(F f);

    ORV::CWorld* m_pWorld = nullptr;  // one reference
    std::vector<int32_t> m_aiFiles;
    std::vector<SModelFile> m_aModels;
    bool m_bReleaseRequested = false;
    std::vector<SDummy> m_aDummies;
    GCharacter3D::Character3D m_aRiders[3];
    GCharacter3D::Character3D m_aGirls[2];
    GCharacter3D::Character3D m_oTeamManager;
    int32_t m_iSeed = 0;
    std::vector<std::string> m_asLoaded;
  };

  static CKD_BoxManager& GetInstance();

  CKD_BoxManager();
  ~CKD_BoxManager() override;
  CKD_BoxManager(const CKD_BoxManager&) = delete;
  CKD_BoxManager& operator=(const CKD_BoxManager&) = delete;

  // ---- seams: set before Init (null puts the default back)
  void SetDatabase(IKD_BoxDatabase* database);
  void SetCameras(IKD_BoxCameras* cameras) { m_pCameras = cameras; }
  void SetWorldOps(IKD_MenuWorldOps* ops);
  void SetThreadManager(ORV::CThreadManager* threads) { m_pThreads = threads; }
  // The helper files load through (null: the process's one).
  void SetResources(CRaceResourceHelper* resources) { m_pResources = resources; }
  // The seed of the scene's draws (tests); 0: the clock at each draw.
  void SetSeed(int32_t seed) { m_iSeed = seed; }

  // The menu world the scenes go into, made and set up by its owner; the
  // manager keeps a reference. Without one, Init makes a plain one.
  void SetWorld(ORV::CWorld* world);
  void Init();
  void LoadPaddockShow();
  void LoadBox();
  void LoadPodium(CDB_Pilot* const riders[3], const CDB_Track* track);
  void UnloadPaddockShow();
  void UnloadBox();
  void UnloadPodium();
  void SetBike(CDB_Pilot* rider);
  void SelectTeam(CDB_Team* team);
  void SetTrack(CDB_Track* track);
  void RefreshScene();
  void AttachSelectedBikeGraphics();
  bool IsSceneEnabled() const;
  void SetFrameTime(float dt);
  void Update();
  void StopPlatform();
  void StartPlatform() { m_bPlatformTurning = true; }
  void PlayPodium();
  void StopPodium();
  void HoldPodium() { m_bPodiumHold = true; }
  void Release() override;
  // Release, and the world, the reference animator and the engine's seams
  // go too: the game's end, before its engine.
  void Shutdown();
  // The current box camera walks to the node, or jumps there.
  bool BeginCameraWalk(const char* node);
  bool TeleportCamera(const char* node);

  // ---- state
  int32_t GetMode() const { return m_iMode; }
  // The scene whose load waits for the world's clear (MODE_NONE: none).
  int32_t GetHeldMode() const { return m_iHeldMode; }
  bool IsInitialised() const { return m_bInitialised; }
  bool HasWorld() const { return m_pWorld != nullptr; }
  ORV::CWorld* GetWorld() const { return m_pWorld; }
  CDB_Pilot* GetSelectedRider() const { return m_pRider; }
  CDB_Team* GetSelectedTeam() const { return m_pTeam; }
  CDB_Track* GetSelectedTrack() const { return m_pTrack; }
  bool IsRiderChanged() const { return m_bRiderChanged; }
  bool IsTeamChanged() const { return m_bTeamChanged; }
  bool IsShown() const { return m_bShown; }
  bool IsPodiumHeld() const { return m_bPodiumHold; }
  bool IsPlatformTurning() const { return m_bPlatformTurning; }
  bool IsPaddockReleasePending() const { return m_bPaddockReleasePending; }
  bool IsBoxReleasePending() const { return m_bBoxReleasePending; }
  const RiderCharacter* GetRiderCharacter() const { return m_pRiderCharacter.get(); }
  IKD_BikeGraphics* GetBikeGraphics() const { return m_pBikeGraphics; }
  ORV::CAnimator* GetBoxAnimator(int i) const { return m_apBoxAnimators[i]; }
  const std::vector<ORV::CAnimator*>& GetPaddockAnimators() const { return m_apPaddockAnimators; }
  const std::vector<int32_t>& GetSceneFiles() const { return m_aiSceneFiles; }
  const std::vector<int32_t>& GetBoxFiles() const { return m_aiBoxFiles; }
  const std::vector<ORV::CObject3d*>& GetCrewBodies() const { return m_apCrewBodies; }
  const Podium& GetPodium() const { return m_oPodium; }
  Podium& GetPodium() { return m_oPodium; }
  int32_t GetCrewVariant() const { return m_iCrewVariant; }
  int32_t GetUmbrellaVariant() const { return m_iUmbrellaVariant; }
  // The paddock show's umbrella girl k (0-3): a copy of the race's girl of
  // model k + 1, empty while no paddock show is loaded.
  const GCharacter3D::Character3D& GetPaddockGirl(unsigned k) const { return m_aPaddockGirls[k < 4 ? k : 3]; }
  ORV::CAnimation* GetRiderAnimation() const { return m_pRiderAnimation; }
  // The numbered name of the selected team: "Box" → Box_07 for team 7.
  std::string AppendTeamNumber(const std::string& name, bool underscore = true) const;

  // The face model file and node names of a rider ("Rider_viso_07").
  static std::string MakeSuitPaintworkName(const CDB_Pilot* rider, const char* name);
  static std::string MakeRiderFaceName(const CDB_Pilot* rider) { return MakeSuitPaintworkName(rider, "Rider_viso_"); }

 private:
  friend class Podium;
  CRaceResourceHelper& Resources() const;
  IKD_MenuWorldOps& WorldOps() const;
  int32_t Draw(int32_t& seed);
  int32_t NextSeed();
  void BeginSceneLoad(const char* pipeline, const char* environment);
  void CreateScenes(const char* const (*scenes)[2], int count);
  void PrepareSceneObjects();
  void ApplyVisibility();

  // paddock show
  void LoadPaddockModel();
  void LoadCrowd();
  void LoadPaddockUmbrellaGirls();
  void LoadAllRiderFaces();
  void RefreshCups();
  void ApplyBlackboard();
  void TurnPlatform(float degrees);
  void ReleasePaddockResources();
  // pit box
  void LoadBoxModels();
  // Holds the load of that scene while the world's clear is pending.
  bool HoldLoad(int32_t mode, CDB_Pilot* const riders[3] = nullptr, const CDB_Track* track = nullptr);
  void RunHeldLoad();
  void LoadStaff();
  void ReleaseBoxResources();
  // rider and bike
  void LoadRiderFace(ORV::CWorld* target, const CDB_Pilot* rider, std::vector<int32_t>& files);
  void BuildRider();
  void PickRiderAnimation();
  void AttachBike();
  void ReleaseRiderWorld();

  IKD_BoxDatabase* m_pDatabase;
  CKD_BoxDatabase m_oDefaultDatabase;
  IKD_BoxCameras* m_pCameras = nullptr;
  IKD_MenuWorldOps* m_pWorldOps = nullptr;
  CRaceResourceHelper* m_pResources = nullptr;
  ORV::CThreadManager* m_pThreads = nullptr;
  int32_t m_iSeed = 0;

  int32_t m_iMode = MODE_NONE;
  IKD_BikeGraphics* m_pBikeGraphics = nullptr;
  ORV::CWorld* m_pWorld = nullptr;  // one reference
  CDB_Pilot* m_pRider = nullptr;
  CDB_Team* m_pTeam = nullptr;
  CDB_Track* m_pTrack = nullptr;
  uint32_t m_uRiderCount = 0;
  bool m_bInitialised = false;
  bool m_bShown = false;
  // A scene load asked for while the world's clear from the scene before
  // had not reached it yet: it runs at the first frame after the clear
  // (SetFrameTime), shown or hidden as asked meanwhile.
  int32_t m_iHeldMode = MODE_NONE;
  CDB_Pilot* m_apHeldRiders[3] = {};
  const CDB_Track* m_pHeldTrack = nullptr;
  bool m_bHeldShown = false;
  bool m_bApplied = false;
  ORV::CAnimator* m_pReferenceAnimator = nullptr;  // one reference
  ORV::CAnimation* m_pRiderAnimation = nullptr;    // one reference
  float m_fFrameTime = 0.0f;
  ORV::ThreadSync* m_pBoxJob = nullptr;
  std::vector<ORV::CObject3d*> m_apPreloaded;  // one reference each
  ORV::CWorld* m_pRiderWorld = nullptr;        // one reference

  // paddock show
  std::vector<SModelFile> m_aPaddockModels;
  std::vector<ORV::CAnimator*> m_apPaddockAnimators;  // one reference each
  std::vector<int32_t> m_aiSceneFiles;                // slot 0: the rider animation
  std::vector<SDummy> m_aPaddockDummies;
  bool m_bPaddockReleasePending = false;
  ORV::CObject3d* m_pChassis = nullptr;    // one reference
  ORV::CObject3d* m_pPlatform = nullptr;   // one reference
  ORV::CObject3d* m_pBlackboard = nullptr; // one reference
  GCharacter3D::Character3D m_oPlatformGirl;
  GCharacter3D::Character3D m_aPaddockGirls[4];
  ORV::GMatrix m_mPlatformStart;
  std::unique_ptr<RiderCharacter> m_pRiderCharacter;
  ORV::CAnimator* m_pRiderAnimator = nullptr;  // one reference
  bool m_bRiderChanged = false, m_bTeamChanged = false, m_bTrackChanged = false;
  bool m_bPlatformTurning = false, m_bPlatformResetPending = false;
  ORV::CWorld* m_pUmbrellaWorld = nullptr;  // one reference
  int32_t m_iUmbrellaVariant = 0;

  // pit box
  std::vector<SModelFile> m_aBoxModels;
  ORV::CAnimator* m_apBoxAnimators[6] = {};  // one reference each
  std::vector<ORV::CObject3d*> m_apCrewBodies;  // one reference each
  std::vector<int32_t> m_aiBoxFiles;
  std::vector<SDummy> m_aBoxDummies;
  bool m_bBoxReleasePending = false;
  std::vector<SDressing> m_aBoxDressing;
  std::vector<SDressing> m_aCrewDressing;
  int32_t m_iCrewVariant = 0;

  Podium m_oPodium;
  bool m_bPodiumHold = false;
};
