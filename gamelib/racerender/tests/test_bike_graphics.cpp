// The bike graphics component on a fixture bike drawn through the
// recording device: parts found by qualified name, wheel sizes, number
// plates and exhaust dummies, the collision box read from the model's
// collision shape (and handed to the vehicle's physics), visibility, and
// the graphics manager's frame over real vehicles.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "engine/render/RenderDevice.h"
#include "engine/render/VertexBuffer.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/MeshManager.h"
#include "engine/scene/Model3d.h"
#include "engine/scene/Object3d.h"
#include "engine/scene/Objects3dManager.h"
#include "engine/scene/SceneRegistration.h"
#include "gamelib/racerender/bikes/CKD_GraphicsComponent.h"
#include "gamelib/racerender/bikes/CKD_GraphicsManager.h"
#include "gamelib/scene/CModelNames.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "libs/physics/PhysicsMath.h"
#include "libs/physics/TerrainMaterial.h"
#include "pl/gfx/device.h"
#include "pl/gfx/recording.h"

namespace {

using ORV::CObject3d;
using ORV::GVector3;
using Names = ModelDefinition::CVehicleNames;

// The corners of a 12-point shape: three layers of a 0.6 x 2 box.
std::vector<GVector3> TwelveCorners() {
  std::vector<GVector3> v;
  for (float y : {0.1f, 0.6f, 1.3f})
    for (float x : {-0.3f, 0.3f})
      for (float z : {-1.0f, 1.0f}) v.emplace_back(x, y, z);
  return v;
}

class BikeGraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pl::gfx::PresentParams pp;
    pp.backBufferWidth = 16;
    pp.backBufferHeight = 16;
    ASSERT_EQ(pl::gfx::kOk, pl::gfx::CreateRecordingDevice(pp, &native_));
    device_ = new ORV::CRenderDevice;
    device_->SetNativeDevice(native_);
    ORV::RegisterSceneClasses();
    names_.SetQualifier("Bike03");
  }
  void TearDown() override {
    objects_.RemoveAll();
    for (ORV::Object* o : owned_) o->Release();
    owned_.clear();
    delete device_;
    pl::gfx::SafeRelease(native_);
  }
  CObject3d* Make(uint32_t classId, const char* name, CObject3d* parent) {
    CObject3d* o = ORV::CObjects3dManager::Create(classId);
    o->SetName(ORV::TString<char>(name));
    objects_.Add(o);
    if (parent) parent->AddChild(o);
    o->Release();
    return o;
  }
  // A model whose one mesh lists the points (each `copies` times).
  CObject3d* Shape(const char* name, CObject3d* parent, const std::vector<GVector3>& points, int copies = 1) {
    CObject3d* o = Make(ORV::ClassId::CModel3d, name, parent);
    const unsigned n = static_cast<unsigned>(points.size() * copies);
    ORV::IVertexBuffer* b =
        ORV::CVertexBufferManager::Create(ORV::CDX9VertexBufferXYZ::kClassId, n, nullptr, ORV::MEMPOOL_MANAGED);
    EXPECT_NE(nullptr, b);
    if (!b) return o;
    owned_.push_back(b);
    EXPECT_NE(nullptr, b->Lock(ORV::BUFFERLOCK_WRITE));
    for (unsigned i = 0; i < n; ++i) {
      const GVector3& p = points[i % points.size()];
      b->SetXYZ(i, p.x, p.y, p.z);
    }
    b->Unlock();
    ORV::CMesh* mesh = ORV::CMeshManager::Create();
    owned_.push_back(mesh);
    mesh->SetType(ORV::MESHPRIMITIVE_TRIANGLELIST);
    mesh->AddVertexBuffer(b);
    static_cast<ORV::CModel3d*>(o)->AddMesh(mesh, true);
    return o;
  }
  // Physics steps of 1/60 s while it lives; the old step comes back after.
  struct SixtiethStep {
    float saved = *Physics::GetTimeStep();
    SixtiethStep() { *Physics::GetTimeStep() = 1.0f / 60.0f; }
    ~SixtiethStep() { *Physics::GetTimeStep() = saved; }
  };
  // Vehicles linked to graphics components as the race links them; the
  // one at `withBike` gets the fixture bike with its shape.
  void LinkVehicles(int count, CKD_Vehicle* vehicles, CKD_GraphicsComponent* graphics, IKD_RaceVehicle** list,
                    int withBike = -1) {
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(vehicles[i].CreateComponents());
      vehicles[i].LinkComponents(i);
      graphics[i].Init(static_cast<uint64_t>(i + 1), i == withBike ? Bike(true) : nullptr, names_, 1);
      vehicles[i].SetGraphics(graphics[i].BindVehicle(&vehicles[i]));
      list[i] = &vehicles[i];
    }
  }
  // The fixture bike; withShape adds the collision shape.
  CObject3d* Bike(bool withShape) {
    CObject3d* chassis = Shape("Chassis@Bike03", nullptr, {{-0.4f, 0.0f, -1.1f}, {0.4f, 1.5f, 1.1f}});
    handle_ = Make(ORV::ClassId::CNullObject, "Handle@Bike03", chassis);
    ORV::GMatrix at(ORV::IdentityFlag);
    at.SetTranslation(GVector3(0.0f, 1.0f, 0.6f));
    handle_->SetLocalMatrix(at);
    rim_ = Make(ORV::ClassId::CNullObject, "FRim@Bike03", chassis);
    blurred_ = Make(ORV::ClassId::CNullObject, "FRim_Blurred_left@Bike03", chassis);
    Make(ORV::ClassId::CNullObject, "RRim@Bike03", chassis);
    Shape("FWheel@Bike03", chassis, {{-0.06f, -0.3f, -0.3f}, {0.06f, 0.3f, 0.3f}});
    plates_[0] = Make(ORV::ClassId::CNullObject, "NUMBERA@Bike03", chassis);
    plates_[1] = Make(ORV::ClassId::CNullObject, "numbera@bike03", handle_);
    otherPlate_ = Make(ORV::ClassId::CNullObject, "NUMBERB@Bike07", chassis);
    exhaust_ = Make(ORV::ClassId::CNullObject, "DUMMY_EXHAUST1@Bike03", chassis);
    if (withShape) shape_ = Shape("collisionshape@Bike03", chassis, TwelveCorners(), 2);
    return chassis;
  }

  pl::gfx::IDevice* native_ = nullptr;
  ORV::CRenderDevice* device_ = nullptr;
  ORV::CObjects3dManager objects_;
  std::vector<ORV::Object*> owned_;
  Names names_;
  CObject3d* handle_ = nullptr;
  CObject3d* rim_ = nullptr;
  CObject3d* blurred_ = nullptr;
  CObject3d* plates_[2] = {};
  CObject3d* otherPlate_ = nullptr;
  CObject3d* exhaust_ = nullptr;
  CObject3d* shape_ = nullptr;
};

