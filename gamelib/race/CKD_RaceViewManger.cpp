/*
 * Builds the race's camera tree and runs it each frame. Init loads the camera file, the TV cameras
 * and the effect script, then BuildTree hangs the records under one root, creates the cameras and
 * caches them by name. The Select calls only change the current camera, the context and a
 * pending-activation flag; UpdateFrame acts on these, refills the shared record m_oData from the
 * followed bike, and lets the view compute. It then reads the view's answers back from m_oData to
 * set the bike's visibility and the shadow range.
 */
#include "gamelib/race/CKD_RaceViewManger.h"

#include <cmath>
#include <cstring>
#include <string>

#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/race/CAbsRace.h"
#include "gamelib/race/CKD_GameCameraFactory.h"
#include "gamelib/race/CKD_OrbitInput.h"
#include "gamelib/race/CKD_ShadowController.h"
#include "gamelib/race/IKD_RaceGraphics.h"
#include "gamelib/race/IKD_RaceWorld.h"
#include "gamelib/vehicles/ai/CKD_AIManager.h"
#include "gamelib/vehicles/ai/CKD_AIPilot.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/replay/CKD_VehicleReplay.h"
#include "gamelib/vehicles/ai/CKD_SampledSpline.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"
#include "gamelib/vehicles/rider/CKD_RiderComponent.h"
#include "libs/camera/CKD_InternalCamera.h"
#include "libs/camera/CKD_OrbitCamera.h"
#include "libs/camera/CKD_StillCamera.h"
#include "libs/camera/CameraClassIds.h"
#include "libs/camera/CameraMath.h"
#include "libs/camera/CameraReport.h"
#include "libs/camera/CameraSetFile.h"
#include "libs/camera/IKD_TrackSamples.h"
#include "libs/physics/PhysicsMath.h"
#include "orv/Hash.h"
#include "pl/time.h"

using namespace cameralib;

namespace {

// Shared by all managers in the process and outliving each of them. Choosing a game camera writes
// it and BuildTree reads it, which is how the choice carries into the next race.
int32_t g_iRememberedGameMode = 0;

// The racing line as the TV cameras see it.
class RaceLineSamples : public IKD_TrackSamples {
 public:
  // Keeps only a reference, so the adapter must not outlive the spline. Indices passed to the
  // sample getters must lie in 0 to GetSampleCount() - 1.
  explicit RaceLineSamples(const CKD_SampledSpline& s) : m_s(s) {}
  int32_t GetSampleCount() const override { return m_s.GetNumSamples(); }
  bool IsClosed() const override { return m_s.IsClosed(); }
  float GetTrackLength() const override { return m_s.GetLength(); }
  ORV::GVector3 GetSamplePosition(int32_t i) const override { return m_s.GetSample(i)->m_vPos; }
  float GetSampleDistance(int32_t i) const override { return m_s.GetSample(i)->m_fDistanceToEnd; }
  int32_t GetSampleTvId(int32_t i) const override { return m_s.GetSample(i)->m_iTvCameraId; }

 private:
  const CKD_SampledSpline& m_s;
};

// The climates of the after-effect cameras, in the order of the race's
// weather (sunny, wet, cloudy, rainy).
constexpr const char* kClimateNames[] = {"Sunny", "Wet", "Cloudy", "Rainy"};

// Matches without regard to case and returns a 1-based index: "wet" sits at position 1 and gives
// 2. A null or unknown name gives 1, sunny. ClimateName counts from 0 instead, so the two
// numberings must not be mixed.
int32_t WeatherIndex(const char* climate) {
  for (int i = 0; i < 4; ++i)
    if (climate && strcasecmp(climate, kClimateNames[i]) == 0) return i + 1;
  return 1;
}

bool IsChaseCamera(const CKD_Camera* c) {
  return c && (c->GetClassId() == ClassIds::RearCamera() || c->GetClassId() == ClassIds::Qrb2001Camera());
}
// A true answer is what entitles callers to cast the camera to CKD_InternalCamera; null answers
// false.
bool IsInternalCamera(const CKD_Camera* c) { return c && c->GetClassId() == ClassIds::InternalCamera(); }

// Null and plain cameras both become null, so a camera that merely bears a set's name is never
// cast to a set.
CKD_CameraSet* AsSet(CKD_Camera* c) { return c && c->IsSet() ? static_cast<CKD_CameraSet*>(c) : nullptr; }

}  // namespace

int32_t CKD_RaceViewManger::GetRememberedGameMode() { return g_iRememberedGameMode; }
void CKD_RaceViewManger::SetRememberedGameMode(int32_t mode) { g_iRememberedGameMode = mode; }

// The camera factory is installed before any tree can be built. The frame record and the root
// record both tie the base class to members of this object, which the destructor has to undo.
CKD_RaceViewManger::CKD_RaceViewManger() {
  CKD_GameCameraFactory::InstallOnce();
  m_oData.m_pAfterEffects = &m_oAfterEffects;
  m_oRootRecord.m_uiClassId = ClassIds::CameraMng();
  m_oRootRecord.SetName("Race Views");
  // The root leaves the clip distances to its cameras and the race scene.
  m_oRootRecord.m_fNearPlane = -1.0f;
  m_oRootRecord.m_fFarPlane = -1.0f;
}

