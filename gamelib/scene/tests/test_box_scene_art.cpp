// The sample art of the front end's scenes as the build makes it (the
// game folder's archives): every place the box manager looks up is in its
// scene file with the box camera's rig, and each scene's environment file
// reads; through the box manager the pit box and the paddock show stand
// the rider and the crew on their marks, dressed in the team's pictures,
// the paddock its crowd and its four girls at their own places, and the
// podium the three riders on their steps, moved by their place
// animations, with the two girls and the team manager. No scene load
// reports a file or picture missing.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/anim/AnimationManager.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorManager.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/scene/Camera.h"
#include "engine/scene/GenericWorld.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/Object3d.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldManager.h"
#include "engine/scene/tests/WorldTestSupport.h"
#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/tests/GameFolder.h"
#include "gamelib/renderlib/SceneEnvSettings.h"
#include "gamelib/scene/CKD_BoxManager.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "gamelib/scene/SceneLookups.h"
#include "gamelib/scene/tests/BoxTestSupport.h"
#include "gamelib/vehicles/rider/RiderCharacter.h"
#include "libs/camera/CKD_AnimatedCamera.h"
#include "libs/camera/SKD_CameraData.h"
#include "libs/xmllib/XmlReport.h"
#include "orv/FileSystemPC.h"
#include "orv/Hash.h"
#include "orv/Registry.h"
#include "orv/Report.h"

namespace {

// The engine's and the XML layer's reports while a scene loads: each names
// a file, picture or object the scene looked for and did not find.
std::vector<std::string> g_reports;
void RecordReport(const char* text) { g_reports.push_back(text ? text : ""); }
void RecordXmlReport(const char* function, const char* message) {
  g_reports.push_back(std::string(function ? function : "") + ": " + (message ? message : ""));
}

// The picture the material of that name shows on the object or below it.
const ORV::ITexture* MaterialPicture(ORV::CObject3d* object, const char* material) {
  if (!object) return nullptr;
  const ORV::CGrowableArray<ORV::CMesh*>* meshes = object->GetMeshArray();
  for (unsigned i = 0; meshes && i < meshes->size(); ++i) {
    const ORV::CMaterial* m = (*meshes)[i] ? (*meshes)[i]->GetMaterial() : nullptr;
    if (m && m->GetId().GetNameHash() == ORV::Hash64(material) && m->GetTexture(0)) return m->GetTexture(0);
  }
  for (unsigned i = 0; i < object->GetChildren().size(); ++i)
    if (const ORV::ITexture* found = MaterialPicture(object->GetChildren()[i], material)) return found;
  return nullptr;
}

class SceneArtTest : public ORV::WorldDeviceTest {
 protected:
  void SetUp() override {
    ORV::WorldDeviceTest::SetUp();
    ORV::RegisterMaterialArchiveTypes();
    ORV::RegisterTextureArchiveTypes();
    const char* bin = std::getenv("ORV_TEST_BIN");
    const std::filesystem::path dir =
        bin ? std::filesystem::path(bin)
            : std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
    ASSERT_TRUE(std::filesystem::exists(dir / "Podium" / "Podium.bin")) << dir;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    files_.Initialize();
    helper_.GetArchiveLoader().SetDevice(device_);
  }
  void TearDown() override {
    helper_.ProcessReleases();
    files_.Destroy();
    ORV::SetCurrentFileSystem(nullptr);
    if (!old_.empty()) std::filesystem::current_path(old_);
    ORV::WorldDeviceTest::TearDown();
  }
  ORV::CWorld* Load(const char* path, int32_t& handle) {
    ORV::CWorld* world = ORV::CGenericWorld::Create();
    handle = helper_.LoadModelFile(path, world);
    return world;
  }