TEST_F(BikeGraphicsTest, ModelSetUpFindsPartsPlatesExhaustAndHidesTheShape) {
  CObject3d* chassis = Bike(true);
  CKD_GraphicsComponent g;
  g.Init(5, chassis, names_, 1);
  ASSERT_TRUE(g.IsSetUp());
  EXPECT_EQ(handle_, g.GetPart(Names::kHandle));
  EXPECT_EQ(shape_, g.GetPart(Names::kCollision));
  EXPECT_EQ(nullptr, g.GetPart(Names::kFrontSusp));
  EXPECT_FLOAT_EQ(0.6f, g.GetHandlePosition().z);
  // Handlebar and both rims are posed; the missing suspensions are not.
  EXPECT_EQ(3u, g.GetRestPoseCount());
  EXPECT_FLOAT_EQ(0.3f, g.GetWheel(0).m_fRadius);
  EXPECT_FLOAT_EQ(0.06f, g.GetWheel(0).m_fHalfWidth);
  EXPECT_FLOAT_EQ(0.0f, g.GetWheel(1).m_fRadius);
  // Plates of this model only, wherever they hang, hidden.
  EXPECT_EQ(2u, g.GetNumberPlateCount());
  EXPECT_TRUE(plates_[0]->IsHidden());
  EXPECT_TRUE(plates_[1]->IsHidden());
  EXPECT_FALSE(otherPlate_->IsHidden());
  // The one exhaust dummy, named with index 1, lands in the first slot.
  EXPECT_EQ(1, g.GetExhaustCount());
  EXPECT_EQ(exhaust_, g.GetExhaust(0));
  EXPECT_TRUE(shape_->IsHidden());

  // A second component leaves the shared plate names as they are.
  CKD_GraphicsComponent second;
  EXPECT_EQ(15u, CKD_GraphicsComponent::NumberPlateNames().size());
}