// The render world is asked for only here, so a race world that gets a different one needs another
// call. Passing null also detaches the after-effect sink.
void CKD_RaceViewManger::SetRaceWorld(IKD_RaceWorld* world) {
  m_pRaceWorld = world;
  m_oAfterEffects.SetWorld(world ? world->GetRenderWorld() : nullptr);
}

// The orbit camera is unbound before its input object is deleted, since it holds a plain pointer
// to it.
CKD_RaceViewManger::~CKD_RaceViewManger() {
  BindOrbitInput(nullptr);
  m_pOrbitInput.reset();
  // The cameras point into the records: they go first.
  DestroyChildren();
  // Members are destroyed before the base class is, so the base must let go of its pointer to
  // m_oRootRecord now.
  SetParams(nullptr);
  // A tree handed to InitFromRecords belongs to its caller and is left alone.
  if (m_bOwnsTree) FreeCameraSetFile(m_pLoadedTree);
  m_pLoadedTree = nullptr;
}

const char* CKD_RaceViewManger::ClimateName(int32_t weather) {
  return weather >= 0 && weather < 4 ? kClimateNames[weather] : kClimateNames[0];
}

bool CKD_RaceViewManger::Init(CAbsRace* race, const char* climate) {
  if (m_bInitialised) return m_bInitResult;
  m_iWeather = WeatherIndex(climate);
  m_oAfx.SetWeather(CKD_AfxVirtualCameraMng::WeatherName(m_iWeather));
  std::string folder;
  if (race) {
    // The scene's folder: "[Track]" names in the scripts resolve inside it.
    const std::string scene = race->GetSceneDescription().GetDescriptionPath();
    // Either kind of slash counts, and the last one wins: "a/b/scene.xml" gives "a/b". A path
    // without a slash gives an empty folder.
    const size_t slash = scene.find_last_of("\\/");
    folder = slash == std::string::npos ? std::string() : scene.substr(0, slash);
    m_oAfx.SetTrackFolder(folder.c_str());
  }
  CKD_Camera::SKD_Params* tree = ReadCameraSetFile(kCameraFile);
  if (!tree) {
    CameraReport("CKD_RaceViewManger::Init", "tree", "Cannot read the camera file %s", kCameraFile);
    // A failed read still counts as initialised, so later calls answer false at once and do not
    // try the file again.
    m_pRace = race;
    m_bInitialised = true;
    m_bInitResult = false;
    return false;
  }
  m_bOwnsTree = true;
  if (race) {
    // The TV loader hands the cameras' virtual cameras to the latest
    // manager: ours, even when a front-end manager was made since.
    m_oAfx.MakeLatest();
    const char* tv = race->GetSceneDescription().GetFile("CamFile");
    // The set is loaded under the same name that BuildTree enforces and FindHandles searches for.
    if (tv && *tv && m_oTvFile.Load(tv, "Tv Cameras")) {
      CKD_VehicleManager* vm = race->GetVehicleManager();
      CKD_AIManager* ai = vm ? vm->GetAIManager() : nullptr;
      // The key frames need the racing line, so they are skipped when it has no samples. The
      // adapter is a temporary that lives only until this call returns.
      if (ai && ai->RacingSpline().GetNumSamples() > 0) m_oTvFile.PrepareKeyFrames(RaceLineSamples(ai->RacingSpline()));
    }
    const char* afx = race->GetSceneDescription().GetFile("AfxFlowFile");
    if (afx && *afx) m_oAfx.LoadScript(afx, folder.c_str());
  }
  // The TV file has to be loaded by now, because BuildTree takes its set into the root.
  // m_bInitialised must still be false here, or InitFromRecords would return without building.
  const bool ok = InitFromRecords(race, tree);
  // This and the next step need the built cameras: the background camera comes from FindHandles,
  // and the effect settings are written into the cameras themselves. Both must come before m_oAfx
  // is cleared.
  SetTrackBackground();
  ApplyVirtualCameras();
  // The cameras keep their settings; the virtual cameras are done with.
  m_oAfx.Clear();
  return ok;
}

// Init ends up here too. Called directly, it reads no files and applies no virtual cameras, and
// m_bOwnsTree stays false so the destructor does not free the caller's tree.
bool CKD_RaceViewManger::InitFromRecords(CAbsRace* race, CKD_Camera::SKD_Params* tree) {
  if (m_bInitialised) return m_bInitResult;
  m_pRace = race;
  m_bInitialised = true;
  m_bInitResult = BuildTree(tree);
  return m_bInitResult;
}