  std::filesystem::path old_;
  ORV::CPCFileSystem files_;
  CRaceResourceHelper helper_;
};

TEST_F(SceneArtTest, EnvironmentFilesRead) {
  const struct {
    const char* file;
    uint32_t background;
  } cases[] = {{"Podium\\Podium_env.env", 0xFF6894CCu},
               {"Box\\Box_env.env", 0xFF2C2E36u},
               {"Paddock_Show\\Paddock_Show_env.env", 0xFF76A0D4u}};
  for (const auto& c : cases) {
    RenderLib::SceneEnvSettings env;
    ASSERT_TRUE(RenderLib::ReadSceneEnvSettings(c.file, env)) << c.file;
    EXPECT_EQ(c.background, env.m_sSky.BackgroundColorViewport) << c.file;
    EXPECT_LT(env.m_sCamera.fNearPlane, 1.0f) << c.file;
    EXPECT_LT(env.LightForDynamics.Direction[1], 0.0f) << c.file << ": the sun shines from above";
  }
}

TEST_F(SceneArtTest, SceneFilesHoldThePlacesAndTheCameraRig) {
  const struct {
    const char* file;
    const char* camera;  // the camera's animation
    std::vector<const char*> places;
  } cases[] = {
      {"Podium\\Podium.bin",
       "PodiumCamAnim@Podium",
       {"pilot1@Podium", "pilot2@Podium", "pilot3@Podium", "umbrella_left@Podium", "umbrella_right@Podium",
        "team_manager@Podium", "track_name@Podium", "SunLight@Podium"}},
      {"Box\\Box.bin",
       "BoxCamAnim@Box",
       {"null_bike@box", "null_rider_back@box", "null_mechbike@box", "null_gomm@box", "null_telemetry@box",
        "null_engineer@box", "Box@Box", "SunLight@Box"}},
      {"Paddock_Show\\Paddock_show.bin",
       "PaddockCamAnim@Paddock_show",
       {"null_bike@paddock_show", "null_rider_front@paddock_show", "null_girl0@paddock_show",
        "null_girl1@paddock_show", "null_girl2@paddock_show", "null_girl3@paddock_show", "platform@Paddock_show",
        "chassis@Paddock_Show", "Blackboard@Paddock_Show", "SunLight@Paddock_show"}},
  };
  for (const auto& c : cases) {
    int32_t handle = 0;
    ORV::CWorld* world = Load(c.file, handle);
    ASSERT_NE(0, handle) << c.file;
    for (const char* place : c.places) EXPECT_NE(nullptr, SceneLook::FindObject(world, place)) << c.file << ": " << place;
    // The camera's animation plays on an animator whose targets carry the
    // links.
    ORV::CAnimation* animation = SceneLook::FindAnimationById(world, ORV::Hash64(c.camera));
    ASSERT_NE(nullptr, animation) << c.camera;
    bool played = false;
    const ORV::CWorldAnimatorList& animators = world->GetAnimatorManager();
    for (unsigned i = 0; i < animators.GetSize(); ++i)
      if (auto* a = dynamic_cast<ORV::CAnimator*>(animators.GetAt(i))) played |= a->GetAnimIndex(animation) >= 0;
    EXPECT_TRUE(played) << c.camera;
    world->Release();
    helper_.ReleaseWorld(handle);
  }
}

// A scene's animated camera as the game walks it: the scene file's rig and
// animations, the graph from the game's archives, the engine camera riding
// the rig's links.
class SceneCamera {
 public:
  SceneCamera(ORV::CWorld* world, const char* graph, const char* scene) {
    const ORV::CWorldAnimationList& worldAnimations = world->GetAnimationManager();
    for (unsigned i = 0; i < worldAnimations.GetSize(); ++i)
      if (auto* a = dynamic_cast<ORV::CAnimation*>(worldAnimations.GetAt(i))) animations_.Add(a);
    const ORV::CWorldAnimatorList& worldAnimators = world->GetAnimatorManager();
    for (unsigned i = 0; i < worldAnimators.GetSize(); ++i)
      if (auto* a = dynamic_cast<ORV::CAnimator*>(worldAnimators.GetAt(i))) animators_.Add(a);
    engine_ = static_cast<ORV::CCamera*>(ORV::CCamera::Create());
    // The graph is a file of the game's archives; the scene files after it
    // are read as before.
    const int32_t source = GetDefaultFileSource();
    ORV::IFileSystem* files = ORV::GetCurrentFileSystem();
    dbtest::MountGameArchives();
    SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
    loaded_ = camera_.LoadFromXML(graph, scene);
    CMixerRTLib::ResetCache();
    FreeStaticResources();
    SetDefaultFileSource(source);
    ORV::SetCurrentFileSystem(files);
    if (!loaded_) return;
    camera_.BindResources(&animations_, &animators_);
    camera_.BindCamera(engine_);
  }
  ~SceneCamera() {
    camera_.Unbind();
    engine_->Release();
    animations_.RemoveAll();
    animators_.RemoveAll();
  }
  bool Loaded() const { return loaded_; }
  cameralib::CKD_AnimatedCamera& Camera() { return camera_; }
  ORV::GVector3 At() const { return engine_->GetWorldMatrix().GetTranslation(); }
  // Frames of a thirtieth of a second until the walk ends (ten seconds at
  // most).
  void Settle() {
    cameralib::SKD_CameraData d;
    d.m_fFrameTime = d.m_fUnscaledFrameTime = 1.0f / 30.0f;
    for (int frame = 0; frame < 30 * 10 && camera_.GetDestination(); ++frame) camera_.Update(d);
  }
  // Teleports to `from`, walks to `to` and checks that it is a walk to a
  // view of its own that ends where a teleport to `to` places the camera.
  void ExpectWalk(const char* from, const char* to) {
    SCOPED_TRACE(std::string(from) + " -> " + to);
    const cameralib::CKD_AnimatedCamera::CKD_Node* start = camera_.FindNode(from);
    const cameralib::CKD_AnimatedCamera::CKD_Node* end = camera_.FindNode(to);
    ASSERT_NE(nullptr, start) << from << " is not a node";
    ASSERT_NE(nullptr, end) << to << " is not a node";
    ASSERT_TRUE(camera_.TeleportTo(end));
    const ORV::GVector3 endAt = At();
    ASSERT_TRUE(camera_.TeleportTo(start));
    const ORV::GVector3 startAt = At();
    EXPECT_GT((endAt - startAt).Length(), 0.5f) << "the two views are one";
    ASSERT_TRUE(camera_.BeginWalkTo(end));
    ASSERT_EQ(end, camera_.GetDestination()) << "a jump, not a walk";
    Settle();
    EXPECT_EQ(end, camera_.GetCurrentNode());
    EXPECT_LT((At() - endAt).Length(), 1e-3f) << "the walk ends away from the node's view";
  }