TEST_F(BikeGraphicsTest, ThePhysicsReadsTheCollisionBoxFromTheModel) {
  const struct Case {
    bool withShape;
    int dummies;
  } cases[] = {{true, 12}, {false, 0}};
  for (const Case& c : cases) {
    CObject3d* chassis = Bike(c.withShape);
    CKD_GraphicsComponent g;
    g.Init(5, chassis, names_, 1);
    CKD_Vehicle vehicle;
    vehicle.SetGraphics(g.BindVehicle(&vehicle));
    GVector3 points[12];
    EXPECT_EQ(c.dummies, vehicle.GetHullDummies(points, 12)) << c.withShape;
    if (c.dummies == 12) {
      // The middle layer first, rear left corner first.
      EXPECT_FLOAT_EQ(0.6f, points[0].y);
      EXPECT_FLOAT_EQ(-0.3f, points[0].x);
      EXPECT_FLOAT_EQ(-1.0f, points[0].z);
      EXPECT_FLOAT_EQ(0.1f, points[4].y);
      EXPECT_FLOAT_EQ(1.3f, points[11].y);
      EXPECT_FALSE(g.GetBoundingBox(points));
    }
    // The local bounds: the shape's box, else the chassis's.
    GVector3 lo, hi;
    ASSERT_TRUE(vehicle.GetModelBoundingBox(lo, hi));
    EXPECT_FLOAT_EQ(c.withShape ? 1.3f : 1.5f, hi.y) << c.withShape;
    objects_.RemoveAll();
  }
  CKD_GraphicsComponent empty;
  GVector3 lo(1, 1, 1), hi(1, 1, 1), points[12];
  EXPECT_FALSE(empty.GetLocalBounds(lo, hi));
  EXPECT_FLOAT_EQ(0.0f, hi.x);
  EXPECT_FALSE(empty.GetBoundingBox12(points));
}

TEST_F(BikeGraphicsTest, VisibilityLeavesPlatesAndShapeHidden) {
  CObject3d* chassis = Bike(true);
  CKD_GraphicsComponent g;
  g.Init(5, chassis, names_, 1);
  g.SetVisible(false);
  EXPECT_TRUE(handle_->IsHidden());
  EXPECT_TRUE(chassis->IsHidden());
  g.SetVisible(true);
  EXPECT_FALSE(handle_->IsHidden());
  EXPECT_FALSE(chassis->IsHidden());
  EXPECT_TRUE(plates_[0]->IsHidden());
  EXPECT_TRUE(shape_->IsHidden());
  // The pit box shows the bike at rest.
  ORV::GMatrix moved(ORV::IdentityFlag);
  moved.SetTranslation(GVector3(0.0f, 5.0f, 0.0f));
  handle_->SetLocalMatrix(moved);
  g.ResetDisplayState();
  EXPECT_FLOAT_EQ(1.0f, handle_->GetLocalMatrix().GetTranslation().y);
  EXPECT_EQ(255, g.GetAlpha());
  EXPECT_EQ(0, g.GetAppliedLOD());
}

TEST_F(BikeGraphicsTest, SpinningWheelsCrossfadeToTheirBlurredParts) {
  const struct {
    float spin;
    int32_t lod, blur;
  } table[] = {{25.0f, 0, 127}, {25.0f, 1, 127}, {50.0f, 0, 255}, {80.0f, 1, 255}, {0.0f, 0, 0},
               {-3.0f, 0, 0},   {25.0f, 2, 0},   {25.0f, -1, 0}};
  for (const auto& t : table)
    EXPECT_EQ(t.blur, CKD_GraphicsComponent::WheelBlur(t.spin, t.lod)) << t.spin << " at " << t.lod;

  CObject3d* chassis = Bike(true);
  CKD_GraphicsComponent g;
  g.Init(5, chassis, names_, 1);
  const struct {
    float spin;
    bool ghost, rimShown, blurredShown;
  } steps[] = {
      {0.0f, false, true, false},   // not a level-0 bike yet: sharp
      {60.0f, true, false, true},   // a ghost switches hard above 50
      {40.0f, true, true, false},
  };
  for (const auto& s : steps) {
    g.ApplyWheelBlur(0, s.spin, s.ghost);
    EXPECT_EQ(!s.rimShown, rim_->IsHidden()) << s.spin;
    EXPECT_EQ(!s.blurredShown, blurred_->IsHidden()) << s.spin;
  }
}