// Makes the root's child list out of the given records plus the TV set, builds the cameras and
// selects the starting view. A null tree still yields a root holding the TV set, but the result is
// false.
bool CKD_RaceViewManger::BuildTree(CKD_Camera::SKD_Params* tree) {
  m_pLoadedTree = tree;
  m_oRootChildren.clear();
  if (tree) {
    const uint32_t id = tree->m_uiClassId;
    const bool isSet = id == ClassIds::CameraSet() || id == ClassIds::CameraMng();
    // The cast is valid only for a set's record, so the pointer is read solely behind the isSet
    // test.
    auto* set = static_cast<CKD_CameraSet::SKD_Params*>(tree);
    if (isSet && set->psCameras) {
      // The top set's children are hung directly under this manager, whose own root record takes
      // that set's place.
      for (uint32_t i = 0; i < set->uiCameraCount && i < CKD_CameraSet::kMaxChildren; ++i)
        m_oRootChildren.push_back(set->psCameras[i]);
    } else {
      // Anything that is not a filled set becomes a single child of the root.
      m_oRootChildren.push_back(tree);
    }
  }
  // The TV cameras sit beside the file's cameras, whether the track has
  // any or not, so the views that name "Tv Cameras" always find the set.
  m_oRootChildren.push_back(m_oTvFile.GetSetParams());
  // An empty or different name is overwritten, because FindHandles can find the set only by this
  // exact one.
  if (m_oTvFile.GetSetParams()->m_szCameraName[0] == 0 ||
      strcmp(m_oTvFile.GetSetParams()->m_szCameraName, "Tv Cameras") != 0)
    m_oTvFile.GetSetParams()->SetName("Tv Cameras");
  // The root record points into the vector's storage, so m_oRootChildren must not grow or shrink
  // after this line while the record is in use.
  m_oRootRecord.psCameras = m_oRootChildren.data();
  m_oRootRecord.uiCameraCount = static_cast<uint32_t>(m_oRootChildren.size());
  m_oRootRecord.uiCameraCapacity = m_oRootRecord.uiCameraCount;
  // The order matters: Build works from the record set here, and references and handles can be
  // looked up only once the cameras exist.
  SetParams(&m_oRootRecord);
  Build();
  ResolveReferences(this);
  FindHandles();
  // The first game camera with the remembered mode becomes current. If none has it, the set keeps
  // its index.
  if (m_pGameSet && g_iRememberedGameMode != MODE_NONE) {
    for (uint32_t i = 0; i < m_pGameSet->GetChildCount(); ++i)
      if (m_pGameSet->GetChild(i)->GetMode() == g_iRememberedGameMode) {
        m_pGameSet->SetCurrentIndex(i);
        break;
      }
  }
  SelectInGameView();
  return tree != nullptr;
}

// Overwrites the camera's record in place, and only when the camera is a still camera, since the
// cast below relies on that class. It needs m_pTrackBackgroundCamera, so it runs after the tree is
// built.
void CKD_RaceViewManger::SetTrackBackground() {
  const SKD_RaceParameters* p = m_pRace ? m_pRace->GetParameters() : nullptr;
  const CDB_Track* track = p ? p->m_poTrack : nullptr;
  if (!track || !m_pTrackBackgroundCamera || m_pTrackBackgroundCamera->GetClassId() != ClassIds::StillCamera()) return;
  // The record lies in the tree this manager read and owns.
  auto* r = const_cast<CKD_StillCamera::SKD_Params*>(
      static_cast<const CKD_StillCamera::SKD_Params*>(m_pTrackBackgroundCamera->GetParams()));
  r->m_vPosition = ORV::GVector3(track->m_oCameraPosition.x, track->m_oCameraPosition.y, track->m_oCameraPosition.z);
  r->m_vAt = ORV::GVector3(track->m_oCameraInterest.x, track->m_oCameraInterest.y, track->m_oCameraInterest.z);
  r->m_vUp = ORV::GVector3(track->m_oCameraUp.x, track->m_oCameraUp.y, track->m_oCameraUp.z);
  // Converts degrees to radians: a track focal of 45 becomes about 0.785.
  r->m_fRadFocal = track->m_fCameraFocal * 0.017453292f;
}

// Each handle stays null when its name is missing. The game, replay and highlight groups are
// sought only inside "Cameras", so without that set all three are null, which the view switches
// have to allow for.
void CKD_RaceViewManger::FindHandles() {
  m_pTvSet = AsSet(FindChild("Tv Cameras"));
  m_pMainSet = AsSet(FindChild("Cameras"));
  m_pGameSet = m_pMainSet ? AsSet(m_pMainSet->FindChild("Game Cameras")) : nullptr;
  m_pReplaySet = m_pMainSet ? AsSet(m_pMainSet->FindChild("Replay Cameras")) : nullptr;
  m_pHighlightSet = m_pMainSet ? AsSet(m_pMainSet->FindChild("Highlight Cameras")) : nullptr;
  m_pFallCamera = FindChild("Fall Camera");
  m_pTrackBackgroundCamera = FindChild("Track Background Camera");
  m_pOrbitCamera = FindChild("Orbit Camera");
  m_pUmbrellaCamera = FindChild("Umbrella Camera");
  m_pCockpitCamera = nullptr;
  // The first internal camera that shows a cockpit wins; the game set's order therefore decides
  // which one SelectCockpitView uses.
  for (uint32_t i = 0; m_pGameSet && i < m_pGameSet->GetChildCount(); ++i) {
    CKD_Camera* c = m_pGameSet->GetChild(i);
    if (IsInternalCamera(c) && static_cast<CKD_InternalCamera*>(c)->ShowsCockpit()) {
      m_pCockpitCamera = c;
      break;
    }
  }
  // BindOrbitInput casts this handle without a check of its own, so a camera of another class must
  // not stay in it.
  if (m_pOrbitCamera && m_pOrbitCamera->GetClassId() != ClassIds::OrbitCamera()) m_pOrbitCamera = nullptr;
}

