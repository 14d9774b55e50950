// The sample bike the build ships (data/Bikes/Bike.txt.in, as scenebuild
// reads it) under the real bike graphics: every part the component looks up
// by its qualified name is there, the wheels measure what the physics
// rides on, the hidden twelve-corner collision shape gives the physics its
// box, and the race world takes every drawn object once.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/render/TextureArchive.h"
#include "engine/render/VertexBuffer.h"
#include "engine/scene/LODModel3d.h"
#include "engine/scene/SceneRegistration.h"
#include "engine/scene/WorldText.h"
#include "gamelib/racerender/bikes/CKD_GraphicsComponent.h"
#include "gamelib/renderlib/ObjectCategory.h"
#include "gamelib/renderlib/tests/WorldEngineSupport.h"
#include "gamelib/scene/CModelNames.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "orv/Hash.h"

namespace {

using Names = ModelDefinition::CVehicleNames;

// The description with the build's substitutions for one bike.
std::string SampleBikeText(const std::string& model, const std::string& livery) {
  std::ifstream in(SAMPLE_BIKE_SOURCE);
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"@MODEL@", model}, {"@LIVERY@", livery}})
    for (size_t at = s.find(key); at != std::string::npos; at = s.find(key, at + value.size()))
      s.replace(at, key.size(), value);
  return s;
}

class SampleBikeTest : public RenderLib::WorldEngineTest {
 protected:
  void SetUp() override {
    WorldEngineTest::SetUp();
    const std::string text = SampleBikeText("bike_test", "FF1E5AD2");
    ASSERT_FALSE(text.empty()) << "cannot read " << SAMPLE_BIKE_SOURCE;
    ORV::TString<char> error;
    bike_ = ORV::WorldText::Build(text.data(), text.size(), &error);
    ASSERT_NE(nullptr, bike_) << error.c_str();
    chassis_ = bike_->GetObjects3dManager().GetAt(0);
    names_.SetQualifier("bike_test");
  }
  void TearDown() override {
    if (bike_) bike_->Release();
    WorldEngineTest::TearDown();
  }
  ORV::CWorld* bike_ = nullptr;
  ORV::CObject3d* chassis_ = nullptr;
  Names names_;
};

TEST_F(SampleBikeTest, TheGraphicsFindEveryPartByItsQualifiedName) {
  ASSERT_EQ(ORV::ClassId::CLODModel3d, chassis_->GetClassId());
  EXPECT_EQ(4u, static_cast<ORV::CLODModel3d*>(chassis_)->GetNumLODs()) << "one level per detail budget";
  CKD_GraphicsComponent g;
  g.Init(1, chassis_, names_, 1);
  ASSERT_TRUE(g.IsSetUp());
  for (int part : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 18, 19, 20, 21})
    EXPECT_NE(nullptr, g.GetPart(part)) << g.GetPartName(part);
  // The handlebar carries the fork, the fork the front wheel, the
  // swing-arm the rear wheel: steering turns the one, the rims spin in
  // place.
  EXPECT_EQ(g.GetPart(Names::kHandle), g.GetPart(Names::kFrontSusp)->GetParent());
  EXPECT_EQ(g.GetPart(Names::kFrontSusp), g.GetPart(Names::kFRim)->GetParent());
  EXPECT_EQ(g.GetPart(Names::kRearRake), g.GetPart(Names::kRRim)->GetParent());
  // Wheels of 0.3 m where the physics puts them, 1.4 m apart.
  for (int w = 0; w < 2; ++w) {
    EXPECT_NEAR(0.3f, g.GetWheel(w).m_fRadius, 1e-3f) << w;
    EXPECT_NEAR(0.06f, g.GetWheel(w).m_fHalfWidth, 1e-3f) << w;
  }
  const ORV::GVector3 front = g.GetPart(Names::kFWheel)->GetWorldMatrix().GetTranslation();
  const ORV::GVector3 rear = g.GetPart(Names::kRWheel)->GetWorldMatrix().GetTranslation();
  EXPECT_NEAR(0.3f, front.y, 1e-4f);
  EXPECT_NEAR(0.3f, rear.y, 1e-4f);
  EXPECT_NEAR(1.4f, front.z - rear.z, 1e-4f);
  EXPECT_EQ(2, g.GetExhaustCount());
  EXPECT_EQ(5u, g.GetRestPoseCount()) << "handlebar, two suspensions and two rims";
  // The number plate and the collision shape are never drawn.
  EXPECT_TRUE(g.GetPart(Names::kNumberA)->IsHidden());
  EXPECT_TRUE(g.GetPart(Names::kCollision)->IsHidden());
  // The rider's grips and pegs.
  EXPECT_NE(nullptr, g.FindBikeNode(1, ORV::Hash64("righthandlepos@bike_test")));
  EXPECT_NE(nullptr, g.FindBikeNode(2, ORV::Hash64("LeftFootPos@bike_test")));
}