// The tint follows the surface class of the ground, not the track's own
// number for it: on a track binding its types 0, 1, 2 to tarmac, kerb and
// grass, the kerb (type 1) keeps the tyres clean and the grass (type 2)
// dirties them.
TEST_F(BikeGraphicsTest, TyresTakeTheTintOfTheirGroundsSurfaceClass) {
  CObject3d* chassis = Bike(false);
  CKD_GraphicsComponent g;
  g.Init(5, chassis, names_, 1);
  CKD_Vehicle vehicle;
  ASSERT_TRUE(vehicle.CreateComponents());
  vehicle.LinkComponents(0);
  vehicle.SetGraphics(g.BindVehicle(&vehicle));
  SKD_TerrainMaterial materials[3] = {};
  const SKD_TerrainMaterial* table[3] = {&materials[0], &materials[1], &materials[2]};
  const int32_t classes[3] = {0, 3, 1};
  for (int i = 0; i < 3; ++i) materials[i].m_iMaterialIndex = classes[i];
  CKD_PhysicsComponent* physics = vehicle.Physics();
  physics->m_ppTerrainTable = table;
  physics->m_iTerrainTableSize = 3;
  const struct {
    int32_t type, surface;
  } cases[] = {{1, 3}, {2, 1}, {0, 0}};
  for (const auto& c : cases) {
    for (int w = 0; w < 2; ++w) physics->m_aWheels[w].m_oPatch.m_iSurfaceType = c.type;
    for (int step = 0; step < 30; ++step) g.UpdateNearDetail(0.0f);
    for (int w = 0; w < 2; ++w) EXPECT_EQ(c.surface, g.GetTyreTint(w).GetSurface()) << "terrain type " << c.type;
  }
  physics->m_ppTerrainTable = nullptr;
  physics->m_iTerrainTableSize = 0;
  objects_.RemoveAll();
}

TEST(BikeGraphicsPose, TheHandlebarSteersAsTheBikeRidesFallsAndRecovers) {
  using In = CKD_GraphicsComponent::SSteerInputs;
  // Speed, steer, front wheel's steer, crash count (s), riding state and
  // its share, human, slide; the steer the bars ease towards.
  const struct {
    const char* what;
    float speed, steer, wheel, countdown;
    int32_t state;
    float ratio;
    bool human;
    float slide, want;
  } cases[] = {
      {"standing: the steer as it is", 0, 0.2f, 0.1f, 0, 0, 0, false, 0, 0.2f},
      {"20 m/s: eased", 20, 0.2f, 0.1f, 0, 0, 0, false, 0, 0.13f},
      {"fast: under a third", 60, 0.2f, 0.1f, 0, 0, 0, false, 0, 0.06f},
      {"a fall begins: the bars flop", 20, 0.2f, 0.1f, 3, 0, 0, false, 0, 0.1f},
      {"a wobble's fall flops further", 20, 0.2f, 0.1f, 3, 7, 0, false, 0, 0.4f},
      {"half the fall gone", 20, 0.2f, 0.1f, 1.5f, 0, 0, false, 0, 0.115f},
      {"recovery begins: the wheel's steer", 0, 0.2f, 0.1f, -1, 0, 0, false, 0, 0.1f},
      {"recovery three quarters left", 0, 0.2f, 0.1f, -0.75f, 0, 0, false, 0, 0.15f},
      {"recovery nearly over: the rider's", 0, 0.2f, 0.1f, -0.25f, 0, 0, false, 0, 0.2f},
      {"a weave under power: the wheel's", 0, 0.2f, 0.1f, 0, 3, 0, false, 0, 0.1f},
      {"a brake weave starting: half the wheel's", 0, 0.2f, 0.1f, 0, 1, 0, false, 0, 0.05f},
      {"a brake weave ending: the wheel's", 0, 0.2f, 0.1f, 0, 1, 1, false, 0, 0.1f},
      {"a human sliding out counter-steers", 20, 0.2f, 0.1f, 0, 0, 0, true, 0.5f, 0.36f},
      {"a computer rider does not", 20, 0.2f, 0.1f, 0, 0, 0, false, 0.5f, 0.13f},
      {"sliding in: within twice the lock", 0, 0.2f, 0.9f, 0, 0, 0, false, -1.0f, 0.8f},
  };
  for (const auto& c : cases) {
    In in;
    in.speed = c.speed;
    in.steer = c.steer;
    in.wheelSteer = c.wheel;
    in.steerLimit = 0.4f;
    in.countdown = c.countdown;
    in.fallDuration = 3.0f;
    in.recoveryDuration = 1.0f;
    in.ridingState = c.state;
    in.stateRatio = c.ratio;
    in.human = c.human;
    in.slide = c.slide;
    EXPECT_NEAR(c.want, CKD_GraphicsComponent::SteerTarget(in), 1e-5f) << c.what;
  }
}