// The old input is unbound before it is deleted, so the orbit camera never keeps a pointer to a
// dead object. Null input just leaves the camera unbound.
void CKD_RaceViewManger::BindEngineInput(ORV::CInputManager* input) {
  BindOrbitInput(nullptr);
  m_pOrbitInput.reset();
  if (!input) return;
  m_pOrbitInput = std::make_unique<CKD_OrbitInput>(input);
  BindOrbitInput(m_pOrbitInput.get());
}

// Without an orbit camera the binding is dropped, not remembered, so this must be called after the
// tree is built.
void CKD_RaceViewManger::BindOrbitInput(const IKD_CameraInput* input) {
  if (m_pOrbitCamera) static_cast<CKD_OrbitCamera*>(m_pOrbitCamera)->BindInput(input);
}

// Both levels must agree: the root shows the main set and the main set shows the child. While the
// fall or orbit camera is current the answer is false, even though the main set still remembers
// its group.
bool CKD_RaceViewManger::IsCurrentIn(CKD_CameraSet* child) const {
  return m_pMainSet && GetCurrentCamera() == m_pMainSet && child && m_pMainSet->GetCurrentCamera() == child;
}

// ------------------------------------------------------------- after effects

namespace {

// The suffix is joined to the weather's name to look up a virtual camera. TV, chase and internal
// cameras all fall through to "InGame".
const char* AfxSuffix(const CKD_Camera* c) {
  const uint32_t id = c->GetClassId();
  if (id == ClassIds::FallCamera()) return "GameFall";
  if (id == ClassIds::OrbitCamera()) return "GameOrbit";
  if (id == ClassIds::StillCamera()) return "GameStill";
  if (id == ClassIds::SimpleAnimatedCamera()) return "GameUmbrella";
  return "InGame";
}

}  // namespace

// Walks down to the plain cameras; sets receive no settings themselves. The depth limit bounds the
// recursion.
void CKD_RaceViewManger::ApplyToCameras(CKD_Camera* camera, int depth) {
  if (!camera || depth > 64) return;
  if (camera->IsSet()) {
    auto* set = static_cast<CKD_CameraSet*>(camera);
    for (uint32_t i = 0; i < set->GetChildCount(); ++i) ApplyToCameras(set->GetChild(i), depth + 1);
    return;
  }
  const std::string name = std::string(CKD_AfxVirtualCameraMng::WeatherName(m_iWeather)) + AfxSuffix(camera);
  // One entry fills all four contexts, and a missing entry leaves the camera as it was.
  if (const auto* entry = m_oAfx.FindByName(name.c_str()))
    for (uint32_t context : {0u, 2u, 3u, 1u}) m_oAfx.ApplyTo(entry, camera->GetAfterEffects(context));
}

void CKD_RaceViewManger::ApplyToTvCameras(CKD_CameraSet* set, int depth) {
  if (!set || depth > 64) return;
  // The TV contexts' kind names, by context: so context 2 takes the name
  // ending in "Replay" and context 3 the one ending in "Highlight".
  static const char* const kKinds[] = {"Any", "Warm up", "Replay", "Highlight"};
  for (uint32_t i = 0; i < set->GetChildCount(); ++i) {
    CKD_Camera* c = set->GetChild(i);
    if (c->GetClassId() != ClassIds::TvCamera()) continue;
    // A camera named "Cam1" looks up "Cam1", a space and the weather's name for context 0, then
    // the same text with a kind such as "Replay" added for the other contexts. A context without
    // an entry keeps its earlier settings.
    const std::string base = std::string(c->GetName()) + " " + CKD_AfxVirtualCameraMng::WeatherName(m_iWeather);
    if (const auto* e = m_oAfx.FindByName(base.c_str())) m_oAfx.ApplyTo(e, c->GetAfterEffects(0));
    for (uint32_t context : {1u, 3u, 2u}) {
      const std::string name = base + " " + kKinds[context];
      if (const auto* e = m_oAfx.FindByName(name.c_str())) m_oAfx.ApplyTo(e, c->GetAfterEffects(context));
    }
  }
  for (uint32_t i = 0; i < set->GetChildCount(); ++i)
    if (set->GetChild(i)->IsSet()) ApplyToTvCameras(static_cast<CKD_CameraSet*>(set->GetChild(i)), depth + 1);
}

// The general pass covers TV cameras as well, so the TV pass has to come second for its more
// specific entries to win.
void CKD_RaceViewManger::ApplyVirtualCameras() {
  ApplyToCameras(this, 0);
  ApplyToTvCameras(this, 0);
}