TEST_F(SampleBikeTest, ThePhysicsReadsItsBoxFromTheCollisionShape) {
  CKD_GraphicsComponent g;
  g.Init(1, chassis_, names_, 1);
  ORV::GVector3 box[12];
  ASSERT_TRUE(g.GetBoundingBox12(box));
  // Middle layer, bottom, top: the bottom narrow under the engine, the
  // middle reaching the tyres' ends, the top at the screen and the tail.
  EXPECT_NEAR(0.60f, box[0].y, 1e-4f);
  EXPECT_NEAR(0.15f, box[4].y, 1e-4f);
  EXPECT_NEAR(1.20f, box[8].y, 1e-4f);
  EXPECT_NEAR(-1.0f, box[0].z, 1e-4f);
  EXPECT_NEAR(1.0f, box[3].z, 1e-4f);
  EXPECT_LT(box[4].x, box[5].x);
  ORV::GVector3 eight[8];
  EXPECT_FALSE(g.GetBoundingBox(eight)) << "twelve corners are not an eight-corner box";

  // The race's physics builds its hull from those corners, through the
  // vehicle the graphics are bound to: the hull reaches as far as the
  // shape, not the default box of a bike without a model.
  CKD_Vehicle vehicle;
  vehicle.SetGraphics(g.BindVehicle(&vehicle));
  CKD_PhysicsComponent physics;
  physics.m_pOwner = &vehicle;
  physics.m_vCentreOfGravity = ORV::GVector3(0.0f, 0.5f, 0.0f);
  physics.BuildHull();
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(box[i].x, physics.m_avColliPoints[i].x, 1e-5f);
    EXPECT_NEAR(box[i].y - 0.5f, physics.m_avColliPoints[i].y, 1e-5f);
    EXPECT_NEAR(box[i].z, physics.m_avColliPoints[i].z, 1e-5f);
  }
  EXPECT_NEAR(1.0f, physics.m_fHullFront, 1e-5f);
  EXPECT_NEAR(1.0f, physics.m_fHullRear, 1e-5f);
  EXPECT_NEAR((1.20f - 0.15f) / 2.0f, physics.m_fBoxHalfHeight, 1e-5f) << "from the bottom layer to the top";
}

// At the race start the model's suspension geometry goes to the physics:
// it hangs each wheel where the model draws it.
TEST_F(SampleBikeTest, ThePhysicsRidesOnTheWheelsTheModelDraws) {
  CKD_GraphicsComponent g;
  g.Init(1, chassis_, names_, 1);
  CKD_Vehicle vehicle;
  ASSERT_TRUE(vehicle.CreateComponents());
  vehicle.LinkComponents(0);
  vehicle.SetGraphics(g.BindVehicle(&vehicle));
  g.SetupSuspensionGeometry();
  const int wheels[2] = {Names::kFWheel, Names::kRWheel};
  for (int w = 0; w < 2; ++w) {
    SCOPED_TRACE(w);
    ASSERT_TRUE(g.IsWheelGeometryWhole(w));
    const Physics::WheelGeometry& m = g.GetSuspensionGeometry(w);
    EXPECT_EQ(w, m.m_iPosition);
    EXPECT_EQ(0.0f, m.m_fRake) << "an upright steering head";
    const Physics::Wheel& p = vehicle.Physics()->m_aWheels[w];
    const ORV::GVector3 drawn = g.GetPart(wheels[w])->GetWorldMatrix().GetTranslation();
    EXPECT_TRUE(drawn.IsEqual(p.m_vPivot + p.m_vAnchorOffset, 1e-5f));
    EXPECT_NEAR(g.GetWheel(w).m_fRadius, p.m_fRadius, 1e-6f);
  }
}

TEST_F(SampleBikeTest, TheRaceWorldTakesEveryDrawnObjectOnce) {
  Start("<WorldXmlConfig WorldName=\"Race\" DynamicORVCategories=\"Dynamic\">"
        "<WorldRenderSection ClassId=\"Default\" WRSectionName=\"Dynamics\" ObjectFlag=\"Dynamic\"/>"
        "</WorldXmlConfig>");
  CKD_GraphicsComponent g;
  g.Init(1, chassis_, names_, 1);
  const unsigned all = g.GetObjectCount();
  EXPECT_EQ(all - 1, g.AddModelsToWorld(world_)) << "all but the collision shape";
  EXPECT_EQ(0u, g.AddModelsToWorld(world_));
  EXPECT_FALSE(world_->GetObjects3dManager().Contains(g.GetPart(Names::kCollision)));
  EXPECT_EQ(0u, g.AddModelsToWorld(nullptr));
  // Every drawn part is one of the race's dynamic objects.
  for (int part : {0, 3, 4, 5, 6, 7, 12, 13})
    EXPECT_TRUE(HasObjectCategory(g.GetPart(part), "Dynamic")) << g.GetPartName(part);
}

}  // namespace