TEST(BikeGraphicsPose, TheSwingArmTurnsSoItsWheelFollowsTheTravel) {
  ORV::GMatrix rest(ORV::IdentityFlag);
  rest.SetTranslation(GVector3(0.0f, 0.4f, -0.38f));
  const GVector3 rim(0.0f, -0.1f, -0.32f);
  const float reach = rim.Length();
  // Travel and the rim's height under the pivot once turned; beyond its
  // reach the arm stops level with the pivot's vertical.
  const struct {
    float travel, height;
  } cases[] = {{0.0f, -0.1f}, {0.05f, -0.05f}, {-0.05f, -0.15f}, {0.2f, 0.1f}, {1.0f, reach}, {-1.0f, -reach}};
  for (const auto& c : cases) {
    const ORV::GMatrix pose = CKD_GraphicsComponent::SwingArmPose(rest, rim, c.travel);
    const GVector3 at = rim.GetTransformedPoint(pose) - rest.GetTranslation();
    EXPECT_NEAR(c.height, at.y, 1e-4f) << c.travel;
    EXPECT_NEAR(reach, at.Length(), 1e-4f) << c.travel << ": the arm keeps its length";
    EXPECT_LE(at.z, 1e-4f) << c.travel << ": the wheel stays behind the pivot";
    EXPECT_TRUE(rest.GetTranslation().IsEqual(pose.GetTranslation(), 1e-6f)) << c.travel;
  }
}

TEST_F(BikeGraphicsTest, TheManagerFadesARecoveringBike) {
  const SixtiethStep step;
  CKD_Vehicle vehicles[3];
  CKD_GraphicsComponent graphics[3];
  IKD_RaceVehicle* list[3];
  ASSERT_NO_FATAL_FAILURE(LinkVehicles(3, vehicles, graphics, list, 1));
  CKD_GraphicsManager manager;
  manager.SetVehicles(3, 3, list);
  manager.InitVehicles();
  EXPECT_EQ(&graphics[2], manager.GetComponent(2));
  vehicles[1].Physics()->StartGhostWindow();
  manager.SetFocusVehicle(1);
  manager.SetFullDetail(true);  // the race's opening states
  manager.Update(1.0f / 60.0f, 1.0f / 60.0f, false);
  const int32_t want[3] = {255, 77, 255};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(want[i], graphics[i].GetAlpha()) << i;
  // Without a camera only the focused bike is updated; it wants and wins
  // level 0.
  EXPECT_EQ(1, manager.GetDrawOrder().GetCount());
  EXPECT_EQ(&graphics[1], manager.GetDrawOrder().GetFocus());
  EXPECT_EQ(0, graphics[1].GetLOD());
  EXPECT_EQ(CKD_GraphicsComponent::kNoLOD, graphics[0].GetLOD());
}