// ------------------------------------------------------------- views

void CKD_RaceViewManger::SelectInGameView() {
  m_uContext = CONTEXT_INGAME;
  // Tested before the selection below, which would make it true at once. Calling this while a game
  // camera is already showing thus keeps the look-back state and asks for no new activation.
  if (!IsCurrentIn(m_pGameSet)) {
    m_oData.m_bLookingBack = 0;
    m_bActivationPending = true;
  }
  SelectCamera(m_pMainSet);
  if (m_pMainSet) m_pMainSet->SelectCamera(m_pGameSet);
}

void CKD_RaceViewManger::SelectTvView() {
  m_uContext = CONTEXT_TV;
  SelectCamera(m_pTvSet);
}

void CKD_RaceViewManger::SelectHighlightView() {
  m_uContext = CONTEXT_HIGHLIGHT;
  SelectCamera(m_pMainSet);
  if (m_pMainSet) m_pMainSet->SelectCamera(m_pHighlightSet);
}

void CKD_RaceViewManger::SelectReplayView() {
  m_uContext = CONTEXT_REPLAY;
  SelectCamera(m_pMainSet);
  if (!m_pMainSet) return;
  m_pMainSet->SelectCamera(m_pReplaySet);
  // Playback starts on the replay group's own entry of this name, not on the root's TV set, so
  // IsCurrentIn(m_pReplaySet) holds and SelectNextReplayCamera works.
  if (m_pReplaySet) m_pReplaySet->SelectCameraByName("Tv Cameras");
}

// The context is left as the previous view set it. UpdateFrame also spares this view when a fall
// ends.
void CKD_RaceViewManger::SelectUmbrellaView() { SelectCamera(m_pUmbrellaCamera); }

// The mode is remembered as if the player had picked it, so the next race starts in the cockpit
// too. The lock limits SelectNextGameCamera to cockpit cameras, and passing false lifts an earlier
// lock.
void CKD_RaceViewManger::SelectCockpitView(bool lock) {
  SelectInGameView();
  if (m_pGameSet) m_pGameSet->SelectCamera(m_pCockpitCamera);
  m_bCockpitLock = lock;
  if (m_pCockpitCamera) g_iRememberedGameMode = m_pCockpitCamera->GetMode();
}

void CKD_RaceViewManger::SelectNextGameCamera() {
  // Ignored unless a game camera is on screen, so a press during a fall or a replay does not
  // change the remembered mode.
  if (!IsCurrentIn(m_pGameSet)) return;
  const uint32_t n = m_pGameSet->GetChildCount();
  if (n == 0) return;
  if (m_bCockpitLock) {
    // One full round at most: a set without cockpit cameras stays put.
    uint32_t i = m_pGameSet->GetCurrentIndex();
    for (uint32_t step = 0; step < n; ++step) {
      // Wraps at the end: with 4 cameras, index 3 goes to 0. The last step comes back to the
      // starting camera, so a lone cockpit camera selects itself again.
      i = (i + 1) % n;
      CKD_Camera* c = m_pGameSet->GetChild(i);
      if (IsInternalCamera(c) && static_cast<CKD_InternalCamera*>(c)->ShowsCockpit()) {
        m_pGameSet->SetCurrentIndex(i);
        break;
      }
    }
  } else {
    m_pGameSet->SelectNext();
  }
  if (CKD_Camera* c = m_pGameSet->GetCurrentCamera()) g_iRememberedGameMode = c->GetMode();
}

void CKD_RaceViewManger::SelectNextReplayCamera() {
  if (IsCurrentIn(m_pReplaySet)) m_pReplaySet->SelectNext();
}

// Chooses the TV entry or a random member of the highlight group, and does nothing while another
// group is showing.
void CKD_RaceViewManger::SelectHighlightCamera(bool tv) {
  if (!IsCurrentIn(m_pHighlightSet)) return;
  if (tv) {
    m_pHighlightSet->SelectCameraByName("Tv Cameras");
    return;
  }
  const uint32_t n = m_pHighlightSet->GetChildCount();
  if (n == 0) return;
  // Seeded on first use, once per manager, from the performance counter in microseconds, or with 1
  // if no frequency is known.
  if (!m_bHighlightSeeded) {
    const int64_t f = pl::PerfFrequency();
    const double us = f > 0 ? static_cast<double>(pl::PerfCounter()) * 1e6 / static_cast<double>(f) : 1.0;
    // Going through 64 bits keeps the low 32 bits of a large count. Microseconds pass the 32-bit
    // range after about 71 minutes, and converting such a double straight to 32 bits would be
    // undefined.
    m_iHighlightSeed = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(us)));
    m_bHighlightSeeded = true;
  }
  // With 5 cameras a draw of 0.5 gives 2.5 and so index 2. A draw of 1.0 would give 5, which the
  // next line brings back to 4.
  uint32_t i = static_cast<uint32_t>(Ran0(m_iHighlightSeed) * static_cast<float>(n));
  if (i >= n) i = n - 1;
  m_pHighlightSet->SetCurrentIndex(i);
}