 private:
  ORV::CAnimationManager animations_;
  ORV::CAnimatorManager animators_;
  ORV::CCamera* engine_ = nullptr;
  cameralib::CKD_AnimatedCamera camera_;
  bool loaded_ = false;
};

// The pit box's camera on its scene as the game walks it: every place the
// box's pages and the game flow send it to is a node of its graph, riding a
// link of the scene's rig, and from each the walk back to the box menu's
// view is a walk that ends there, the engine camera where it started; the
// bike set-up's areas are walks from the bike's view and back.
TEST_F(SceneArtTest, TheBoxCameraWalksBackToTheBoxMenuFromEveryPage) {
  int32_t handle = 0;
  ORV::CWorld* world = Load("Box\\Box.bin", handle);
  ASSERT_NE(0, handle);
  {
    SceneCamera scene(world, "Data\\BoxCameraAnim.xml", "Box");
    ASSERT_TRUE(scene.Loaded());
    cameralib::CKD_AnimatedCamera& camera = scene.Camera();
    for (const auto& link : camera.GetLinks()) EXPECT_NE(nullptr, link.m_pObject) << link.m_szName << " is not in the rig";
    const cameralib::CKD_AnimatedCamera::CKD_Node* home = camera.FindNode("MainMenu");
    ASSERT_NE(nullptr, home);
    ASSERT_EQ(home, camera.GetCurrentNode()) << "the box opens on the box menu's view";
    const ORV::GVector3 homeAt = scene.At();
    for (const char* page : {"Bike", "Engineer", "Track", "Options", "Race"}) {
      SCOPED_TRACE(page);
      const cameralib::CKD_AnimatedCamera::CKD_Node* node = camera.FindNode(page);
      ASSERT_NE(nullptr, node);
      ASSERT_TRUE(camera.TeleportTo(node));
      EXPECT_GT((scene.At() - homeAt).Length(), 0.5f) << "the page's view is the box menu's";
      ASSERT_TRUE(camera.BeginWalkTo(home));
      ASSERT_EQ(home, camera.GetDestination()) << "a walk, not a jump";
      scene.Settle();
      EXPECT_EQ(home, camera.GetCurrentNode());
      EXPECT_LT((scene.At() - homeAt).Length(), 1e-3f);
    }
    // The bike set-up's areas are walked to from its own view, the bike's,
    // and back.
    for (const char* area : {"Spring", "Steering", "Gear", "Chain", "Tyre"}) {
      scene.ExpectWalk("Bike", area);
      scene.ExpectWalk(area, "Bike");
    }
  }
  world->Release();
  helper_.ReleaseWorld(handle);
}

// The paddock show's and the podium's cameras on their scenes: each opens
// on its home view, and every walk the menus and the game flow make there
// is a walk between two views that ends on the destination's view. The
// paddock: the front end's pages, the mode menus' team, rider and track
// tabs, the extras with the legends' gallery (each car's start view, then
// the car) and the cups. The podium: each step of the race's and the
// championship's podium, drawn from the nodes named "<step><mode>NN",
// walks to "End".
TEST_F(SceneArtTest, ThePaddockAndPodiumCamerasWalkWhereTheirPagesSendThem) {
  struct Walk {
    const char* from;
    const char* to;
  };
  const struct {
    const char* file;
    const char* graph;
    const char* scene;
    const char* home;
    std::vector<Walk> walks;
  } cases[] = {
      {"Paddock_Show\\Paddock_show.bin",
       "Data\\PaddockCameraAnim.xml",
       "Paddock_show",
       "MainMenu",
       {{"MainMenu", "Options"}, {"Options", "MainMenu"}, {"MainMenu", "Extra"}, {"Extra", "MainMenu"},
        {"MainMenu", "Bike"}, {"Bike", "MainMenu"}, {"MainMenu", "Pilot"}, {"Pilot", "MainMenu"},
        {"MainMenu", "Track"}, {"Track", "MainMenu"}, {"Extra", "Alfa"}, {"Alfa", "Extra"}, {"Extra", "Cups"},
        {"Cups", "Extra"}, {"Car1_Start", "Car1"}, {"Car2_Start", "Car2"}, {"Car3_Start", "Car3"},
        {"Car4_Start", "Car4"}, {"Car5_Start", "Car5"}, {"Car6_Start", "Car6"}}},
      {"Podium\\Podium.bin",
       "Data\\PodiumCameraAnim.xml",
       "Podium",
       "End",
       {{"StartRace01", "End"}, {"CloseUp1Race01", "End"}, {"CloseUp2Race01", "End"}, {"CloseUp3Race01", "End"},
        {"EndRace01", "End"}, {"StartChamp01", "End"}, {"CloseUp1Champ01", "End"}, {"CloseUp2Champ01", "End"},
        {"CloseUp3Champ01", "End"}, {"EndChamp01", "End"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.graph);
    int32_t handle = 0;
    ORV::CWorld* world = Load(c.file, handle);
    ASSERT_NE(0, handle);
    {
      SceneCamera scene(world, c.graph, c.scene);
      ASSERT_TRUE(scene.Loaded());
      for (const auto& link : scene.Camera().GetLinks())
        EXPECT_NE(nullptr, link.m_pObject) << link.m_szName << " is not in the rig";
      ASSERT_NE(nullptr, scene.Camera().GetCurrentNode());
      EXPECT_STREQ(c.home, scene.Camera().GetCurrentNode()->m_szName);
      for (const Walk& w : c.walks) scene.ExpectWalk(w.from, w.to);
    }
    world->Release();
    helper_.ReleaseWorld(handle);
  }
}

// The box manager over the real files, with the rider book's three riders
// (suits 7, 12 and 3) in the sample teams 7 and 3, on the test ring; the
// race resources preloaded for a field of 25 (the paddock's four girls are
// the loaded umbrella models, one per eight riders). Every report of a
// scene load fails the test.
class SceneArtBoxTest : public SceneArtTest {
 protected:
  void SetUp() override {
    SceneArtTest::SetUp();
    book_.teams[1].m_uTeamId = 3;
    DB::CopyString(&book_.tracks[0].m_pcTextureSet, "track_testring");
    DB::CopyString(&book_.tracks[1].m_pcTextureSet, "track_valverde");
    std::vector<CDB_Pilot*> riders = {&book_.riders[0], &book_.riders[1], &book_.riders[2]};
    for (size_t i = 0; i < field_.size(); ++i) {
      field_[i].m_iSuitPaintwork = static_cast<int32_t>(i);
      field_[i].m_poTeam = &book_.teams[0];
      field_[i].m_oKey = SDB_Key(static_cast<int32_t>(203 + i));
      riders.push_back(&field_[i]);
    }
    helper_.PreloadResources(riders.data(), static_cast<uint32_t>(riders.size()));
    g_reports.clear();
    oldReport_ = ORV::SetReportHandler(&RecordReport);
    oldXmlReport_ = XmlLib::SetReportHook(&RecordXmlReport);
    ORV::RegisterSceneClasses();
    ORV::TRegistry<ORV::CWorld>::GetInstance()->Register(CKD_BoxManager::kMenuWorldClassId,
                                                         &boxtest::CreatePlainMenuWorld);
    box_ = std::make_unique<CKD_BoxManager>();
    box_->SetResources(&helper_);
    box_->SetDatabase(&book_);
    box_->SetCameras(&cameras_);
    box_->SetWorldOps(&ops_);
    box_->SetSeed(99);
    box_->Init();
  }
  void TearDown() override {
    ORV::SetReportHandler(oldReport_);
    XmlLib::SetReportHook(oldXmlReport_);
    for (const std::string& report : g_reports) ADD_FAILURE() << "reported: " << report;
    if (box_) box_->Shutdown();
    box_.reset();
    ORV::TRegistry<ORV::CWorld>::GetInstance()->Unregister(CKD_BoxManager::kMenuWorldClassId);
    SceneArtTest::TearDown();
  }
  const ORV::ITexture* Picture(const char* name) { return SceneLook::FindTexture(box_->GetWorld(), name); }
  // The picture of the object's own first material.
  static const ORV::ITexture* OwnPicture(ORV::CObject3d* object) {
    const ORV::CGrowableArray<ORV::CMesh*>* meshes = object ? object->GetMeshArray() : nullptr;
    const ORV::CMaterial* m = meshes && meshes->size() && (*meshes)[0] ? (*meshes)[0]->GetMaterial() : nullptr;
    return m ? m->GetTexture(0) : nullptr;
  }
  // Whether the object stands where the place is.
  bool StandsOn(const ORV::CObject3d* object, const char* place) {
    const ORV::CObject3d* spot = SceneLook::FindObject(box_->GetWorld(), place);
    return object && spot &&
           (object->GetWorldMatrix().GetTranslation() - spot->GetWorldMatrix().GetTranslation()).Length() < 1e-3f;
  }

  boxtest::RiderBook book_;
  std::array<CDB_Pilot, 22> field_;
  ORV::ReportHandler oldReport_ = nullptr;
  XmlLib::ReportHook oldXmlReport_ = nullptr;
  boxtest::RecordingCameras cameras_;
  boxtest::RecordingWorldOps ops_;
  std::unique_ptr<CKD_BoxManager> box_;
};

// The pit box: the bare-headed rider on his mark, the crew of four; the
// paddock show: the helmeted rider on his mark, the platform turning the
// display stand with it.
TEST_F(SceneArtBoxTest, BoxAndPaddockFillTheirPlaces) {
  box_->LoadBox();
  box_->SetFrameTime(0.0f);
  box_->Update();
  const RiderCharacter* rider = box_->GetRiderCharacter();
  ASSERT_EQ(4u, rider->GetNodeCount());
  EXPECT_TRUE(StandsOn(rider->FindNode("rider_07"), "null_rider_back@box"));
  EXPECT_FALSE(rider->FindNode("rider_07")->IsHidden());
  EXPECT_TRUE(rider->FindNode("Helmet_07")->IsHidden());
  ASSERT_EQ(4u, box_->GetCrewBodies().size());
  for (int i = 2; i < 6; ++i) EXPECT_NE(nullptr, box_->GetBoxAnimator(i)) << i;
  // Team 7's pictures: the garage's wall, the crew's suits.
  ASSERT_NE(nullptr, Picture("Box_07"));
  EXPECT_EQ(Picture("Box_07"),
            MaterialPicture(SceneLook::FindObject(box_->GetWorld(), "Box@Box"), "Box@Box"));
  const char* const suits[4] = {"meccanico_07", "meccanico_07", "telemetrista_07", "ingegnere_07"};
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(nullptr, Picture(suits[i])) << suits[i];
    EXPECT_EQ(Picture(suits[i]), OwnPicture(box_->GetCrewBodies()[static_cast<size_t>(i)])) << suits[i];
  }

  box_->LoadPaddockShow();
  box_->SetFrameTime(0.0f);
  box_->Update();
  // The track's picture on the blackboard.
  ASSERT_NE(nullptr, Picture("track_testring"));
  EXPECT_EQ(Picture("track_testring"), MaterialPicture(SceneLook::FindObject(box_->GetWorld(), "Blackboard@Paddock_Show"),
                                                       "Blackboard@Paddock_Show"));
  // A variant of every crowd group, cheering in a loop.
  for (const char* group : {"A", "B", "C", "D", "DJ", "E", "F", "G", "H", "J", "K", "L", "M", "N"}) {
    int variants = 0;
    for (int v = 1; v <= 3; ++v) {
      const std::string rig = std::string("crowd@PubblicoAnim") + group + "0" + std::to_string(v);
      variants += SceneLook::FindObject(box_->GetWorld(), rig.c_str()) != nullptr;
    }
    EXPECT_EQ(1, variants) << group;
  }
  // The four girls at their own places, each with her animation of the
  // shared variant; the second on the platform.
  const char* const sides = "ZYWV";
  for (unsigned k = 0; k < 4; ++k) {
    const GCharacter3D::Character3D& girl = box_->GetPaddockGirl(k);
    ORV::CObject3d* body = girl.GetNodeById(0);
    ASSERT_NE(nullptr, body) << k;
    body->UpdateWorldMatrixCache();
    const std::string place = "null_girl" + std::to_string(k) + "@paddock_show";
    EXPECT_TRUE(StandsOn(body, place.c_str())) << place;
    EXPECT_FALSE(body->IsHidden()) << k;
    const std::string animation =
        std::string("PadUmbrellaAnim") + sides[k] + "0" + std::to_string(box_->GetUmbrellaVariant());
    ORV::CAnimator* animator = girl.GetAnimator();
    ASSERT_NE(nullptr, animator) << k;
    ASSERT_EQ(1u, animator->GetAnimationsNumber()) << k;
    EXPECT_EQ(ORV::Hash64(animation.c_str()), animator->GetAnimation(0)->GetId().GetNameHash()) << k;
  }
  EXPECT_EQ(SceneLook::FindObject(box_->GetWorld(), CKD_BoxManager::kPlatformName),
            box_->GetPaddockGirl(1).GetNodeById(0)->GetParent());

  box_->SetFrameTime(1.0f);
  box_->Update();
  ASSERT_EQ(4u, rider->GetNodeCount());
  EXPECT_TRUE(StandsOn(rider->FindNode("rider_07"), "null_rider_front@paddock_show"));
  EXPECT_FALSE(rider->FindNode("Helmet_07")->IsHidden());
  const ORV::CObject3d* stand = SceneLook::FindObject(box_->GetWorld(), "chassis@Paddock_Show");
  ASSERT_NE(nullptr, stand);
  EXPECT_EQ(SceneLook::FindObject(box_->GetWorld(), CKD_BoxManager::kPlatformName), stand->GetParent());
  box_->UnloadPaddockShow();
  box_->Update();
}

// The paddock's girls are copies: a visit leaves the race's girls (the
// grid's first girl of each model) where they were, with their umbrellas
// and their waiting animations.
TEST_F(SceneArtBoxTest, APaddockVisitLeavesTheRacesGirlsAsTheyWere) {
  struct SGirl {
    ORV::CObject3d* body;
    ORV::CObject3d* umbrella;
    ORV::CObject3d* parent;
    ORV::GMatrix local;
    bool umbrellaHidden;
    std::vector<ORV::CAnimation*> animations;
  };
  const std::vector<GCharacter3D::Character3D>& girls = helper_.GetUmbrellaCharacters();
  ASSERT_EQ(4u, girls.size());
  std::vector<SGirl> before;
  for (const GCharacter3D::Character3D& g : girls) {
    SGirl s{g.GetNodeById(0), g.GetNodeById(1), nullptr, {}, false, {}};
    ASSERT_NE(nullptr, s.body);
    ASSERT_NE(nullptr, s.umbrella);
    ASSERT_NE(nullptr, g.GetAnimator());
    s.parent = s.body->GetParent();
    s.local = s.body->GetLocalMatrix();
    s.umbrellaHidden = s.umbrella->IsHidden();
    for (unsigned i = 0; i < g.GetAnimator()->GetAnimationsNumber(); ++i)
      s.animations.push_back(g.GetAnimator()->GetAnimation(i));
    ASSERT_FALSE(s.animations.empty());
    before.push_back(s);
  }
  box_->LoadPaddockShow();
  for (int frame = 0; frame < 3; ++frame) {
    box_->SetFrameTime(0.5f);
    box_->Update();
  }
  for (unsigned k = 0; k < 4; ++k) {
    EXPECT_NE(before[k].body, box_->GetPaddockGirl(k).GetNodeById(0)) << k;
    EXPECT_NE(before[k].umbrella, box_->GetPaddockGirl(k).GetNodeById(1)) << k;
    EXPECT_NE(girls[k].GetAnimator(), box_->GetPaddockGirl(k).GetAnimator()) << k;
  }
  box_->UnloadPaddockShow();
  box_->SetFrameTime(0.0f);
  box_->Update();
  for (unsigned k = 0; k < 4; ++k) {
    const SGirl& s = before[k];
    EXPECT_EQ(s.parent, s.body->GetParent()) << k;
    EXPECT_EQ(0, std::memcmp(s.local.m, s.body->GetLocalMatrix().m, sizeof s.local.m)) << k << ": moved";
    EXPECT_EQ(s.umbrellaHidden, s.umbrella->IsHidden()) << k;
    ORV::CAnimator* animator = girls[k].GetAnimator();
    ASSERT_EQ(s.animations.size(), animator->GetAnimationsNumber()) << k << ": the grid girl lost her animations";
    for (unsigned i = 0; i < s.animations.size(); ++i) EXPECT_EQ(s.animations[i], animator->GetAnimation(i)) << k;
  }
}

TEST_F(SceneArtBoxTest, PodiumStandsTheRidersOnTheirStepsAndMovesThem) {
  CDB_Pilot* const riders[3] = {&book_.riders[0], &book_.riders[1], &book_.riders[2]};
  box_->LoadPodium(riders, &book_.tracks[0]);
  box_->SetFrameTime(0.0f);
  box_->Update();
  const CKD_BoxManager::Podium& podium = box_->GetPodium();
  // Both hands of each rider: every place animation moves one of them.
  auto hands = [&](int i) {
    std::vector<ORV::CObject3d*> out;
    for (const char* side : {"p_r_glove@rider_", "p_l_glove@rider_"}) {
      const std::string name = CKD_BoxManager::MakeSuitPaintworkName(&book_.riders[i], side);
      out.push_back(SceneLook::FindObject(box_->GetWorld(), name.c_str()));
    }
    return out;
  };
  ORV::GVector3 before[3][2];
  for (int i = 0; i < 3; ++i) {
    const GCharacter3D::Character3D& rider = podium.GetRider(i);
    ORV::CObject3d* body = rider.GetNodeById(1);
    ASSERT_NE(nullptr, body) << i;
    ASSERT_NE(nullptr, rider.GetAnimator()) << i;
    EXPECT_EQ(1u, rider.GetAnimator()->GetAnimationsNumber()) << i;
    const std::string spot = "pilot" + std::to_string(i + 1) + "@Podium";
    EXPECT_TRUE(StandsOn(body, spot.c_str())) << spot;
    EXPECT_FALSE(body->IsHidden()) << i;
    const std::vector<ORV::CObject3d*> both = hands(i);
    for (int h = 0; h < 2; ++h) {
      ASSERT_NE(nullptr, both[h]) << i;
      EXPECT_FALSE(both[h]->IsHidden()) << i;
      before[i][h] = both[h]->GetWorldMatrix().GetTranslation();
    }
  }
  for (int frame = 0; frame < 3; ++frame) {
    box_->SetFrameTime(0.125f);
    box_->Update();
  }
  for (int i = 0; i < 3; ++i) {
    const std::vector<ORV::CObject3d*> both = hands(i);
    float moved = 0.0f;
    for (int h = 0; h < 2; ++h) {
      const float d = (both[h]->GetWorldMatrix().GetTranslation() - before[i][h]).Length();
      moved = d > moved ? d : moved;
    }
    EXPECT_GT(moved, 0.02f) << "rider " << i << " stands still";
  }
  for (int i = 0; i < 2; ++i) {
    EXPECT_NE(nullptr, podium.GetGirl(i).GetNodeById(0)) << "girl " << i;
    ASSERT_NE(nullptr, podium.GetGirl(i).GetAnimator()) << "girl " << i;
    EXPECT_EQ(1u, podium.GetGirl(i).GetAnimator()->GetAnimationsNumber()) << "girl " << i;
  }
  // The winner's team manager in team 7's colours, the track on the sign.
  ASSERT_NE(nullptr, podium.GetTeamManager().GetNodeById(0));
  ASSERT_NE(nullptr, Picture("ingegnere_07"));
  EXPECT_EQ(Picture("ingegnere_07"), OwnPicture(podium.GetTeamManager().GetNodeById(0)));
  ASSERT_NE(nullptr, Picture("track_testring"));
  EXPECT_EQ(Picture("track_testring"),
            MaterialPicture(SceneLook::FindObject(box_->GetWorld(), "track_name@Podium"), "track_name@Podium"));
  box_->UnloadPodium();
  box_->Update();
}

}  // namespace