// A rider and the ghost copy paired with him (more entries than vehicles):
// the ghost fades out as it nears him, a sideways gap counting more than
// one ahead or behind, over longer distances in the focused rider's
// on-board view; a hidden copy is left alone, and a recovering rider's
// ghost is no more opaque than he is.
TEST_F(BikeGraphicsTest, APairedGhostFadesAsItNearsItsRider) {
  const SixtiethStep step;
  CKD_Vehicle vehicles[2];
  CKD_GraphicsComponent graphics[2];
  IKD_RaceVehicle* list[2];
  ASSERT_NO_FATAL_FAILURE(LinkVehicles(2, vehicles, graphics, list));
  for (int i = 0; i < 2; ++i) {
    CKD_PhysicsComponent* p = vehicles[i].Physics();
    p->m_Body.m_mMatrix.SetIdentity();
    p->m_vCentreOfGravity = GVector3(0.0f, 0.4f, 0.1f);
  }
  CKD_GraphicsManager manager;
  manager.SetVehicles(1, 2, list);
  vehicles[0].Physics()->m_iPairedEntry = 1;
  const struct {
    const char* what;
    float x, z;
    int32_t focus, view, alpha;
  } cases[] = {
      {"right behind", 0.0f, -2.0f, -1, 0, 0},
      {"4.5 m ahead", 0.0f, 4.5f, -1, 0, 106},
      {"beyond 6 m", 0.0f, -7.0f, -1, 0, 255},
      {"1 m aside counts 2.4 m", 1.0f, 0.0f, -1, 0, 0},
      {"2 m aside counts 4.8 m", -2.0f, 0.0f, -1, 0, 132},
      {"on board: 10 m ahead", 0.0f, 10.0f, 0, 4, 86},
      {"on board: 5 m ahead", 0.0f, 5.0f, 0, 4, 0},
      {"on board: 2 m aside counts 6 m", 2.0f, 0.0f, 0, 4, 0},
      {"a TV view of the rider", 0.0f, 7.0f, 0, 1, 255},
      {"on board of another rider", 0.0f, 7.0f, 3, 4, 255},
  };
  vehicles[0].Physics()->m_Body.m_vPosition = GVector3(10.0f, 0.3f, 50.0f);
  for (const auto& c : cases) {
    vehicles[1].Physics()->m_Body.m_vPosition = GVector3(10.0f + c.x, 0.3f, 50.0f + c.z);
    manager.SetFocusVehicle(c.focus);
    manager.SetViewMode(c.view);
    manager.Update(1.0f / 60.0f, 1.0f / 60.0f, false);
    EXPECT_EQ(c.alpha, graphics[1].GetAlpha()) << c.what;
    EXPECT_EQ(255, graphics[0].GetAlpha()) << c.what;
  }
  // A rider turned about: "aside" is his own sideways.
  vehicles[0].Physics()->m_Body.m_mMatrix.BuildRotationOnYAxisRad(1.5707964f);
  vehicles[1].Physics()->m_Body.m_mMatrix = vehicles[0].Physics()->m_Body.m_mMatrix;
  vehicles[1].Physics()->m_Body.m_vPosition = GVector3(10.0f, 0.3f, 52.0f);
  manager.SetFocusVehicle(-1);
  manager.Update(1.0f / 60.0f, 1.0f / 60.0f, false);
  EXPECT_EQ(132, graphics[1].GetAlpha()) << "2 m aside of a rider riding along x";
  // A hidden copy keeps its alpha.
  vehicles[1].m_bShown = false;
  vehicles[1].Physics()->m_Body.m_vPosition = GVector3(10.0f, 0.3f, 50.0f);
  manager.Update(1.0f / 60.0f, 1.0f / 60.0f, false);
  EXPECT_EQ(132, graphics[1].GetAlpha()) << "hidden";
  // A recovering rider: his far ghost takes his fade.
  vehicles[1].m_bShown = true;
  vehicles[1].Physics()->m_Body.m_vPosition = GVector3(30.0f, 0.3f, 50.0f);
  vehicles[0].Physics()->StartGhostWindow();
  manager.Update(1.0f / 60.0f, 1.0f / 60.0f, false);
  EXPECT_EQ(77, graphics[0].GetAlpha());
  EXPECT_EQ(77, graphics[1].GetAlpha());
}