// Only records the wish. The next UpdateFrame that has a vehicle to follow takes the cameras
// through Deactivate and Activate, even if the direction did not change.
void CKD_RaceViewManger::SetLookingBack(bool back) {
  m_oData.m_bLookingBack = back ? 1 : 0;
  m_bActivationPending = true;
}

void CKD_RaceViewManger::EnterOrbitView() {
  // Every rider is posed in full at his next update: the orbit camera may
  // look at any of them from any side.
  CKD_VehicleManager* vm = m_pRace ? m_pRace->GetVehicleManager() : nullptr;
  for (int i = 0; vm && i < vm->GetVehicleCount(); ++i)
    if (CKD_RiderComponent* rider = GetRider(i)) rider->m_bForceUpdate = true;
  // Pushed, not selected, so that the view underneath is still there for LeaveOrbitView to return
  // to.
  if (m_pOrbitCamera) PushCamera(m_pOrbitCamera);
}

CKD_RiderComponent* CKD_RaceViewManger::GetRider(int32_t vehicle) const {
  const IKD_RaceGraphics* graphics = m_pRace ? m_pRace->GetRaceGraphics() : nullptr;
  return graphics && vehicle >= 0 ? graphics->GetRider(vehicle) : nullptr;
}

CKD_RiderComponent* CKD_RaceViewManger::GetFollowedRider() const {
  const CKD_Vehicle* v = FollowedVehicle();
  return v ? GetRider(v->GetIndex()) : nullptr;
}

// Undoes the push made by EnterOrbitView, so the two calls belong in pairs.
void CKD_RaceViewManger::LeaveOrbitView() { PopCamera(); }

void CKD_RaceViewManger::SetFollowedVehicle(int32_t index) { m_iFollowed = index; }

// Without a replay object the mode counts as 0 and only m_iReplayState decides. A true answer
// keeps the fall camera away in UpdateFrame and rules out blends in GetTransition.
bool CKD_RaceViewManger::IsReplayPlaying() const {
  const CKD_VehicleReplay* replay = m_pRace ? m_pRace->GetReplay() : nullptr;
  const int32_t mode = replay ? replay->GetMode() : 0;
  return mode == CKD_Replay::MODE_PLAY || mode == CKD_Replay::MODE_HIGHLIGHTS || m_iReplayState == 2 ||
         m_iReplayState == 3;
}

void CKD_RaceViewManger::SetFollowedRiderFallTime(float seconds) { m_fRiderFallTime = seconds; }

// ------------------------------------------------------------- frame

CKD_Vehicle* CKD_RaceViewManger::FollowedVehicle() const {
  if (!m_pRace || !m_pRace->GetVehicleManager()) return nullptr;
  CKD_VehicleManager* vm = m_pRace->GetVehicleManager();
  // An explicit index is final: there is no fallback to the human's vehicle if it yields none, and
  // UpdateFrame then skips the frame.
  if (m_iFollowed >= 0) return vm->GetVehicle(m_iFollowed);
  if (CKD_Vehicle* human = m_pRace->GetHumanVehicle(0)) return human;
  return vm->GetVehicle(0);
}

// The list has two slots per vehicle, bikes first and riders after them: with 3 vehicles, bike 1
// is slot 1 and its rider slot 4. Slots not filled keep the default obstacle and are still
// counted. m_pRace must be set.
void CKD_RaceViewManger::FillObstacles() {
  CKD_VehicleManager* vm = m_pRace->GetVehicleManager();
  const int n = vm ? vm->GetVehicleCount() : 0;
  m_oObstacles.assign(static_cast<size_t>(2 * n), SKD_CameraObstacle());
  for (int i = 0; i < n; ++i) {
    CKD_Vehicle* v = vm->GetVehicle(i);
    const CKD_PhysicsComponent* p = v ? v->Physics() : nullptr;
    if (p && !(p->m_wFlags & 0x8)) {
      m_oObstacles[static_cast<size_t>(i)].m_vPosition = p->m_Body.m_vPosition;
      m_oObstacles[static_cast<size_t>(i)].m_fRadius = kObstacleRadius;
    }
    // A rider counts apart from his bike only once he is thrown off it.
    const CKD_RiderComponent* rider = GetRider(i);
    if (rider && rider->m_iFallState == CKD_RiderComponent::kFallThrown) {
      m_oObstacles[static_cast<size_t>(n + i)].m_vPosition = rider->m_mBody.GetTranslation();
      m_oObstacles[static_cast<size_t>(n + i)].m_fRadius = kObstacleRadius;
    }
  }
  // Refreshed on each call because assign may have moved the vector's storage.
  m_oData.m_iObstacleCount = static_cast<int32_t>(m_oObstacles.size());
  m_oData.m_pObstacles = m_oObstacles.empty() ? nullptr : m_oObstacles.data();
}