// The suspension geometry read from a model and handed to the physics at
// the race start: the steering head's place (x dropped) and rake, the
// fork's and rim's places, their sum and the rim's reach. A bike without a
// handlebar has an upright head at the origin; a wheel without its fork or
// model is not handed over (the physics keeps its own). The bars then
// turn about the head as the physics turns the wheel.
TEST_F(BikeGraphicsTest, TheSuspensionGeometryGoesFromTheModelToThePhysics) {
  const struct Case {
    const char* what;
    bool handle, fork, wheel;
  } cases[] = {
      {"a raked steering head", true, true, true},
      {"no handlebar", false, true, true},
      {"no fork", true, false, true},
      {"no wheel model", true, true, false},
  };
  const auto place = [](CObject3d* o, const GVector3& at) {
    ORV::GMatrix m = o->GetLocalMatrix();
    m.SetTranslation(at);
    o->SetLocalMatrix(m);
  };
  const float rake = 0.3f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CObject3d* chassis = Shape("Chassis@Bike03", nullptr, {{-0.4f, 0.0f, -1.1f}, {0.4f, 1.5f, 1.1f}});
    CObject3d* head = chassis;
    if (c.handle) {
      head = Make(ORV::ClassId::CNullObject, "Handle@Bike03", chassis);
      ORV::GMatrix m(ORV::IdentityFlag);
      m.BuildRotationOnXAxisRad(rake);
      m.SetTranslation(GVector3(0.02f, 1.0f, 0.6f));
      head->SetLocalMatrix(m);
    }
    CObject3d* carrier = head;
    if (c.fork) {
      carrier = Make(ORV::ClassId::CNullObject, "Front_Susp@Bike03", head);
      place(carrier, GVector3(0.01f, -0.3f, 0.05f));
    }
    CObject3d* rim = Make(ORV::ClassId::CNullObject, "FRim@Bike03", carrier);
    place(rim, GVector3(0.0f, -0.35f, 0.1f));
    if (c.wheel) Shape("FWheel@Bike03", rim, {{-0.06f, -0.3f, -0.3f}, {0.06f, 0.3f, 0.3f}});
    CKD_GraphicsComponent g;
    g.Init(5, chassis, names_, 1);
    CKD_Vehicle vehicle;
    ASSERT_TRUE(vehicle.CreateComponents());
    vehicle.LinkComponents(0);
    vehicle.SetGraphics(g.BindVehicle(&vehicle));
    const Physics::Wheel& front = vehicle.Physics()->m_aWheels[Physics::Wheel::kFront];
    g.SetupSuspensionGeometry();
    ASSERT_TRUE(g.HasSuspensionGeometry());
    const Physics::WheelGeometry& r = g.GetSuspensionGeometry(0);
    EXPECT_EQ(c.handle ? GVector3(0.0f, 1.0f, 0.6f) : GVector3(0.0f, 0.0f, 0.0f), r.m_vPivot);
    if (c.handle) {
      // The physics' steering axis is the handlebar's own Y axis.
      EXPECT_NEAR(rake, std::fabs(r.m_fRake), 1e-5f);
      EXPECT_TRUE(GVector3(0.0f, std::cos(r.m_fRake), std::sin(r.m_fRake)).IsEqual(head->GetLocalMatrix().GetYAxis(), 1e-5f));
    } else {
      EXPECT_EQ(0.0f, r.m_fRake);
    }
    if (c.fork) {
      EXPECT_EQ(GVector3(0.0f, -0.3f, 0.05f), r.m_vModelCentre);
      EXPECT_EQ(GVector3(0.0f, -0.35f, 0.1f), r.m_vCentreOffset);
      EXPECT_TRUE(GVector3(0.0f, -0.65f, 0.15f).IsEqual(r.m_vAnchorOffset, 1e-6f));
      EXPECT_FLOAT_EQ(GVector3(0.0f, -0.35f, 0.1f).Length(), r.m_fGeomValue);
    }
    const bool whole = c.fork && c.wheel;
    EXPECT_EQ(whole, g.IsWheelGeometryWhole(0));
    const Physics::WheelGeometry own = CKD_PhysicsComponent::DefaultWheelGeometry(0);
    EXPECT_EQ(whole ? r.m_vPivot : own.m_vPivot, front.m_vPivot);
    EXPECT_EQ(whole ? r.m_vAnchorOffset : own.m_vAnchorOffset, front.m_vAnchorOffset);
    EXPECT_EQ(whole ? r.m_fRake : own.m_fRake, front.m_fRake);
    if (c.handle && whole) {
      // Steered 0.2 at a standstill, the bars ease to 0.12 about the head:
      // the head's axis stays, the bars' sideways axis turns by the steer.
      vehicle.Physics()->m_State.m_fSteerAngle = 0.2f;
      g.UpdatePose();
      const ORV::GMatrix& bars = g.GetHandlePose();
      EXPECT_TRUE(bars.GetYAxis().IsEqual(head->GetLocalMatrix().GetYAxis(), 1e-5f));
      EXPECT_NEAR(0.12f, bars.GetXAxis().GetAngleRad(head->GetLocalMatrix().GetXAxis()), 1e-4f);
    }
    objects_.RemoveAll();
  }
}

}  // namespace