void CKD_RaceViewManger::FillVehiclePart(CKD_Vehicle& v) {
  SKD_CameraData& d = m_oData;
  const CKD_PhysicsComponent* p = v.Physics();
  if (!p) return;
  const Physics::RigidBody& body = p->m_Body;
  d.m_mVehicle = ORV::GMatrix(body.XAxis(), body.YAxis(), body.ZAxis(), body.m_vPosition);
  // The vehicle's address serves as the key, so the name is hashed again only when another bike is
  // followed.
  if (m_pFollowedSeen != &v) {
    // The per-model camera records are chosen by the bike model's name.
    m_uModelHash = ORV::Hash32(v.GetBikeName());
    m_pFollowedSeen = &v;
  }
  d.m_uModelHash = m_uModelHash;
  d.m_vVelocity = body.m_vVelocity;
  d.m_fSpeed = p->m_State.m_fSpeed;
  // The cameras get a level plane at the height of the bike's own position, not a contact measured
  // on the track. The record points at a member, so it stays valid after this call.
  m_oGround.m_vNormal = ORV::GVector3(0.0f, 1.0f, 0.0f);
  m_oGround.m_fHeight = body.m_vPosition.y;
  d.m_pGround = &m_oGround;

  // The place on the track from the bike's follower.
  d.ClearTrackPart();
  CKD_AIPilot* pilot = v.GetPilot();
  const CKD_CurveFollower* f = pilot ? &pilot->Follower() : nullptr;
  const CKD_SampledSpline* spline = f ? f->GetSpline() : nullptr;
  const CKD_SplineInfo* sample = f ? f->GetSample() : nullptr;
  if (spline && sample && spline->GetLength() > 0.0f) {
    const float L = spline->GetLength();
    const CKD_SplineInfo* next = spline->GetRelativeSample(sample, 1);
    float position = sample->m_fDistanceToEnd;
    ORV::GVector3 direction = spline->GetTangent(sample);
    // Refines the place between two samples. When there is no separate next sample, the sample's
    // own distance and tangent stand.
    if (next && next != sample) {
      const ORV::GVector3 seg = next->m_vPos - sample->m_vPos;
      const float len2 = seg.Length2();
      if (len2 > 1e-8f) {
        // Projects the bike onto the segment: 4 units along a 10-unit segment gives t = 0.4.
        // Clamping holds the result between the two samples. The length test above keeps
        // coincident samples from dividing by zero.
        float t = Dot(body.m_vPosition - sample->m_vPos, seg) / len2;
        t = Clamp01(t);
        // With L = 1000, a sample at 2 and the next at 998, the difference of 996 exceeds half the
        // lap and becomes -4. At t = 0.75 the position is 2 - 3 = -1, which the wrap below turns
        // into 999.
        float diff = next->m_fDistanceToEnd - sample->m_fDistanceToEnd;
        if (diff > 0.5f * L) diff -= L;  // across the finish line
        position += t * diff;
        if (position < 0.0f) position += L;
        direction = seg * (1.0f / std::sqrt(len2));
      }
    }
    d.m_iTvCameraId = sample->m_iTvCameraId;
    d.m_fTrackPosition = position;
    d.m_fTrackLength = L;
    d.m_vTrackSamplePosition = sample->m_vPos;
    d.m_vTrackDirection = SafeNormalize(direction);
  }

  // The rider where his component has him; without one he sits on the
  // bike.
  const CKD_RiderComponent* rider = GetRider(v.GetIndex());
  d.m_vRiderPosition = rider ? rider->m_mBody.GetTranslation() : body.m_vPosition + body.YAxis() * 0.9f;
  // Bike shown and cockpit hidden are the values a frame starts with. The view may change them
  // while it computes, and UpdateFrame reads them afterwards.
  d.m_bShowBike = 1;
  d.m_bRiderFallen = rider && rider->m_iFallState == CKD_RiderComponent::kFallThrown ? 1 : 0;
  d.m_bCockpitVisible = 0;
  // Scales the stored posture so that 127 becomes 1.0 and 64 about 0.5.
  d.m_fRiderShift = static_cast<float>(p->m_cRiderPosture) / 127.0f;
  d.m_bLeanDirection = 0;
}

// Does nothing without a race or a followed vehicle with physics; a pending activation then waits
// for a later frame.
void CKD_RaceViewManger::UpdateFrame(float dt) {
  if (!m_bInitialised || !m_pRace) return;
  CKD_Vehicle* v = FollowedVehicle();
  if (!v || !v->Physics()) return;
  // Deactivation happens before the record is refilled, and the matching Activate comes after, so
  // the view starts from this frame's bike.
  if (m_bActivationPending) Deactivate(m_oData);

  const bool fallen = m_fRiderFallTime > 0.0f && !IsReplayPlaying();
  // Switches only when the fall state changes, so a view chosen in the middle of a fall is not
  // overridden on each frame. When the fall ends, the in-game view returns unless the umbrella
  // camera is showing.
  if (fallen != m_bFallen) {
    if (fallen)
      SelectCamera(m_pFallCamera);
    else if (!m_pUmbrellaCamera || GetCurrentCamera() != m_pUmbrellaCamera)
      SelectInGameView();
    m_bFallen = fallen;
  }

  FillObstacles();
  m_oData.m_fUnscaledFrameTime = dt;
  m_oData.m_uContext = m_uContext;
  FillVehiclePart(*v);

  if (m_bActivationPending) {
    Activate(m_oData);
    m_bActivationPending = false;
  }

  SKD_EngineCameraSetup s;
  s.m_pCamera = m_pEngineCamera;
  s.m_fDefaultNear = m_fDefaultNear;
  s.m_fDefaultFar = m_fDefaultFar;
  s.m_fUnscaledFrameTime = dt;
  // A pause stops the scaled time only; the unscaled time keeps running.
  s.m_fFrameTime = m_pRace->IsPaused() ? 0.0f : dt;
  s.m_fAspect = m_fAspect;
  // Without an engine camera the manager takes no frame times of its own.
  if (!m_pEngineCamera) {
    m_oData.m_fFrameTime = s.m_fFrameTime;
    m_oData.m_fUnscaledFrameTime = dt;
    m_oData.m_fNear = -1.0f;
    m_oData.m_fFar = -1.0f;
  }
  UpdateEngineCamera(s);

  // Read after UpdateEngineCamera, since the view sets these flags while computing. The cockpit
  // flag also needs a human at the controls, so following a computer-driven bike does not set it.
  const bool cockpit = m_oData.m_bCockpitVisible && (v->Physics()->m_wFlags & CKD_VehicleManager::kDriveHuman);
  v->m_bCockpitView = cockpit;
  v->m_bShown = m_oData.m_bShowBike != 0;

  // The shadow range: a TV view's follows its camera's distance to the
  // bike; every other view takes the default record's.
  if (CKD_ShadowController* shadows = CKD_ShadowController::GetInstance()) {
    CKD_Camera* view = GetCurrentView();
    CKD_ShadowController::ShadowParams& p = shadows->GetWriteParams();
    if (view && view->GetMode() == CKD_Camera::MODE_TV) {
      // The whole record is copied first, then just the adjusted planes are replaced with the
      // range for this distance and field of view. The factor turns radians into degrees: 0.785
      // becomes about 45.
      p = shadows->GetSecondParams();
      const SKD_ShadowRange r = CKD_ShadowController::TvRange((m_oData.m_vEye - m_oData.m_vTarget).Length(),
                                                              m_oData.m_fFov * 57.29578f);
      p.fAdjustedNearPlaneDist = r.m_fAdjustedNear;
      p.fAdjustedFarPlaneDist = r.m_fAdjustedFar;
    } else {
      // Copying the defaults on each frame wipes out any TV range left from before. The near
      // planes are then fixed at 0.2 and the adjusted far plane takes the full far distance.
      p = shadows->GetDefaultParams();
      p.fNearPlaneDist = 0.2f;
      p.fAdjustedNearPlaneDist = 0.2f;
      p.fAdjustedFarPlaneDist = p.fFarPlaneDist;
    }
  }
}

void CKD_RaceViewManger::Activate(SKD_CameraData& d) {
  // The base class activates the cameras first; the cut is then flagged for TakeCameraCut, and the
  // race world, if there is one, is told directly.
  CKD_CameraSet::Activate(d);
  m_bCameraCut = true;
  if (m_pRaceWorld) m_pRaceWorld->RequestFullRefresh();
}

// Answers true, with the request filled in, when the change should blend. The cut flag and the
// refresh are raised before that decision, so they happen for blends as well. The request may have
// been partly written when the answer is false.
bool CKD_RaceViewManger::GetTransition(CKD_Camera* from, CKD_Camera* to, SKD_TransitionRequest& request) {
  m_bCameraCut = true;
  if (m_pRaceWorld) m_pRaceWorld->RequestFullRefresh();
  if (IsReplayPlaying()) return false;
  if (m_pUmbrellaCamera && (from == m_pUmbrellaCamera || to == m_pUmbrellaCamera)) return false;
  request.m_bTwoWay = 1;
  request.m_iMode = 1;
  // Leaving the orbit camera blends only towards a rear view or the fall camera. This is tested
  // first, so the class comparisons below do not apply to it.
  if (m_pOrbitCamera && from == m_pOrbitCamera) {
    request.m_fDuration = kRearBlendTime;
    const int32_t mode = to ? to->GetMode() : MODE_NONE;
    return mode == MODE_REAR_NEAR || mode == MODE_REAR_FAR || (to && to->GetClassId() == ClassIds::FallCamera());
  }
  if (IsChaseCamera(from) && IsChaseCamera(to)) {
    request.m_fDuration = kRearBlendTime;
    request.m_iMode = 0;
    return true;
  }
  if (IsInternalCamera(from) && IsInternalCamera(to)) {
    const auto* a = static_cast<CKD_InternalCamera*>(from);
    const auto* b = static_cast<CKD_InternalCamera*>(to);
    // Two onboard cameras blend only if both show the same parts of the bike; otherwise the target
    // or cockpit would have to appear in the middle of the move.
    if (a->ShowsTarget() == b->ShowsTarget() && a->ShowsCockpit() == b->ShowsCockpit()) {
      request.m_fDuration = kRearBlendTime;
      request.m_iMode = 0;
      return true;
    }
  }
  return false;
}
